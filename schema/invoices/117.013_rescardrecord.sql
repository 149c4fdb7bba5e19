-- The whole reservation card as its server module reads and writes it:
-- the remaining columns of the card and its reservations, travelers,
-- providers and extra fields, the amounts, segments and provider travelers,
-- and a generator per table. A reservation is keyed by ReservationNo, the
-- number bookings link to. Money columns are cents, except the amount
-- lines, which keep floating values.

create sequence RescardNo_Generator;
create sequence RESCARDPASSENGERNO_GENERATOR;
create sequence RESERVATIONNO_GENERATOR;
create sequence AMOUNTNO_GENERATOR;
create sequence PROVIDERNO_GENERATOR;
create sequence RESCARDSEGMENTNO_GENERATOR;
create sequence PROVPASSENGERNO_GENERATOR;
create sequence RESRVTNPASSENGERNO_GENERATOR;
create sequence RESCARDMOREFIELDNO_GEN;
create sequence RESCARDDESTINATIONNO_GEN;

-- The reservation's own number becomes its key.
update RESCARDRESERVATION set ReservationNo = ResCardReservationNo where ReservationNo is null;
alter table RESCARDRESERVATION drop constraint PK_RESCARDRESERVATION;
alter table RESCARDRESERVATION drop ResCardReservationNo;
drop index IX_ResCardReservation_No;
alter table RESCARDRESERVATION alter column ReservationNo set not null;
alter table RESCARDRESERVATION add constraint PK_RESCARDRESERVATION primary key (ReservationNo);

alter table ResCard
  add AllowTrackForeignCurr char(1) default 'N',
  add DateChangeFlag integer;

alter table RESCARDRESERVATION
  add TotalBase bigint default 0,
  add TotalTax bigint default 0,
  add TotalCommission bigint default 0,
  add TotalTaxPercent bigint,
  add TotalCommPercent bigint,
  add StartDate date,
  add EndDate date,
  add ChargedAs integer,
  add Ondrevia_LinkNo bigint,
  add LastModifiedDate timestamp,
  add IssuedThroughARC char(1),
  add ValidAL varchar(3),
  add Tax1Amt bigint,
  add Tax2Amt bigint,
  add Tax3Amt bigint,
  add Tax4Amt bigint,
  add Tax1Rate bigint,
  add Tax2Rate bigint,
  add Tax3Rate bigint,
  add Tax4Rate bigint,
  add PrintIndicator char(1),
  add SortNo integer,
  add IncludeGST char(1),
  add ClientGSTAmt bigint,
  add ClientGSTRate bigint,
  add CommGSTAmt bigint,
  add CommGSTRate bigint,
  add AllowMultiCurrency char(1),
  add VendorCurrency varchar(3),
  add VendorBaseAmt bigint,
  add VendorTaxAmt bigint,
  add VendorTaxRate bigint,
  add VendorCommAmt bigint,
  add VendorCommRate bigint,
  add AgencyConvRate bigint,
  add ClientCurrency varchar(3),
  add ClientConvRate bigint,
  add ClientBaseAmt bigint,
  add ClientTaxAmt bigint,
  add ClientTaxRate bigint,
  add ClientCommAmt bigint,
  add ClientCommRate bigint,
  add CalcTotalGST bigint,
  add HighFare bigint,
  add LowFare bigint,
  add FareCode varchar(6),
  add AdjustmentType integer,
  add AdjustmentAmt bigint,
  add AdjustmentRate bigint,
  add CalcTotalAdjustment bigint,
  add CalcTotalAfterAdjust bigint,
  add Pay1TAmt bigint,
  add Pay1PayMethod_LinkNo integer,
  add ItemizePrintOption integer,
  add PlusAppTaxes char(1),
  add AgentRemarks blob sub_type text,
  add InvoiceRemarks blob sub_type text,
  add OndreviaCreated char(1),
  add ClientQSTAmt bigint,
  add ClientQSTRate bigint,
  add CommQSTAmt bigint,
  add CommQSTRate bigint;

alter table ResCardPassengers
  add Passenger_LinkNo bigint,
  add PassLastName varchar(50),
  add PassFirstName varchar(50),
  add PassType varchar(10),
  add PrimaryPassenger char(1),
  add MiddleName varchar(50);

create index IX_ResCardPassengers_Passenger on ResCardPassengers (Passenger_LinkNo);

alter table ResrvtnPassengers
  add StartTicketNumber varchar(15),
  add EndTicketNumber varchar(15),
  add Base bigint,
  add Tax bigint,
  add Commission bigint,
  add FareLatter varchar(500),
  add FareRemarks varchar(500),
  add Tax1Amt bigint,
  add Tax2Amt bigint,
  add Tax3Amt bigint,
  add Tax4Amt bigint,
  add Tax1Rate bigint,
  add Tax2Rate bigint,
  add Tax3Rate bigint,
  add Tax4Rate bigint,
  add IncludeGST char(1),
  add ClientGSTAmt bigint,
  add ClientGSTRate bigint,
  add CommGSTAmt bigint,
  add CommGSTRate bigint,
  add CommPercent bigint,
  add InventoryInstance_LinkNo bigint,
  add HighFare bigint,
  add LowFare bigint,
  add FareCode varchar(6),
  add AdjustmentType integer,
  add AdjustmentAmt bigint,
  add AdjustmentRate bigint,
  add ETicketInd char(1),
  add VendorBase bigint,
  add VendorTax bigint,
  add VendorTaxRate bigint,
  add VendorComm bigint,
  add VendorCommRate bigint,
  add TaxPercent bigint;

alter table ResCardProvider alter column DepartCityName type varchar(80);
alter table ResCardProvider alter column ArriveCityName type varchar(80);
alter table ResCardProvider alter column Description type varchar(256);
alter table ResCardProvider alter column Dining type varchar(30);

alter table ResCardProvider
  add TaxPercent integer,
  add CommPercent integer,
  add AddrLine1 varchar(50),
  add AddrLine2 varchar(50),
  add AddrCity varchar(30),
  add AddrState varchar(15),
  add AddrZip varchar(12),
  add AddrCountry varchar(20),
  add AddrPhone varchar(40),
  add AddrFax varchar(40),
  add Deductibles integer,
  add MaxCoverege integer,
  add StartTime timestamp,
  add EndTime timestamp,
  add FlightNo varchar(10),
  add ConnectingFlight char(1),
  add AircraftType varchar(15),
  add MealService varchar(35),
  add FlightLength varchar(6),
  add CheckInTime timestamp,
  add CheckInTerminal varchar(20),
  add CheckOutTerminal varchar(20),
  add SegmentMileage integer,
  add AircraftLocator varchar(12),
  add NoOfStops integer,
  add Miscellaneous varchar(128),
  add SortNo integer,
  add TicketDesig varchar(25),
  add PrintProvAddr char(1),
  add SortItinByDate char(1),
  add AgentRemarks blob sub_type text,
  add ClientFeedback blob sub_type text,
  add Bedding varchar(128);

alter table ResCardMoreField
  add PrintOnInvoice char(1);

create table ResCardAmount (
  AmountNo bigint not null,
  Agency_LinkNo bigint not null,
  Reservation_LinkNo bigint not null,
  Passenger varchar(40),
  Description varchar(100),
  PlusMinus char(1),
  TaxPercent integer,
  CommPercent integer,
  Qty integer,
  Remarks varchar(500),
  Base double precision,
  Tax double precision,
  Commission double precision,
  TravelCategory_LinkNo integer,
  PrintRemOnInv char(1),
  SortNo integer,
  constraint PK_ResCardAmount primary key (AmountNo)
);

create index IX_ResCardAmount_Res on ResCardAmount (Reservation_LinkNo);

create table ResCardSegment (
  ResCardSegmentNo bigint not null,
  Agency_LinkNo bigint not null,
  Provider_LinkNo bigint not null,
  SegmentNo integer,
  StartDateTime timestamp,
  StartCity varchar(3),
  EndDateTime timestamp,
  EndCity varchar(3),
  AirFlightNumber varchar(10),
  AirIsConnection char(1),
  AirClass varchar(10),
  AirFareBasis varchar(20),
  SegmentFare integer,
  SeatNumber varchar(8),
  StartCityName varchar(80),
  EndCityName varchar(80),
  Description varchar(256),
  SortNo integer,
  constraint PK_ResCardSegment primary key (ResCardSegmentNo)
);

create index IX_ResCardSegment_Provider on ResCardSegment (Provider_LinkNo);

create table ResProvPassengers (
  ProvPassengerNo bigint not null,
  Agency_LinkNo bigint not null,
  Provider_LinkNo bigint not null,
  ResCardPassenger_LinkNo bigint,
  SeatNo varchar(4),
  SeatType varchar(20),
  FareBasis varchar(20),
  SegmentFare integer,
  ClassOfService varchar(20),
  Status varchar(20),
  ClassOfSvcCode varchar(2),
  SortNo integer,
  SegmentInfo blob sub_type text,
  constraint PK_ResProvPassengers primary key (ProvPassengerNo)
);

create index IX_ResProvPassengers_Provider on ResProvPassengers (Provider_LinkNo);
create index IX_ResProvPassengers_Passenger on ResProvPassengers (ResCardPassenger_LinkNo);
create index IX_ResrvtnPassengers_Passenger on ResrvtnPassengers (ResCardPassenger_LinkNo);

-- The name an amount line shows for its travel category.
alter table TravelCategory
  add TravelCategory varchar(40);
