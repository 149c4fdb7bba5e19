-- Inventory: blocks of travel services held with a vendor, their
-- destinations, their detail lines (a quantity of units each), the units
-- sold of a line and marketing values. Money columns are cents.

create table Inventory (
  InventoryNo bigint not null,
  Agency_LinkNo bigint not null,
  DateReserved timestamp,
  TravelCategory_LinkNo integer,
  Vendor_LinkNo bigint,
  ServiceProviderName varchar(80),
  ServiceProviderCode varchar(8),
  ServiceProvider_LinkNo bigint,
  InventoryID varchar(20),
  Duration integer,
  StartDate timestamp,
  EndDate timestamp,
  Description varchar(80),
  Region varchar(30),
  FlightNo varchar(10),
  AircraftType varchar(15),
  AircraftLocator varchar(12),
  MealService varchar(20),
  FlightLength varchar(6),
  CheckInTime timestamp,
  SegmentMileage integer,
  NoOfStops integer,
  Miscellaneous varchar(128),
  AddrLine1 varchar(50),
  AddrLine2 varchar(50),
  City varchar(50),
  State varchar(15),
  Zip varchar(12),
  Country varchar(20),
  Phone varchar(40),
  Fax varchar(40),
  UtilizationDate timestamp,
  DepositDueReference integer,
  DepositDuePlusMinus char(1),
  DepositDueNoOfDays integer,
  FinalPayReference integer,
  FinalPayPlusMinus char(1),
  FinalPayNoOfDays integer,
  ExpireDate timestamp,
  ConfirmationNumber varchar(20),
  Region_LinkNo integer,
  InvoiceRemarks blob sub_type text,
  AgentRemarks blob sub_type text,
  GroupID varchar(128),
  GroupName varchar(128),
  GroupPull char(1) default 'N',
  VenDepositPayDate timestamp,
  VenFinalPayDate timestamp,
  constraint PK_Inventory primary key (InventoryNo)
);

create index IX_Inventory_Agency on Inventory (Agency_LinkNo, StartDate);

create table InventoryDestination (
  InventoryDestinationNo bigint not null,
  Agency_LinkNo bigint not null,
  Inventory_LinkNo bigint not null,
  Destination varchar(80),
  constraint PK_InventoryDestination primary key (InventoryDestinationNo)
);

create index IX_InventoryDestination_Inv on InventoryDestination (Inventory_LinkNo);

create table InventoryDetail (
  InventoryDetailNo bigint not null,
  Agency_LinkNo bigint not null,
  Inventory_LinkNo bigint not null,
  Description varchar(128),
  Category varchar(40),
  Deck varchar(20),
  Misc varchar(40),
  RateCode varchar(128),
  UnitBase bigint default 0,
  UnitTax bigint default 0,
  UnitComm bigint default 0,
  PerPersonBase bigint default 0,
  PerPersonTax bigint default 0,
  PerPersonComm bigint default 0,
  SingleSuppBase bigint default 0,
  SingleSuppTax bigint default 0,
  SingleSuppComm bigint default 0,
  AdultSuppBase bigint default 0,
  AdultSuppTax bigint default 0,
  AdultSuppComm bigint default 0,
  ChildSuppBase bigint default 0,
  ChildSuppTax bigint default 0,
  ChildSuppComm bigint default 0,
  InvoiceRemarks blob sub_type text,
  AgentRemarks blob sub_type text,
  GroupRateCode varchar(128),
  Quantity integer default 0,
  constraint PK_InventoryDetail primary key (InventoryDetailNo)
);

create index IX_InventoryDetail_Inv on InventoryDetail (Inventory_LinkNo);

create table InventoryInstance (
  InventoryInstanceNo bigint not null,
  Agency_LinkNo bigint not null,
  InventoryDetail_LinkNo bigint not null,
  ShareQty integer default 0,
  constraint PK_InventoryInstance primary key (InventoryInstanceNo)
);

create index IX_InventoryInstance_Detail on InventoryInstance (InventoryDetail_LinkNo);

create table InventoryMarketing (
  InvMarketingNo bigint not null,
  Agency_LinkNo bigint not null,
  Inventory_LinkNo bigint not null,
  MarketingValue varchar(128),
  constraint PK_InventoryMarketing primary key (InvMarketingNo)
);

create index IX_InventoryMarketing_Inv on InventoryMarketing (Inventory_LinkNo);
