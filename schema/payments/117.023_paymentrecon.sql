-- Hotel-commission payments received from a file: a saved reconciliation
-- (header) and its payment lines, each possibly matched to a booking.
-- Money in cents.

create sequence paymentreconrecno_generator;

create table PaymentReconHeader (
  PaymentRecon_RecNo bigint not null,
  Agency_LinkNo bigint not null,
  Provider integer,
  PayorProfile_LinkNo bigint,
  Bank_LinkNo integer,
  ACHCheckNo varchar(40),
  PayDate timestamp,
  PayMethod integer,
  ServFee bigint,
  Description varchar(80),
  constraint PK_PaymentReconHeader primary key (PaymentRecon_RecNo)
);

create table PaymentRecon (
  PaymentRecon_RecNo bigint not null,
  IndexNo integer not null,
  VendorType integer,
  VendorName varchar(80),
  CustName varchar(80),
  ConfirmNo varchar(30),
  StartDate timestamp,
  EndDate timestamp,
  Gross bigint,
  CommAmt bigint,
  CommRate integer,
  ServicingCarrier varchar(80),
  Notes varchar(80),
  ChainCode varchar(2),
  RecStatus varchar(1),
  Booking_LinkNo bigint,
  Invoice_LinkNo bigint,
  TravelCategory_LinkNo integer,
  SortGross bigint,
  ARCNo integer,
  RecLoc varchar(6),
  CityCode varchar(3),
  Agency_LinkNo bigint not null,
  VoidBkg varchar(1),
  GSTAmt bigint,
  GSTRate integer,
  IssueDate timestamp,
  constraint PK_PaymentRecon primary key (PaymentRecon_RecNo, IndexNo)
);

create index IX_PaymentRecon_Booking on PaymentRecon (Booking_LinkNo);
