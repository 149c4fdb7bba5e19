-- Airport and train-station codes with their cities, and the agency's fare
-- codes.

create sequence CityNo_Gen;

create table city (
  cityNo bigint not null,
  city varchar(3),
  inter_LinkCode varchar(1),
  cityName varchar(80),
  stateCountry varchar(80),
  countryCode varchar(2),
  latitude double precision,
  longitude double precision,
  codeType varchar(1),
  Agency_LinkNo bigint not null,
  constraint PK_City primary key (cityNo)
);

create index IX_City_Code on city (Agency_LinkNo, city);

create table FareCode (
  FareCode varchar(2) not null,
  FareDesc varchar(80),
  Agency_LinkNo bigint not null,
  constraint PK_FareCode primary key (FareCode, Agency_LinkNo)
);
