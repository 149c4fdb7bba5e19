-- The airline reference list a new airline vendor is filled from. Shared by
-- every agency of the database: the table has no agency key.

create table Profile_Airline (
  Profile_AirlineNo bigint not null,
  Name varchar(150),
  AirlineNo integer,
  Address1 varchar(80),
  Address2 varchar(80),
  City varchar(80),
  State varchar(30),
  Zip varchar(12),
  Country varchar(80),
  PreferredVendor char(1),
  Rate1 integer,
  Phone1 varchar(200),
  Phone2 varchar(200),
  Fax varchar(200),
  InterfaceID varchar(10),
  constraint PK_Profile_Airline primary key (Profile_AirlineNo)
);

create index IX_Profile_Airline_InterfaceID on Profile_Airline (InterfaceID);
