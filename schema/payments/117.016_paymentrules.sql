-- The payment record complete: its conversion rate, equivalent amount and
-- voucher invoice; the operating payables and agent adjustments a payment
-- pays; and the rules the database keeps for payments: one check number per
-- bank account among checks made, a receipt gathered by one deposit at most,
-- a deposited payment's amount and bank account left alone, a deposit's
-- details gone with it, and no payment or payable pointing at a deleted
-- journal entry.

alter table PAYMENT
  add ConvRate integer,
  add EquivAmount bigint,
  add Voucher_LinkNo bigint;

alter table PAYMENT alter column PayeeName type varchar(128);
alter table PAYMENT alter column PaymentGroup type varchar(128);
alter table PAYMENT alter column InvoiceRef type varchar(30);

create index IX_Payment_JE on PAYMENT (JERecord_LinkNo);
create index IX_Payment_Voucher on PAYMENT (Voucher_LinkNo);

create sequence DepositDtlNo_Gen;

alter table DepositDtl
  add constraint UQ_DepositDtl_Receipt unique (Receipt_LinkNo);

create sequence PayableNo_Generator;

create table Payable (
  PayableNo bigint not null,
  Agency_LinkNo bigint not null,
  PayableStatus_LinkNo integer,
  Code varchar(10),
  CreationDate timestamp,
  PayableDate timestamp,
  JERecord_LinkNo bigint,
  Profile_LinkNo bigint,
  Payment_LinkNo bigint,
  Amount bigint,
  Remarks varchar(512),
  RecurCreationDate varchar(30),
  RecurPayableDate varchar(30),
  PayeeName varchar(128),
  PayableGroup varchar(128),
  InvoiceRef varchar(30),
  constraint PK_Payable primary key (PayableNo)
);

create index IX_Payable_Payment on Payable (Payment_LinkNo);
create index IX_Payable_Profile on Payable (Profile_LinkNo);
create index IX_Payable_JE on Payable (JERecord_LinkNo);
create index IX_Payable_Status on Payable (Agency_LinkNo, PayableStatus_LinkNo);

create sequence AgentAdjNo_Generator;

create table AgentAdjustment (
  AgentAdjNo bigint not null,
  Agency_LinkNo bigint not null,
  AdjustmentDate timestamp,
  Profile_LinkNo bigint,
  Amount bigint,
  Remarks varchar(512),
  Payment_LinkNo bigint,
  DatePaid timestamp,
  Home_LinkNo bigint,
  Host_LinkNo bigint,
  AgentAdjGroup varchar(128),
  constraint PK_AgentAdjustment primary key (AgentAdjNo)
);

create index IX_AgentAdjustment_Payment on AgentAdjustment (Payment_LinkNo);
create index IX_AgentAdjustment_Profile on AgentAdjustment (Profile_LinkNo);

--@ firebird
-- Only checks made carry CheckNo; payments without one are left out by a
-- null key.
create unique index UX_Payment_CheckNo on PAYMENT computed by (
  case when CheckNo is not null
    then cast(Agency_LinkNo as varchar(20)) || '/' || coalesce(cast(Bank_LinkNo as varchar(12)), '') || '/' ||
         cast(CheckNo as varchar(12))
  end);

create exception E_PAYMENT_DEPOSITED 'Cannot modify Amount or Bank Acct On Payment Linked to a Deposit';

SET TERM ^ ;

create or alter trigger DEPOSITDTL_KEY for DepositDtl active before insert position 0
as
begin
  if (new.DepositDtlNo is null) then
    new.DepositDtlNo = next value for DepositDtlNo_Gen;
end^

create or alter trigger PAYMENT_DEPOSITED for PAYMENT active before update position 0
as
begin
  if ((new.Amount is distinct from old.Amount or new.Bank_LinkNo is distinct from old.Bank_LinkNo)
      and exists (select 1 from DepositDtl d where d.Receipt_LinkNo = old.PaymentNo)) then
    exception E_PAYMENT_DEPOSITED;
end^

create or alter trigger PAYMENT_DEPOSITDTL for PAYMENT active after delete position 0
as
begin
  delete from DepositDtl where Deposit_LinkNo = old.PaymentNo;
end^

create or alter trigger JE_UNLINK for JE active after delete position 10
as
begin
  update PAYMENT set JERecord_LinkNo = null where JERecord_LinkNo = old.JERecordNo;
  update Payable set JERecord_LinkNo = null where JERecord_LinkNo = old.JERecordNo;
end^

SET TERM ; ^

--@ postgres
create unique index UX_Payment_CheckNo on PAYMENT (Agency_LinkNo, Bank_LinkNo, CheckNo) where CheckNo is not null;

alter table DepositDtl alter column DepositDtlNo set default nextval('DepositDtlNo_Gen');

SET TERM ^ ;

create or replace function payment_deposited() returns trigger language plpgsql as $$
begin
  if (new.Amount is distinct from old.Amount or new.Bank_LinkNo is distinct from old.Bank_LinkNo)
     and exists (select 1 from DepositDtl d where d.Receipt_LinkNo = old.PaymentNo) then
    raise exception 'Cannot modify Amount or Bank Acct On Payment Linked to a Deposit';
  end if;
  return new;
end $$^

create trigger PAYMENT_DEPOSITED before update on PAYMENT for each row execute function payment_deposited()^

create or replace function payment_depositdtl() returns trigger language plpgsql as $$
begin
  delete from DepositDtl where Deposit_LinkNo = old.PaymentNo;
  return null;
end $$^

create trigger PAYMENT_DEPOSITDTL after delete on PAYMENT for each row execute function payment_depositdtl()^

create or replace function je_unlink() returns trigger language plpgsql as $$
begin
  update PAYMENT set JERecord_LinkNo = null where JERecord_LinkNo = old.JERecordNo;
  update Payable set JERecord_LinkNo = null where JERecord_LinkNo = old.JERecordNo;
  return null;
end $$^

create trigger JE_UNLINK after delete on JE for each row execute function je_unlink()^

SET TERM ; ^
