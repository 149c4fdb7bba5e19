-- User-defined reports: the per-user profile list a report may write for
-- lists and labels, the booking and invoice values the report fields read
-- as columns, and the city names of an itinerary.

create table ProfileCrossRef (
  Profile_LinkNo bigint not null,
  ProfileType_LinkCode char(1),
  LoginName varchar(40) not null,
  Agency_LinkNo bigint not null,
  constraint PK_ProfileCrossRef primary key (Agency_LinkNo, LoginName, Profile_LinkNo)
);

-- Fares in cents. A missing high, low or face value counts as the fare
-- itself, so savings, losses and discounts are 0 rather than unknown. The
-- ticket or, without one, the confirmation number, upper-cased for
-- starting-with searches. Days between departure and return; the daily
-- rate spreads the fare over them (a same-day trip is one day).
--@ firebird
alter table BOOKING
  add CalcTicketConfirmNo computed by (upper(coalesce(nullif(StartingTicketNo, ''), ConfirmNo))),
  add CalcHighFare computed by (coalesce(HighFare, TotalFare)),
  add CalcLowFare computed by (coalesce(LowFare, TotalFare)),
  add CalcFaceValue computed by (coalesce(FaceValue, TotalFare)),
  add CalcFareSavings computed by (coalesce(HighFare, TotalFare) - TotalFare),
  add CalcFareLost computed by (TotalFare - coalesce(LowFare, TotalFare)),
  add CalcFareDiscount computed by (coalesce(FaceValue, TotalFare) - TotalFare),
  add CalcNetFare computed by (coalesce(TotalFare, 0) - coalesce(CommAmt, 0)),
  add CalcNumOfDays computed by (coalesce(datediff(day from DepartDate to ReturnDate), 0)),
  add CalcDailyRate computed by (case when datediff(day from DepartDate to ReturnDate) > 0
    then TotalFare / datediff(day from DepartDate to ReturnDate) else TotalFare end),
  add CalcNumOfRoomNts computed by (coalesce(datediff(day from DepartDate to ReturnDate), 0) * coalesce(NumberOfRooms, 1));

alter table Invoice
  add CalcInvoiceNumber computed by (cast(InvoiceNumber as varchar(11)));

--@ postgres
alter table BOOKING
  add column CalcTicketConfirmNo varchar(40) generated always as (upper(coalesce(nullif(StartingTicketNo, ''), ConfirmNo))) stored,
  add column CalcHighFare bigint generated always as (coalesce(HighFare, TotalFare)) stored,
  add column CalcLowFare bigint generated always as (coalesce(LowFare, TotalFare)) stored,
  add column CalcFaceValue bigint generated always as (coalesce(FaceValue, TotalFare)) stored,
  add column CalcFareSavings bigint generated always as (coalesce(HighFare, TotalFare) - TotalFare) stored,
  add column CalcFareLost bigint generated always as (TotalFare - coalesce(LowFare, TotalFare)) stored,
  add column CalcFareDiscount bigint generated always as (coalesce(FaceValue, TotalFare) - TotalFare) stored,
  add column CalcNetFare bigint generated always as (coalesce(TotalFare, 0) - coalesce(CommAmt, 0)) stored,
  add column CalcNumOfDays integer generated always as (coalesce(ReturnDate - DepartDate, 0)) stored,
  add column CalcDailyRate bigint generated always as (case when ReturnDate - DepartDate > 0
    then TotalFare / (ReturnDate - DepartDate) else TotalFare end) stored,
  add column CalcNumOfRoomNts integer generated always as (coalesce(ReturnDate - DepartDate, 0) * coalesce(NumberOfRooms, 1)) stored;

alter table Invoice
  add column CalcInvoiceNumber varchar(11) generated always as (cast(InvoiceNumber as varchar(11))) stored;

-- The names of an itinerary's 3-letter city codes joined by "/", an
-- unknown code standing for itself; one row, joined beside the booking.
--@ firebird
SET TERM ^ ;
create or alter procedure CityCodesToNames (Itinerary varchar(85)) returns (CityNames varchar(2048))
as
declare i integer = 1;
declare code varchar(3);
declare n varchar(80);
begin
  CityNames = '';
  while (i + 2 <= char_length(coalesce(Itinerary, ''))) do
  begin
    code = upper(substring(Itinerary from i for 3));
    n = null;
    select first 1 cityName from city where city = :code order by cityNo into :n;
    if (CityNames <> '') then
      CityNames = CityNames || '/';
    CityNames = CityNames || coalesce(n, code);
    i = i + 3;
  end
  suspend;
end^
SET TERM ; ^

--@ postgres
SET TERM ^ ;
create or replace function CityCodesToNames(itinerary text) returns table (CityNames varchar) language plpgsql stable as $$
declare
  i integer := 1;
  code text;
  n text;
  r text := '';
begin
  while i + 2 <= char_length(coalesce(itinerary, '')) loop
    code := upper(substr(itinerary, i, 3));
    n := null;
    select c.cityName into n from city c where c.city = code order by c.cityNo limit 1;
    if r <> '' then
      r := r || '/';
    end if;
    r := r || coalesce(n, code);
    i := i + 3;
  end loop;
  CityNames := r;
  return next;
end $$^
SET TERM ; ^
