-- What the payment, open-item and receipt searches read: the payment's own
-- columns, its details on invoices and bookings, deposits and attachments.

alter table PAYMENT
  add PaymentDate timestamp,
  add Profile_LinkNo bigint,
  add JERecord_LinkNo bigint,
  add SubmitTo_LinkCode char(1),
  add Remarks varchar(512),
  add PaymentGroup varchar(80),
  add CurrencyCode varchar(3),
  add Code varchar(20),
  add PayeeName varchar(80),
  add InvoiceRef varchar(20),
  add AppExCr bigint,
  add CheckNo integer,
  add Voided char(1);

create index IX_Payment_Date on PAYMENT (PaymentDate);
create index IX_Payment_Profile on PAYMENT (Profile_LinkNo);

create table PayDtl (
  PayDtlNo bigint not null,
  Agency_LinkNo bigint not null,
  Payment_LinkNo bigint,
  Invoice_LinkNo bigint,
  Booking_LinkNo bigint,
  ProfileType_LinkCode char(1),
  Amount bigint,
  constraint PK_PayDtl primary key (PayDtlNo)
);

create index IX_PayDtl_Payment on PayDtl (Payment_LinkNo);
create index IX_PayDtl_Invoice on PayDtl (Invoice_LinkNo);
create index IX_PayDtl_Booking on PayDtl (Booking_LinkNo);

create table DepositDtl (
  DepositDtlNo bigint not null,
  Agency_LinkNo bigint not null,
  Deposit_LinkNo bigint,
  Receipt_LinkNo bigint,
  constraint PK_DepositDtl primary key (DepositDtlNo)
);

create index IX_DepositDtl_Receipt on DepositDtl (Receipt_LinkNo);
create index IX_DepositDtl_Deposit on DepositDtl (Deposit_LinkNo);

create table AttachmentPayment (
  AttachmentPaymentNo bigint not null,
  Agency_LinkNo bigint not null,
  Payment_LinkNo bigint,
  constraint PK_AttachmentPayment primary key (AttachmentPaymentNo)
);

create index IX_AttachmentPayment_Payment on AttachmentPayment (Payment_LinkNo);
