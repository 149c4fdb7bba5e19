-- The whole invoice record: the header's and booking's remaining columns,
-- segments, agent commissions, user-defined fields and tax details with
-- their generators, one number per agency, branch and type, the city pairs
-- of a booking's trips and the header's pay status taken from its bookings
-- by an update that leaves the status as it was (a void or unvoid sets it).

create sequence InvoiceNo_Generator;
create sequence BookingNo_Generator;
create sequence SegmentNo_Generator;
create sequence AgentBkgNo_Generator;
create sequence TaxDetail_Gen;
create sequence CityPairNo_Gen;
create sequence UDIDSNo_Gen;

alter table Invoice
  add PNRCreationDate timestamp,
  add ReceivedBy varchar(80),
  add ItinInvRemarks blob sub_type text,
  add MarketId varchar(10);

create unique index UX_Invoice_Number on Invoice (Agency_LinkNo, Branch_LinkNo, InvoiceType_LinkCode, InvoiceNumber);

alter table BOOKING
  add CarDesc varchar(10),
  add FareCode varchar(6),
  add FinalPayDate date,
  add NumberInParty integer,
  add NumberOfRooms integer,
  add ValidAL varchar(3),
  add IndexNo integer,
  add FlownCarrier varchar(85),
  add Inter_LinkCode char(1),
  add CommRate integer,
  add FaceValue bigint,
  add FinalPayAmt bigint,
  add FinalPayCommAmt bigint,
  add HighFare bigint,
  add LowFare bigint,
  add QSTAmt bigint,
  add QSTRate integer,
  add Tax1Rate integer,
  add Tax2Rate integer,
  add Tax3Rate integer,
  add Tax4Rate integer,
  add GSTRate integer,
  add ETicketInd char(1),
  add ConvCommAmt bigint,
  add ConvTax1Amt bigint,
  add ConvTax2Amt bigint,
  add ConvTax3Amt bigint,
  add ConvTax4Amt bigint,
  add ConvGSTAmt bigint,
  add ConvQSTAmt bigint,
  add ConvFaceValue bigint,
  add ConvRemitAmt bigint,
  add ConvRate integer,
  add CADDestCode integer,
  add ClientGSTRate integer,
  add SplitCount integer,
  add ConvClientGSTAmt bigint,
  add Passenger_LinkNo bigint;

alter table BOOKING alter column PassengerDept type varchar(40);
alter table BOOKING alter column TourCode type varchar(25);
alter table BOOKING alter column TicketDesig type varchar(25);

alter table Segments
  add IndexNo integer,
  add Airline varchar(3),
  add DepartCity varchar(3),
  add ArriveCity varchar(3),
  add DepartDateTime timestamp,
  add ArriveDateTime timestamp,
  add Connection char(1),
  add FareBasis varchar(15),
  add Fare bigint,
  add ClassOfSvc varchar(2),
  add TicketDesig varchar(25),
  add Mileage integer,
  add DepartCityName varchar(30),
  add ArriveCityName varchar(30);

alter table AgentBkg
  add IndexNo integer,
  add Remarks varchar(50);

-- A booking holds one value per user-defined field.
alter table UDIDS alter column UDID type varchar(128);
create unique index UX_UDIDS_Booking on UDIDS (UDIDNo, Booking_LinkNo);

create table TaxDetail (
  RecNo bigint not null,
  Agency_LinkNo bigint not null,
  Booking_LinkNo bigint,
  Code varchar(3),
  Amount bigint,
  constraint PK_TaxDetail primary key (RecNo)
);

create index IX_TaxDetail_Booking on TaxDetail (Booking_LinkNo);

alter table CityPair
  add DepartDateTime timestamp,
  add ArriveDateTime timestamp,
  add DepartAirline varchar(3),
  add ArriveAirline varchar(3),
  add DepartFlightNo varchar(10),
  add ArriveFlightNo varchar(10),
  add Fare bigint,
  add FareBasis varchar(15),
  add MinSegmentNo bigint,
  add MaxSegmentNo bigint;

-- A trip runs over a booking's segments in their order while a segment is
-- marked as a connection ('X'); each trip is one city pair.
--@ firebird
SET TERM ^ ;

create or alter trigger UDIDS_KEY for UDIDS active before insert position 0
as
begin
  if (new.UDIDSNo is null) then
    new.UDIDSNo = next value for UDIDSNo_Gen;
end^

create or alter procedure UpdateCityPair (BookingNo bigint)
as
declare variable SegNo bigint;
declare variable InvNo bigint;
declare variable AgencyNo bigint;
declare variable DCity varchar(3);
declare variable ACity varchar(3);
declare variable DTime timestamp;
declare variable ATime timestamp;
declare variable Airline varchar(3);
declare variable FlightNo varchar(10);
declare variable Fare bigint;
declare variable Basis varchar(15);
declare variable Conn char(1);
declare variable IsOpen integer;
declare variable PairNo bigint;
begin
  delete from CityPair where Booking_LinkNo = :BookingNo;
  IsOpen = 0;
  for select s.SegmentNo, s.Invoice_LinkNo, s.Agency_LinkNo, s.DepartCity, s.ArriveCity, s.DepartDateTime,
             s.ArriveDateTime, s.Airline, cast(s.FlightNo as varchar(10)), coalesce(s.Fare, 0), s.FareBasis, s.Connection
      from Segments s where s.Booking_LinkNo = :BookingNo
      order by s.IndexNo, s.SegmentNo
      into :SegNo, :InvNo, :AgencyNo, :DCity, :ACity, :DTime, :ATime, :Airline, :FlightNo, :Fare, :Basis, :Conn do
  begin
    if (IsOpen = 0) then
    begin
      PairNo = next value for CityPairNo_Gen;
      insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, DepartCity, DepartDateTime,
                            DepartAirline, DepartFlightNo, Fare, FareBasis, MinSegmentNo)
        values (:PairNo, :AgencyNo, :InvNo, :BookingNo, :DCity, :DTime, :Airline, :FlightNo, 0, :Basis, :SegNo);
      IsOpen = 1;
    end
    update CityPair set ArriveCity = :ACity, ArriveDateTime = :ATime, ArriveAirline = :Airline,
                        ArriveFlightNo = :FlightNo, Fare = Fare + :Fare, MaxSegmentNo = :SegNo
      where CityPairNo = :PairNo;
    if (Conn is distinct from 'X') then
      IsOpen = 0;
  end
end^

create or alter trigger INVOICE_PAYSTATUS for Invoice active before update position 0
as
begin
  if (new.PayStatus_LinkCode is distinct from 'V'
      and new.PayStatus_LinkCode is not distinct from old.PayStatus_LinkCode) then
  begin
    if (coalesce(new.PartPayAmt, 0) <> 0
        or exists (select 1 from BOOKING b where b.Invoice_LinkNo = new.InvoiceNo and b.ClientPayStatus_LinkCode = 'O')) then
      new.PayStatus_LinkCode = 'O';
    else if (exists (select 1 from BOOKING b where b.Invoice_LinkNo = new.InvoiceNo
                     and b.ClientPayStatus_LinkCode = 'C')) then
      new.PayStatus_LinkCode = 'C';
    else
      new.PayStatus_LinkCode = 'N';
  end
end^

SET TERM ; ^

--@ postgres
alter table UDIDS alter column UDIDSNo set default nextval('UDIDSNo_Gen');

SET TERM ^ ;

create or replace procedure UpdateCityPair(p_BookingNo bigint) language plpgsql as $$
declare
  s record;
  open_pair boolean := false;
  pair_no bigint;
begin
  delete from CityPair where Booking_LinkNo = p_BookingNo;
  for s in select SegmentNo, Invoice_LinkNo, Agency_LinkNo, DepartCity, ArriveCity, DepartDateTime, ArriveDateTime,
                  Airline, cast(FlightNo as varchar(10)) as FlightNo, coalesce(Fare, 0) as Fare, FareBasis, Connection
             from Segments where Booking_LinkNo = p_BookingNo order by IndexNo, SegmentNo loop
    if not open_pair then
      pair_no := nextval('CityPairNo_Gen');
      insert into CityPair (CityPairNo, Agency_LinkNo, Invoice_LinkNo, Booking_LinkNo, DepartCity, DepartDateTime,
                            DepartAirline, DepartFlightNo, Fare, FareBasis, MinSegmentNo)
        values (pair_no, s.Agency_LinkNo, s.Invoice_LinkNo, p_BookingNo, s.DepartCity, s.DepartDateTime,
                s.Airline, s.FlightNo, 0, s.FareBasis, s.SegmentNo);
      open_pair := true;
    end if;
    update CityPair set ArriveCity = s.ArriveCity, ArriveDateTime = s.ArriveDateTime, ArriveAirline = s.Airline,
                        ArriveFlightNo = s.FlightNo, Fare = Fare + s.Fare, MaxSegmentNo = s.SegmentNo
      where CityPairNo = pair_no;
    if s.Connection is distinct from 'X' then
      open_pair := false;
    end if;
  end loop;
end;
$$^

create or replace function invoice_paystatus() returns trigger language plpgsql as $$
begin
  if new.PayStatus_LinkCode is distinct from 'V'
     and new.PayStatus_LinkCode is not distinct from old.PayStatus_LinkCode then
    if coalesce(new.PartPayAmt, 0) <> 0
       or exists (select 1 from BOOKING b where b.Invoice_LinkNo = new.InvoiceNo and b.ClientPayStatus_LinkCode = 'O') then
      new.PayStatus_LinkCode := 'O';
    elsif exists (select 1 from BOOKING b where b.Invoice_LinkNo = new.InvoiceNo and b.ClientPayStatus_LinkCode = 'C') then
      new.PayStatus_LinkCode := 'C';
    else
      new.PayStatus_LinkCode := 'N';
    end if;
  end if;
  return new;
end;
$$^

SET TERM ; ^

create trigger INVOICE_PAYSTATUS before update on Invoice for each row execute function invoice_paystatus();
