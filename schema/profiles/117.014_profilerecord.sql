-- The whole profile record: the remaining columns of a profile, its
-- travelers, cards, communications, addresses and their uses, the agents of
-- a client, agent rates, preferred vendors, reservation-system entries,
-- remarks, provider links and reservation-capture codes, with their
-- generators. Link rows that earlier steps keyed by a number of their own
-- get that number from a generator, so the program writes them by their
-- parts. Unique keys make a repeated insert fail (the save then updates).
-- Deleting a profile takes its rows along; a traveler still linked to a
-- profile cannot be deleted.

create sequence ProfileNo_generator;
create sequence CCNo_Generator;
create sequence CommNo_Generator;
create sequence AddressNo_generator;
create sequence SPECIALDATENO_GEN;
create sequence MarketingNo_Generator;
create sequence ClientAgentNo_Generator;
create sequence PassengerNo_generator;
create sequence EntryID_Gen;
create sequence PROFMOREFIELDNO_GEN;
create sequence ItinInvRemarksNo_Generator;
create sequence ProfilePassengerNo_Gen;
create sequence AddrInstanceNo_Gen;
create sequence ProfileTrvlCatNo_Gen;
create sequence ProfileMarketingNo_Gen;
create sequence VirtPubNo_Gen;

alter table Profile
  add Title varchar(15),
  add GL_LinkNo integer,
  add StmtRemarks varchar(128),
  add UnappliedBalance bigint,
  add QM_Notes blob sub_type text,
  add AgencyRemarks blob sub_type text,
  add Misc2 varchar(20),
  add GL2_LinkNo integer,
  add GL2Rate integer,
  add CreditLimit bigint,
  add GLBranch_LinkNo integer,
  add CheckRemarks varchar(128),
  add BankAccountNo varchar(25),
  add BankRoutingNo varchar(9),
  add QMNotesBlobType_LinkNo integer,
  add BankAccountNoEncrypt blob sub_type binary,
  add WebPasswordEncrypt blob sub_type binary,
  add ProfileID varchar(80),
  add MiscEcoValue varchar(12),
  add PrivLabel_LinkNo1 bigint,
  add Seg_LinkNo1 bigint,
  add PrivLabel_LinkNo2 bigint,
  add Seg_LinkNo2 bigint,
  add YPUniqueID varchar(30),
  add SyncModDateTime timestamp;

alter table Profile alter column PCC type varchar(5);

create index IX_Profile_Interface on Profile (Agency_LinkNo, InterfaceID);
create index IX_Profile_PrimaryAgent on Profile (PrimaryAgent_LinkNo);

alter table Passenger
  add Notes varchar(512),
  add Description varchar(50),
  add TravelerID varchar(80),
  add Address_LinkNo bigint,
  add YPUniqueID varchar(30),
  add SyncModDateTime timestamp;

alter table ProfilePassenger
  add SortNo integer;

create unique index UX_ProfilePassenger_Link on ProfilePassenger (Profile_LinkNo, Passenger_LinkNo);

alter table CC
  add Profile_LinkNo bigint,
  add Passenger_LinkNo bigint,
  add NameOnAcct varchar(40),
  add ExpDate timestamp,
  add CardType_LinkNo integer,
  add IssuedBy varchar(25),
  add CardCode varchar(8),
  add CardDescription varchar(25),
  add FFMiles integer,
  add FFMilesDate timestamp,
  add CardLimit double precision,
  add CardDetails varchar(512),
  add SecurityCode varchar(10),
  add MergeToPNR integer,
  add SortNo integer,
  add YPUniqueID varchar(30),
  add SyncModDateTime timestamp;

create index IX_CC_Profile on CC (Profile_LinkNo, CardType_LinkNo);
create index IX_CC_Passenger on CC (Passenger_LinkNo, CardType_LinkNo);

-- CommNo is the record's key; CommunicationNo, the older key, follows it.
alter table Communication
  add CommNo bigint,
  add SortNo integer,
  add SOCMedSubType_LinkNo integer,
  add YPUniqueID varchar(30),
  add SyncModDateTime timestamp;

create unique index UX_Communication_CommNo on Communication (CommNo);

alter table Address
  add Profile_LinkNo bigint,
  add YPUniqueID varchar(30),
  add SyncModDateTime timestamp;

create index IX_Address_Profile on Address (Profile_LinkNo);

alter table AddrInstance
  add JAN1 char(1),
  add FEB2 char(1),
  add MAR3 char(1),
  add APR4 char(1),
  add MAY5 char(1),
  add JUN6 char(1),
  add JUL7 char(1),
  add AUG8 char(1),
  add SEP9 char(1),
  add OCT10 char(1),
  add NOV11 char(1),
  add DEC12 char(1),
  add YPUniqueID varchar(30),
  add SyncModDateTime timestamp;

create index IX_AddrInstance_Address on AddrInstance (Address_LinkNo);

alter table SpecialDate
  add Passenger_LinkNo bigint,
  add Description varchar(40),
  add SortNo integer;

alter table Marketing alter column MarketingValue type varchar(128);

create unique index UX_Marketing_Value on Marketing (Profile_LinkNo, MarketingType_LinkNo, MarketingValue);
create unique index UX_ProfileTrvlCat_Link on ProfileTrvlCat (Profile_LinkNo, TravelCategory_LinkNo);
create unique index UX_ProfileMarketing_Link on ProfileMarketing (Profile_LinkNo, Code_LinkNo);

create table CARDTYPE (
  CardTypeNo integer not null,
  Description varchar(20),
  constraint PK_CARDTYPE primary key (CardTypeNo)
);

insert into CARDTYPE (CardTypeNo, Description) values (0, 'Credit Card');
insert into CARDTYPE (CardTypeNo, Description) values (6, 'Bank Account');

create table ClientAgent (
  RecNo bigint not null,
  Agency_LinkNo bigint not null,
  Client_LinkNo bigint not null,
  Agent_LinkNo bigint,
  StartDate timestamp,
  EndDate timestamp,
  AgentStatus_LinkCode char(1),
  Remarks varchar(50),
  Amount bigint,
  Rate integer,
  constraint PK_ClientAgent primary key (RecNo)
);

create index IX_ClientAgent_Client on ClientAgent (Client_LinkNo);
create index IX_ClientAgent_Agent on ClientAgent (Agent_LinkNo);

create table ProfAgentRateByTT (
  Profile_LinkNo bigint not null,
  TravelType_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  InsideRate integer,
  OutsideRate integer,
  InsideAmt integer,
  OutsideAmt integer,
  constraint PK_ProfAgentRateByTT primary key (Profile_LinkNo, TravelType_LinkNo)
);

create table PASPREFVENDOR (
  Passenger_LinkNo bigint not null,
  Vendor_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  TravelCategory_LinkNo integer,
  Desirability integer,
  Special varchar(30),
  AirMealPref varchar(60),
  AirMealPrefCode varchar(8),
  Aircraft varchar(30),
  AirClass integer,
  AirSeats integer,
  CarType integer,
  CruiseDining varchar(30),
  CruiseSize varchar(30),
  HtlRoomLocation varchar(30),
  HtlBedding varchar(30),
  EscortPrefId integer,
  CruiseShipName varchar(30),
  DepartPort varchar(80),
  YPUniqueID varchar(30)
);

create unique index UX_PasPrefVendor_Link on PASPREFVENDOR (Passenger_LinkNo, Vendor_LinkNo, TravelCategory_LinkNo);

create table PNREntry (
  EntryNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint,
  Branch_LinkNo integer,
  Passenger_LinkNo bigint,
  CRS varchar(20),
  FieldGroup varchar(20),
  Description varchar(40),
  Entry varchar(80),
  AlwaysMove char(1),
  DisplayOnScreen char(1),
  AssignPosition char(1),
  SortNo integer,
  constraint PK_PNREntry primary key (EntryNo)
);

create index IX_PNREntry_Profile on PNREntry (Profile_LinkNo);
create index IX_PNREntry_Passenger on PNREntry (Passenger_LinkNo);

create table ONDREVIAPROVIDER (
  OndreviaNo integer not null,
  ProviderName varchar(60),
  constraint PK_ONDREVIAPROVIDER primary key (OndreviaNo)
);

create table VendorOndrevia (
  Profile_LinkNo bigint not null,
  Ondrevia_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  VendorCode varchar(128),
  constraint PK_VendorOndrevia primary key (Profile_LinkNo, Ondrevia_LinkNo)
);

create table ProfProvLink (
  Profile_LinkNo bigint not null,
  Provider_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  constraint PK_ProfProvLink primary key (Profile_LinkNo, Provider_LinkNo)
);

create table ItinInvRemarks (
  ItinInvRemarksNo bigint not null,
  Agency_LinkNo bigint not null,
  Branch_LinkNo integer,
  Description varchar(15),
  AlwaysInclude char(1),
  Remarks blob sub_type text,
  SortNo integer,
  SetupInd integer,
  Profile_LinkNo bigint,
  constraint PK_ItinInvRemarks primary key (ItinInvRemarksNo)
);

create index IX_ItinInvRemarks_Profile on ItinInvRemarks (Profile_LinkNo);

create table ItinInvRemInstance (
  ItinInvRemarks_LinkNo bigint not null,
  ResRemarksType_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  constraint PK_ItinInvRemInstance primary key (ItinInvRemarks_LinkNo, ResRemarksType_LinkNo)
);

create table MarketingCode (
  CodeNo bigint not null,
  Agency_LinkNo bigint not null,
  Category_LinkNo integer,
  Description varchar(80),
  constraint PK_MarketingCode primary key (CodeNo)
);

create table VIRTPUB (
  VirtPubNo bigint not null,
  Agency_LinkNo bigint not null,
  Agent_LinkNo bigint,
  Description varchar(80),
  constraint PK_VIRTPUB primary key (VirtPubNo)
);

create index IX_VirtPub_Agent on VIRTPUB (Agent_LinkNo);

--@ firebird
-- Profile numbers 1 and 2 stay free for the spoiled-ticket client and vendor.
alter sequence ProfileNo_generator restart with 3;

create exception E_PASSENGER_LINKED 'The traveler is still linked to a profile';

SET TERM ^ ;

create or alter trigger PROFILE_UPPER for Profile active before insert or update position 0
as
begin
  new.NameUpper = upper(new.Name);
end^

create or alter trigger PASSENGER_UPPER for Passenger active before insert or update position 0
as
begin
  new.NameUpper = upper(new.Name);
  new.FirstNameUpper = upper(new.FirstName);
  new.LastNameUpper = upper(new.LastName);
end^

create or alter trigger COMMUNICATION_KEY for Communication active before insert or update position 0
as
begin
  if (new.CommNo is null and new.CommunicationNo is null) then
    new.CommNo = next value for CommNo_Generator;
  if (new.CommNo is null) then
    new.CommNo = new.CommunicationNo;
  else
    new.CommunicationNo = new.CommNo;
  new.CommValueUpper = upper(new.CommValue);
end^

create or alter trigger ADDRESS_UPPER for Address active before insert or update position 0
as
begin
  new.Address1Upper = upper(new.Address1);
end^

create or alter trigger PROFILEPASSENGER_KEY for ProfilePassenger active before insert position 0
as
begin
  if (new.ProfilePassengerNo is null) then
    new.ProfilePassengerNo = next value for ProfilePassengerNo_Gen;
end^

create or alter trigger ADDRINSTANCE_KEY for AddrInstance active before insert position 0
as
begin
  if (new.AddrInstanceNo is null) then
    new.AddrInstanceNo = next value for AddrInstanceNo_Gen;
end^

create or alter trigger PROFILETRVLCAT_KEY for ProfileTrvlCat active before insert position 0
as
begin
  if (new.ProfileTrvlCatNo is null) then
    new.ProfileTrvlCatNo = next value for ProfileTrvlCatNo_Gen;
end^

create or alter trigger PROFILEMARKETING_KEY for ProfileMarketing active before insert position 0
as
begin
  if (new.ProfileMarketingNo is null) then
    new.ProfileMarketingNo = next value for ProfileMarketingNo_Gen;
end^

create or alter trigger VIRTPUB_KEY for VIRTPUB active before insert position 0
as
begin
  if (new.VirtPubNo is null) then
    new.VirtPubNo = next value for VirtPubNo_Gen;
end^

create or alter trigger PROFILE_DELETE for Profile active after delete position 0
as
begin
  delete from CC where Profile_LinkNo = old.ProfileNo and Passenger_LinkNo is null;
  delete from Communication where Profile_LinkNo = old.ProfileNo and Passenger_LinkNo is null;
  delete from AddrInstance where Profile_LinkNo = old.ProfileNo;
  delete from Address where Profile_LinkNo = old.ProfileNo
    and not exists (select 1 from Passenger p where p.Address_LinkNo = Address.AddressNo);
  delete from SpecialDate where Profile_LinkNo = old.ProfileNo;
  delete from Marketing where Profile_LinkNo = old.ProfileNo;
  delete from ProfileTrvlCat where Profile_LinkNo = old.ProfileNo;
  delete from ClientAgent where Client_LinkNo = old.ProfileNo;
  delete from AttachmentProfile where Profile_LinkNo = old.ProfileNo;
  delete from ProfAgentRateByTT where Profile_LinkNo = old.ProfileNo;
  delete from ProfilePassenger where Profile_LinkNo = old.ProfileNo;
  delete from ProfileMarketing where Profile_LinkNo = old.ProfileNo;
  delete from ProfMoreField where Profile_LinkNo = old.ProfileNo;
  delete from ItinInvRemarks where Profile_LinkNo = old.ProfileNo;
  delete from VendorOndrevia where Profile_LinkNo = old.ProfileNo;
  delete from ProfProvLink where Profile_LinkNo = old.ProfileNo;
  delete from PNREntry where Profile_LinkNo = old.ProfileNo and Passenger_LinkNo is null;
end^

create or alter trigger PASSENGER_BEFORE_DELETE for Passenger active before delete position 0
as
begin
  if (exists (select 1 from ProfilePassenger where Passenger_LinkNo = old.PassengerNo)) then
    exception E_PASSENGER_LINKED;
end^

create or alter trigger PASSENGER_DELETE for Passenger active after delete position 0
as
begin
  delete from CC where Passenger_LinkNo = old.PassengerNo;
  delete from Communication where Passenger_LinkNo = old.PassengerNo;
  delete from PASPREFVENDOR where Passenger_LinkNo = old.PassengerNo;
  delete from PNREntry where Passenger_LinkNo = old.PassengerNo;
end^

create or alter trigger ADDRESS_DELETE for Address active after delete position 0
as
begin
  delete from AddrInstance where Address_LinkNo = old.AddressNo;
end^

create or alter trigger ITININVREMARKS_DELETE for ItinInvRemarks active after delete position 0
as
begin
  delete from ItinInvRemInstance where ItinInvRemarks_LinkNo = old.ItinInvRemarksNo;
end^

-- One row per client profile: what its invoices bill, its credit not yet
-- applied and what client payments have paid of its invoices.
create or alter procedure clientbalances (ProfileNoIn bigint)
returns (profileno bigint, InvoiceAmt bigint, UnappliedBalance bigint, AppExCr bigint)
as
begin
  for select p.ProfileNo, coalesce(p.UnappliedBalance, 0),
        coalesce((select sum(coalesce(b.TotalFare, 0) + coalesce(b.Tax1Amt, 0) + coalesce(b.Tax2Amt, 0) +
                             coalesce(b.Tax3Amt, 0) + coalesce(b.Tax4Amt, 0) + coalesce(b.ClientGSTAmt, 0) +
                             coalesce(b.QSTAmt, 0))
                  from Invoice i join BOOKING b on b.Invoice_LinkNo = i.InvoiceNo
                  where i.Client_LinkNo = p.ProfileNo and b.ClientPayStatus_LinkCode is distinct from 'V'), 0),
        coalesce((select sum(pd.Amount) from Invoice i join PayDtl pd on pd.Invoice_LinkNo = i.InvoiceNo
                  where i.Client_LinkNo = p.ProfileNo and pd.ProfileType_LinkCode is distinct from 'V'
                    and i.PayStatus_LinkCode is distinct from 'V'), 0)
      from Profile p
      where p.ProfileType_LinkCode in ('I', 'C') and (:ProfileNoIn is null or p.ProfileNo = :ProfileNoIn)
      into :profileno, :UnappliedBalance, :InvoiceAmt, :AppExCr
  do
    suspend;
end^

SET TERM ; ^

--@ postgres
select setval('ProfileNo_generator', 3);

SET TERM ^ ;
create function vesko_profile_upper() returns trigger language plpgsql as $$
begin
  new.NameUpper := upper(new.Name);
  return new;
end $$^
SET TERM ; ^

create trigger PROFILE_UPPER before insert or update on Profile for each row execute function vesko_profile_upper();

SET TERM ^ ;
create function vesko_passenger_upper() returns trigger language plpgsql as $$
begin
  new.NameUpper := upper(new.Name);
  new.FirstNameUpper := upper(new.FirstName);
  new.LastNameUpper := upper(new.LastName);
  return new;
end $$^
SET TERM ; ^

create trigger PASSENGER_UPPER before insert or update on Passenger for each row execute function vesko_passenger_upper();

SET TERM ^ ;
create function vesko_communication_key() returns trigger language plpgsql as $$
begin
  if new.CommNo is null and new.CommunicationNo is null then
    new.CommNo := nextval('CommNo_Generator');
  end if;
  if new.CommNo is null then
    new.CommNo := new.CommunicationNo;
  else
    new.CommunicationNo := new.CommNo;
  end if;
  new.CommValueUpper := upper(new.CommValue);
  return new;
end $$^
SET TERM ; ^

create trigger COMMUNICATION_KEY before insert or update on Communication for each row execute function vesko_communication_key();

SET TERM ^ ;
create function vesko_address_upper() returns trigger language plpgsql as $$
begin
  new.Address1Upper := upper(new.Address1);
  return new;
end $$^
SET TERM ; ^

create trigger ADDRESS_UPPER before insert or update on Address for each row execute function vesko_address_upper();

alter table ProfilePassenger alter column ProfilePassengerNo set default nextval('ProfilePassengerNo_Gen');
alter table AddrInstance alter column AddrInstanceNo set default nextval('AddrInstanceNo_Gen');
alter table ProfileTrvlCat alter column ProfileTrvlCatNo set default nextval('ProfileTrvlCatNo_Gen');
alter table ProfileMarketing alter column ProfileMarketingNo set default nextval('ProfileMarketingNo_Gen');
alter table VIRTPUB alter column VirtPubNo set default nextval('VirtPubNo_Gen');

SET TERM ^ ;
create function vesko_profile_delete() returns trigger language plpgsql as $$
begin
  delete from CC where Profile_LinkNo = old.ProfileNo and Passenger_LinkNo is null;
  delete from Communication where Profile_LinkNo = old.ProfileNo and Passenger_LinkNo is null;
  delete from AddrInstance where Profile_LinkNo = old.ProfileNo;
  delete from Address a where a.Profile_LinkNo = old.ProfileNo
    and not exists (select 1 from Passenger p where p.Address_LinkNo = a.AddressNo);
  delete from SpecialDate where Profile_LinkNo = old.ProfileNo;
  delete from Marketing where Profile_LinkNo = old.ProfileNo;
  delete from ProfileTrvlCat where Profile_LinkNo = old.ProfileNo;
  delete from ClientAgent where Client_LinkNo = old.ProfileNo;
  delete from AttachmentProfile where Profile_LinkNo = old.ProfileNo;
  delete from ProfAgentRateByTT where Profile_LinkNo = old.ProfileNo;
  delete from ProfilePassenger where Profile_LinkNo = old.ProfileNo;
  delete from ProfileMarketing where Profile_LinkNo = old.ProfileNo;
  delete from ProfMoreField where Profile_LinkNo = old.ProfileNo;
  delete from ItinInvRemarks where Profile_LinkNo = old.ProfileNo;
  delete from VendorOndrevia where Profile_LinkNo = old.ProfileNo;
  delete from ProfProvLink where Profile_LinkNo = old.ProfileNo;
  delete from PNREntry where Profile_LinkNo = old.ProfileNo and Passenger_LinkNo is null;
  return old;
end $$^
SET TERM ; ^

create trigger PROFILE_DELETE after delete on Profile for each row execute function vesko_profile_delete();

SET TERM ^ ;
create function vesko_passenger_before_delete() returns trigger language plpgsql as $$
begin
  if exists (select 1 from ProfilePassenger where Passenger_LinkNo = old.PassengerNo) then
    raise exception 'The traveler is still linked to a profile';
  end if;
  return old;
end $$^
SET TERM ; ^

create trigger PASSENGER_BEFORE_DELETE before delete on Passenger for each row execute function vesko_passenger_before_delete();

SET TERM ^ ;
create function vesko_passenger_delete() returns trigger language plpgsql as $$
begin
  delete from CC where Passenger_LinkNo = old.PassengerNo;
  delete from Communication where Passenger_LinkNo = old.PassengerNo;
  delete from PASPREFVENDOR where Passenger_LinkNo = old.PassengerNo;
  delete from PNREntry where Passenger_LinkNo = old.PassengerNo;
  return old;
end $$^
SET TERM ; ^

create trigger PASSENGER_DELETE after delete on Passenger for each row execute function vesko_passenger_delete();

SET TERM ^ ;
create function vesko_address_delete() returns trigger language plpgsql as $$
begin
  delete from AddrInstance where Address_LinkNo = old.AddressNo;
  return old;
end $$^
SET TERM ; ^

create trigger ADDRESS_DELETE after delete on Address for each row execute function vesko_address_delete();

SET TERM ^ ;
create function vesko_itininvremarks_delete() returns trigger language plpgsql as $$
begin
  delete from ItinInvRemInstance where ItinInvRemarks_LinkNo = old.ItinInvRemarksNo;
  return old;
end $$^
SET TERM ; ^

create trigger ITININVREMARKS_DELETE after delete on ItinInvRemarks for each row execute function vesko_itininvremarks_delete();

SET TERM ^ ;
create function clientbalances(ProfileNoIn bigint)
returns table (profileno bigint, InvoiceAmt bigint, UnappliedBalance bigint, AppExCr bigint)
language sql stable as $$
  select p.ProfileNo,
         cast(coalesce((select sum(coalesce(b.TotalFare, 0) + coalesce(b.Tax1Amt, 0) + coalesce(b.Tax2Amt, 0) +
                                   coalesce(b.Tax3Amt, 0) + coalesce(b.Tax4Amt, 0) + coalesce(b.ClientGSTAmt, 0) +
                                   coalesce(b.QSTAmt, 0))
                        from Invoice i join BOOKING b on b.Invoice_LinkNo = i.InvoiceNo
                        where i.Client_LinkNo = p.ProfileNo and b.ClientPayStatus_LinkCode is distinct from 'V'), 0) as bigint),
         coalesce(p.UnappliedBalance, 0),
         cast(coalesce((select sum(pd.Amount) from Invoice i join PayDtl pd on pd.Invoice_LinkNo = i.InvoiceNo
                        where i.Client_LinkNo = p.ProfileNo and pd.ProfileType_LinkCode is distinct from 'V'
                          and i.PayStatus_LinkCode is distinct from 'V'), 0) as bigint)
  from Profile p
  where p.ProfileType_LinkCode in ('I', 'C') and (ProfileNoIn is null or p.ProfileNo = ProfileNoIn)
$$^
SET TERM ; ^
