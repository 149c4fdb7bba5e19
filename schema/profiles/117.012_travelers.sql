-- Travelers: the people who travel, linked to one or more profiles. The
-- traveler search reads their names; the name columns ending in Upper hold
-- the upper-cased name for searches without regard to case.

create table Passenger (
  PassengerNo bigint not null,
  Agency_LinkNo bigint not null,
  Name varchar(150),
  FirstName varchar(50),
  FirstNameUpper varchar(50),
  MiddleInit varchar(50),
  LastName varchar(50),
  LastNameUpper varchar(50),
  constraint PK_Passenger primary key (PassengerNo)
);

create index IX_Passenger_LastName on Passenger (Agency_LinkNo, LastNameUpper);

create table ProfilePassenger (
  ProfilePassengerNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint not null,
  Passenger_LinkNo bigint not null,
  constraint PK_ProfilePassenger primary key (ProfilePassengerNo)
);

create index IX_ProfilePassenger_Passenger on ProfilePassenger (Passenger_LinkNo);
create index IX_ProfilePassenger_Profile on ProfilePassenger (Profile_LinkNo);
