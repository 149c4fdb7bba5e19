-- What the profile search reads: the rest of a profile's own data, its
-- travel categories, marketing codes, user-defined fields, special dates,
-- addresses and communications, and the traveler data it searches by.
-- Columns ending in Upper hold the upper-cased text for searches without
-- regard to case.

alter table Profile
  add NameUpper varchar(150),
  add AltInterfaceID varchar(20),
  add Misc1 varchar(80),
  add SPUniqueID varchar(80),
  add PCC varchar(4),
  add Rate1 integer,
  add OutsideRate integer,
  add VendorID varchar(10),
  add PreferredVendor char(1),
  add ServiceProviderOnly char(1),
  add QMPLookupItem_LinkNo bigint,
  add Other varchar(80),
  add Notes varchar(256),
  add AdditionalNotes varchar(256),
  add BusinessType varchar(80),
  add AirlineNo integer,
  add TravelPref varchar(256);

create index IX_Profile_NameUpper on Profile (Agency_LinkNo, NameUpper);

alter table Passenger
  add NameUpper varchar(150),
  add CourtesyTitle varchar(15),
  add TourSpecial varchar(30),
  add SpecialServices varchar(4000),
  add Smoking char(1),
  add Salutation varchar(80),
  add RedressNo varchar(13),
  add KnownTravNo varchar(25),
  add Gender char(1),
  add Citizenship varchar(80),
  add PassportNo varchar(25),
  add OriginCountry varchar(20),
  add IssueCity varchar(40),
  add IssueDate timestamp,
  add PassportExpire timestamp,
  add PassportNo2 varchar(25),
  add OriginCountry2 varchar(20),
  add IssueCity2 varchar(40),
  add IssueDate2 timestamp,
  add PassportExpire2 timestamp,
  add HtlSpecial varchar(30),
  add HtlRoomLocation varchar(30),
  add HtlBedding varchar(30),
  add EscortPrefID integer,
  add CruiseSpecial varchar(30),
  add CruiseSize varchar(30),
  add CruiseDining varchar(30),
  add DepartPort varchar(80),
  add CruiseShipName varchar(30),
  add Aircraft varchar(30),
  add AirClass integer,
  add AirSeats integer,
  add AirMeals integer,
  add AirMealPrefCode varchar(8),
  add AirMealPref varchar(60),
  add AirSpecial varchar(30),
  add CarType integer,
  add CarSpecial varchar(30),
  add BirthMDYDay integer,
  add BirthMDYMonth integer,
  add BirthMDYYear integer,
  add EmergncName varchar(50),
  add EmergncRelationship varchar(50),
  add EmergncPhone varchar(40),
  add EmergncEmail varchar(200),
  add EmergncMisc varchar(128),
  add SPUniqueID varchar(80),
  add PCC varchar(5);

alter table ProfilePassenger
  add IsPrimary char(1),
  add Relationship varchar(50),
  add Dept varchar(50);

create table ProfileTrvlCat (
  ProfileTrvlCatNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint not null,
  TravelCategory_LinkNo integer not null,
  constraint PK_ProfileTrvlCat primary key (ProfileTrvlCatNo)
);

create index IX_ProfileTrvlCat_Profile on ProfileTrvlCat (Profile_LinkNo);

create table ProfileMarketing (
  ProfileMarketingNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint not null,
  Code_LinkNo bigint not null,
  Checked char(1),
  constraint PK_ProfileMarketing primary key (ProfileMarketingNo)
);

create index IX_ProfileMarketing_Profile on ProfileMarketing (Profile_LinkNo);

create table ProfMoreField (
  ProfMoreFieldNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint not null,
  MoreFieldCat_LinkNo integer not null,
  FieldValue varchar(80),
  constraint PK_ProfMoreField primary key (ProfMoreFieldNo)
);

create index IX_ProfMoreField_Profile on ProfMoreField (Profile_LinkNo, MoreFieldCat_LinkNo);

create table SpecialDateType (
  SpecialDateTypeNo bigint not null,
  Agency_LinkNo bigint not null,
  Description varchar(50),
  constraint PK_SpecialDateType primary key (SpecialDateTypeNo)
);

create table SpecialDate (
  SpecialDateNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint not null,
  SpecialDateType_LinkNo bigint,
  MonthDay varchar(4),
  YearMonthDay varchar(8),
  constraint PK_SpecialDate primary key (SpecialDateNo)
);

create index IX_SpecialDate_Profile on SpecialDate (Profile_LinkNo);

create table Address (
  AddressNo bigint not null,
  Agency_LinkNo bigint not null,
  Address1 varchar(80),
  Address1Upper varchar(80),
  Address2 varchar(80),
  AptSuite varchar(20),
  City varchar(80),
  State varchar(30),
  Zip varchar(12),
  Country varchar(80),
  Description varchar(40),
  PermitMarket char(1),
  IsValid char(1),
  constraint PK_Address primary key (AddressNo)
);

create table AddrInstance (
  AddrInstanceNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint,
  Address_LinkNo bigint not null,
  AddrType_LinkNo integer not null,
  constraint PK_AddrInstance primary key (AddrInstanceNo)
);

create index IX_AddrInstance_Profile on AddrInstance (Profile_LinkNo, AddrType_LinkNo);

create table Communication (
  CommunicationNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint,
  Passenger_LinkNo bigint,
  CommType_LinkNo integer not null,
  CommSubType_LinkNo integer,
  CommValue varchar(200),
  CommValueUpper varchar(200),
  Description varchar(50),
  PermitMarket char(1),
  IsValid char(1),
  IsPrimary char(1),
  constraint PK_Communication primary key (CommunicationNo)
);

create index IX_Communication_Profile on Communication (Profile_LinkNo, CommType_LinkNo);
create index IX_Communication_Passenger on Communication (Passenger_LinkNo, CommType_LinkNo);
