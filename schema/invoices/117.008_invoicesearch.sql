-- What the invoice and booking searches read: the invoice's own columns,
-- the booking's fare, ticket and status columns, agent bookings, city
-- pairs, segments, user-defined fields and invoice attachments.

alter table Invoice
  add IssueDate date,
  add InvoiceNumber integer,
  add InvoiceType_LinkCode char(1),
  add Client_LinkNo bigint,
  add PayStatus_LinkCode char(1),
  add InvoiceGroup varchar(128),
  add RecordLocator varchar(20),
  add Remarks blob sub_type text,
  add AccountingRemarks varchar(256),
  add PartPayAmt bigint;

create index IX_Invoice_Client on Invoice (Client_LinkNo);
create index IX_Invoice_IssueDate on Invoice (IssueDate);
create index IX_Invoice_Number on Invoice (InvoiceNumber);

alter table BOOKING
  add Invoice_LinkNo bigint,
  add PassengerName varchar(150),
  add PassengerNameUpper varchar(150),
  add PassengerDept varchar(20),
  add PassengerDeptUpper varchar(20),
  add TotalFare bigint,
  add CommAmt bigint,
  add RemitAmount bigint,
  add ClientGSTAmt bigint,
  add GSTAmt bigint,
  add Tax1Amt bigint,
  add Tax2Amt bigint,
  add Tax3Amt bigint,
  add Tax4Amt bigint,
  add ConvTotalFare bigint,
  add ConvCurrCode varchar(3),
  add SubmitTo_LinkCode char(1),
  add ClientPayStatus_LinkCode char(1),
  add VendorPayStatus_LinkCode char(1),
  add ClientPaidByCC char(1),
  add Reservation_LinkNo bigint,
  add DepartDate date,
  add ReturnDate date,
  add ResubmitDate timestamp,
  add StartingTicketNo varchar(10),
  add EndingTicketNo varchar(10),
  add OrigTicketNo varchar(10),
  add ConfirmNo varchar(40),
  add Vendor_LinkNo bigint,
  add TravelType_LinkNo integer,
  add TicketType_LinkNo integer,
  add RecordLocator varchar(20),
  add TourCode varchar(20),
  add TicketDesig varchar(10),
  add Itinerary varchar(85),
  add ClientRemarks varchar(1024),
  add VendorRemarks varchar(1024);

create index IX_Booking_Invoice on BOOKING (Invoice_LinkNo);
create index IX_Booking_Ticket on BOOKING (StartingTicketNo);
create index IX_Booking_Confirm on BOOKING (ConfirmNo);
create index IX_Booking_Vendor on BOOKING (Vendor_LinkNo);
create index IX_Booking_Depart on BOOKING (DepartDate);
create index IX_Booking_Passenger on BOOKING (PassengerNameUpper);

create table AgentBkg (
  AgentBkgNo bigint not null,
  Agency_LinkNo bigint not null,
  Booking_LinkNo bigint,
  Invoice_LinkNo bigint,
  Agent_LinkNo bigint,
  AgentStatus_LinkCode char(1),
  Action_LinkCode char(1),
  Payment_LinkNo bigint,
  Amount bigint,
  Rate double precision,
  DatePaid timestamp,
  constraint PK_AgentBkg primary key (AgentBkgNo)
);

create index IX_AgentBkg_Booking on AgentBkg (Booking_LinkNo);
create index IX_AgentBkg_Invoice on AgentBkg (Invoice_LinkNo);
create index IX_AgentBkg_Agent on AgentBkg (Agent_LinkNo);
create index IX_AgentBkg_Payment on AgentBkg (Payment_LinkNo);

create table CityPair (
  CityPairNo bigint not null,
  Agency_LinkNo bigint not null,
  Invoice_LinkNo bigint,
  Booking_LinkNo bigint,
  DepartCity varchar(10),
  ArriveCity varchar(10),
  constraint PK_CityPair primary key (CityPairNo)
);

create index IX_CityPair_Booking on CityPair (Booking_LinkNo);
create index IX_CityPair_Invoice on CityPair (Invoice_LinkNo);

create table Segments (
  SegmentNo bigint not null,
  Agency_LinkNo bigint not null,
  Invoice_LinkNo bigint,
  Booking_LinkNo bigint,
  FlightNo integer,
  constraint PK_Segments primary key (SegmentNo)
);

create index IX_Segments_Invoice on Segments (Invoice_LinkNo);
create index IX_Segments_Booking on Segments (Booking_LinkNo);

create table UDIDS (
  UDIDSNo bigint not null,
  Agency_LinkNo bigint not null,
  Invoice_LinkNo bigint,
  Booking_LinkNo bigint,
  UDIDNo integer,
  UDID varchar(80),
  constraint PK_UDIDS primary key (UDIDSNo)
);

create index IX_UDIDS_Invoice on UDIDS (Invoice_LinkNo);
create index IX_UDIDS_Booking on UDIDS (Booking_LinkNo);

create table AttachmentInvoice (
  AttachmentInvoiceNo bigint not null,
  Agency_LinkNo bigint not null,
  Invoice_LinkNo bigint,
  constraint PK_AttachmentInvoice primary key (AttachmentInvoiceNo)
);

create index IX_AttachmentInvoice_Invoice on AttachmentInvoice (Invoice_LinkNo);

create table InvoiceType (
  InvoiceTypeCode char(1) not null,
  InvoiceType varchar(20),
  constraint PK_InvoiceType primary key (InvoiceTypeCode)
);
