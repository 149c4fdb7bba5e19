-- Widths the invoice windows write. A flight number is text ("0012", "AB1",
-- or none at all); Firebird turns an integer column into text no narrower
-- than 11 characters, which also holds every number stored so far. An agent's
-- commission rate is an exact whole number of hundredths of a percent, as
-- the other rates are; Firebird cannot change a double column into one, so
-- the values move to a new column.

--@ both
alter table Invoice alter column AccountingRemarks type varchar(1024);

alter table BOOKING
  alter column PassengerName type varchar(255),
  alter column PassengerNameUpper type varchar(255);

--@ firebird
alter table Segments alter column FlightNo type varchar(11);

alter table AgentBkg add ExactRate integer;

update AgentBkg set ExactRate = cast(round(Rate) as integer) where Rate is not null;

alter table AgentBkg drop Rate;

alter table AgentBkg alter column ExactRate to Rate;

--@ postgres
alter table Segments alter column FlightNo type varchar(11) using cast(FlightNo as varchar(11));

alter table AgentBkg alter column Rate type integer using cast(round(Rate) as integer);
