-- Reservation cards as the card search reads them: the card's trip data,
-- its destinations, reservations, the service providers of a reservation,
-- passengers and user-defined fields. Money columns are cents.

alter table ResCard
  add Profile_LinkNo bigint,
  add CreateDate timestamp,
  add TripStartDate timestamp,
  add TripEndDate timestamp,
  add TripLocator varchar(20),
  add GroupName varchar(128),
  add DestinationByRegion varchar(30),
  add TripSource varchar(30),
  add AgentRemarks blob sub_type text,
  add ClientFeedback blob sub_type text,
  add Status integer,
  add ResCycle varchar(30),
  add CreateAgent_LinkNo bigint,
  add BillToAddress varchar(256),
  add ShipToAddress varchar(256),
  add UseProfBillTo char(1),
  add UseProfShipTo char(1),
  add Region_LinkNo integer;

create index IX_ResCard_Profile on ResCard (Profile_LinkNo);

alter table RESCARDRESERVATION
  add CalcTotalBase bigint default 0,
  add CalcTotalComm bigint default 0,
  add CalcTotalTax bigint default 0,
  add CalcTotalFare bigint default 0,
  add ResConfStatus_LinkNo integer,
  add ConfirmationNumber varchar(20),
  add TravelCategory_LinkNo integer,
  add Vendor_LinkNo bigint,
  add ResDate timestamp,
  add DepositDueDate timestamp,
  add FinalPymntDueDate timestamp,
  add RecordLocator varchar(20),
  add PromoID varchar(20),
  add GroupRateCode varchar(128),
  add GroupID varchar(128),
  add SourceOfBooking varchar(30),
  add InvoiceOutOfQMP char(1),
  add Inter_LinkCode char(1),
  add Status varchar(20),
  add HomeHost_LinkNo bigint,
  add Duration integer,
  add NoOfUnits integer,
  add NoOfPax integer,
  add InventoryInstance_LinkNo bigint;

create index IX_ResCardReservation_Card on RESCARDRESERVATION (ResCard_LinkNo);

create table ResCardDestination (
  ResCardDestinationNo bigint not null,
  Agency_LinkNo bigint not null,
  ResCard_LinkNo bigint not null,
  Destination varchar(80),
  constraint PK_ResCardDestination primary key (ResCardDestinationNo)
);

create index IX_ResCardDestination_Card on ResCardDestination (ResCard_LinkNo);

create table ResCardProvider (
  ProviderNo bigint not null,
  Agency_LinkNo bigint not null,
  Reservation_LinkNo bigint not null,
  Base bigint default 0,
  Tax bigint default 0,
  Commission bigint default 0,
  StartDate timestamp,
  EndDate timestamp,
  ServiceProviderName varchar(150),
  ServiceProviderCode varchar(8),
  TravelCategory_LinkNo integer,
  DepartCityCode varchar(5),
  DepartCityName varchar(50),
  ArriveCityCode varchar(5),
  ArriveCityName varchar(50),
  AirlineCode varchar(3),
  Category varchar(40),
  Description varchar(128),
  ShipDeck varchar(20),
  CabinRoom varchar(20),
  Dining varchar(20),
  Smoking char(1),
  constraint PK_ResCardProvider primary key (ProviderNo)
);

create index IX_ResCardProvider_Res on ResCardProvider (Reservation_LinkNo);

create table ResCardPassengers (
  ResCardPassengerNo bigint not null,
  Agency_LinkNo bigint not null,
  ResCard_LinkNo bigint not null,
  PassName varchar(150),
  SortNo integer,
  constraint PK_ResCardPassengers primary key (ResCardPassengerNo)
);

create index IX_ResCardPassengers_Card on ResCardPassengers (ResCard_LinkNo);

create table ResrvtnPassengers (
  ResrvtnPassengerNo bigint not null,
  Agency_LinkNo bigint not null,
  Reservation_LinkNo bigint not null,
  ResCardPassenger_LinkNo bigint,
  SortNo integer,
  constraint PK_ResrvtnPassengers primary key (ResrvtnPassengerNo)
);

create index IX_ResrvtnPassengers_Res on ResrvtnPassengers (Reservation_LinkNo);

create table ResCardMoreField (
  ResCardMoreFieldNo bigint not null,
  Agency_LinkNo bigint not null,
  ResCard_LinkNo bigint,
  Reservation_LinkNo bigint,
  ResCardMoreFieldCat_LinkNo integer not null,
  FieldValue varchar(128),
  constraint PK_ResCardMoreField primary key (ResCardMoreFieldNo)
);

create index IX_ResCardMoreField_Card on ResCardMoreField (ResCard_LinkNo);
create index IX_ResCardMoreField_Res on ResCardMoreField (Reservation_LinkNo);
