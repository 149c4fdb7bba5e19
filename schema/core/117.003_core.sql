-- Core of every database: its version, agencies, global settings, the
-- change log, the agency and user a transaction works for, users and
-- their permissions, and the string and card functions the SQL uses.

create table TableVersion (
  TableVersionNo integer not null,
  KDVMinorVersionNo integer not null,
  MinVersion varchar(20),
  QMPMinVersion varchar(20),
  QMPTableVersionNo integer,
  QMPMinorVersionNo integer,
  ActiveVersion char(1) default 'N' not null,
  DateApplied timestamp
);

create sequence AgencyNo_Generator;

create table Agency (
  AgencyNo bigint not null,
  Name varchar(100) not null,
  AgencyGUID varchar(38),
  SyncDBGUIDNo_Ptr bigint,
  CreatedDate timestamp,
  constraint PK_Agency primary key (AgencyNo)
);

create table SyncDBGUID (
  SyncDBGUIDNo bigint not null,
  Agency_LinkNo bigint not null,
  DBGUID varchar(38),
  AllowSyncCC char(1) default 'N',
  constraint PK_SyncDBGUID primary key (SyncDBGUIDNo, Agency_LinkNo)
);

create table Vesko_Settings (
  FieldNo integer not null,
  Agency_LinkNo bigint not null,
  FieldName varchar(40),
  FieldStrValue varchar(2048),
  AppType_LinkNo integer,
  constraint PK_Vesko_Settings primary key (FieldNo, Agency_LinkNo)
);

create table Vesko_Global (
  Agency_LinkNo bigint not null,
  EOPDate timestamp,
  constraint PK_Vesko_Global primary key (Agency_LinkNo)
);

create sequence ChangeLogNo_Generator;

create table ChangeLog (
  ChangeLogNo bigint not null,
  TableName varchar(60),
  Time_Stamp timestamp,
  LogAction varchar(40),
  RecNo bigint,
  Description varchar(255),
  FieldName varchar(60),
  OldValue varchar(2048),
  NewValue varchar(2048),
  Agency_LinkNo bigint,
  LoginName varchar(40),
  constraint PK_ChangeLog primary key (ChangeLogNo)
);

create index IX_ChangeLog_Record on ChangeLog (TableName, RecNo);

create sequence UserProfileNo_gen;

create table UserProfile (
  UserProfileNo bigint not null,
  Agency_LinkNo bigint not null,
  LoginName varchar(20) not null,
  LoginPassword varchar(128),
  UserName varchar(50),
  AuthorizationLevel integer default 0 not null,
  LockedDate timestamp,
  PswdLastMod timestamp,
  QMPEnabled char(1),
  QMPDefAgentProfile_LinkNo bigint,
  QMPGroupSecurity_LinkNo bigint,
  CountryCode varchar(5),
  AreaCode varchar(5),
  Title varchar(30),
  AgentEmail varchar(128),
  UserProfEmail varchar(128),
  SMTPHostAddr varchar(128),
  SMTPPort varchar(8),
  SMTPLoginType char(1),
  SMTP_Username_Encrypt varchar(256),
  SMTP_Password_Encrypt varchar(256),
  DefSMTPMode integer,
  SMTPSecConn integer,
  DefEmailClient varchar(4),
  HandOffSetting blob sub_type binary,
  CurrentPasswordHash varchar(256),
  OldPasswordHash1 varchar(256),
  OldPasswordHash2 varchar(256),
  OldPasswordHash3 varchar(256),
  OldPasswordHash4 varchar(256),
  LastPswdHash1 varchar(256),
  LastPswdHash2 varchar(256),
  LastPswdHash3 varchar(256),
  LastPswdHash4 varchar(256),
  PCC varchar(4),
  HostAgentId varchar(6),
  EnableSingleSignOn integer default 0,
  QMOEnabled char(1) default 'N',
  InvoicePermissions integer default 0,
  PaymentPermissions integer default 0,
  ProfilePermissions integer default 0,
  GLPermissions integer default 0,
  BankPermissions integer default 0,
  BranchPermissions integer default 0,
  constraint PK_UserProfile primary key (UserProfileNo)
);

create unique index UX_UserProfile_Login on UserProfile (Agency_LinkNo, LoginName);

create table UserSecurityItem (
  UserProfile_LinkNo bigint not null,
  FieldNo1 integer not null,
  FieldNo2 integer default 0 not null,
  FieldIntValue integer,
  Agency_LinkNo bigint not null,
  constraint PK_UserSecurityItem primary key (UserProfile_LinkNo, FieldNo1, FieldNo2)
);

create sequence GroupSecurityNo_gen;

create table GroupSecurity (
  GroupSecurityNo bigint not null,
  Name varchar(50),
  Agency_LinkNo bigint not null,
  constraint PK_GroupSecurity primary key (GroupSecurityNo)
);

create table GroupSecurityItem (
  GroupSecurity_LinkNo bigint not null,
  FieldNo1 integer not null,
  FieldNo2 integer default 0 not null,
  FieldIntValue integer,
  Agency_LinkNo bigint not null,
  constraint PK_GroupSecurityItem primary key (GroupSecurity_LinkNo, FieldNo1, FieldNo2)
);

create table UserSecurityAgents (
  UserProfile_LinkNo bigint not null,
  Profile_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  constraint PK_UserSecurityAgents primary key (UserProfile_LinkNo, Profile_LinkNo)
);

--@ firebird
-- The agency and user of the running transaction, for triggers; emptied at commit.
create global temporary table TMP_AGENCYCONNECTION (
  Agency_LinkNo bigint,
  LoginName varchar(40)
) on commit delete rows;

SET TERM ^ ;

create or alter procedure SetAgencyConnectionValues (AgencyNo bigint, LoginName varchar(40))
as
begin
  delete from TMP_AGENCYCONNECTION;
  insert into TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) values (:AgencyNo, :LoginName);
end^

create or alter procedure ClearAgencyConnectionValues
as
begin
  delete from TMP_AGENCYCONNECTION;
end^

create or alter trigger ChangeLog_BI for ChangeLog active before insert position 0
as
begin
  if (new.ChangeLogNo is null or new.ChangeLogNo <= 0) then
    new.ChangeLogNo = gen_id(ChangeLogNo_Generator, 1);
  if (new.LoginName is null) then
    new.LoginName = (select first 1 LoginName from TMP_AGENCYCONNECTION);
  if (new.Agency_LinkNo is null) then
    new.Agency_LinkNo = (select first 1 Agency_LinkNo from TMP_AGENCYCONNECTION);
end^

-- Substring of Len characters from the 0-based position StartPos.
create or alter function f_mid (Txt varchar(8000), StartPos integer, Len integer) returns varchar(8000)
as
begin
  if (Txt is null) then
    return null;
  if (StartPos < 0) then
    StartPos = 0;
  if (Len <= 0) then
    return '';
  return substring(Txt from StartPos + 1 for Len);
end^

create or alter function strlen (Txt varchar(8000)) returns integer
as
begin
  return coalesce(char_length(Txt), 0);
end^

-- A card number reduced to its digits.
create or alter function f_fixccno (Txt varchar(200)) returns varchar(200)
as
declare i integer = 1;
declare r varchar(200) = '';
declare c char(1);
begin
  if (Txt is null) then
    return null;
  while (i <= char_length(Txt)) do
  begin
    c = substring(Txt from i for 1);
    if (c between '0' and '9') then
      r = r || c;
    i = i + 1;
  end
  return r;
end^

-- Equal for equal cipher texts: sorts and groups cards without deciphering them.
create or alter function F_HashCCNo (Txt varchar(1024)) returns varchar(128)
as
begin
  if (Txt is null) then
    return null;
  return cast(hash(Txt) as varchar(128));
end^

create or alter function f_maxint (A bigint, B bigint) returns bigint
as
begin
  return maxvalue(A, B);
end^

SET TERM ; ^

--@ postgres
-- Generators advance through gen_id() alone: it reserves a block of Count
-- values under an advisory lock, so concurrent reservations never overlap,
-- and returns the block's last value (Count 0: the current value).
SET TERM ^ ;
create or replace function gen_id(seqname text, step bigint) returns bigint language plpgsql as $$
declare
  cur bigint;
  called boolean;
begin
  if step = 0 then
    execute format('select last_value, is_called from %I', lower(seqname)) into cur, called;
    return case when called then cur else cur - 1 end;
  end if;
  perform pg_advisory_lock(7411, hashtext(lower(seqname)));
  begin
    execute format('select last_value, is_called from %I', lower(seqname)) into cur, called;
    if not called then
      cur := cur - 1;
    end if;
    cur := cur + step;
    perform setval(lower(seqname)::regclass, cur, true);
  exception when others then
    perform pg_advisory_unlock(7411, hashtext(lower(seqname)));
    raise;
  end;
  perform pg_advisory_unlock(7411, hashtext(lower(seqname)));
  return cur;
end $$^

-- The agency and user of the running transaction live in transaction-local
-- settings; TMP_AGENCYCONNECTION shows them as a table, as on Firebird.
create or replace function vesko_agency_linkno() returns bigint language sql stable as $$
  select nullif(current_setting('vesko.agency_linkno', true), '')::bigint
$$^

create or replace function vesko_loginname() returns varchar language sql stable as $$
  select nullif(current_setting('vesko.loginname', true), '')
$$^

create view TMP_AGENCYCONNECTION as
  select vesko_agency_linkno() as Agency_LinkNo, cast(vesko_loginname() as varchar(40)) as LoginName
  where vesko_agency_linkno() is not null or vesko_loginname() is not null^

create or replace function tmp_agencyconnection_write() returns trigger language plpgsql as $$
begin
  if tg_op = 'INSERT' then
    perform set_config('vesko.agency_linkno', coalesce(new.agency_linkno::text, ''), true);
    perform set_config('vesko.loginname', coalesce(new.loginname, ''), true);
    return new;
  end if;
  perform set_config('vesko.agency_linkno', '', true);
  perform set_config('vesko.loginname', '', true);
  return old;
end $$^

create trigger tmp_agencyconnection_write instead of insert or delete on TMP_AGENCYCONNECTION
  for each row execute function tmp_agencyconnection_write()^

create or replace procedure SetAgencyConnectionValues(AgencyNo bigint, LoginName varchar) language plpgsql as $$
#variable_conflict use_variable
begin
  delete from TMP_AGENCYCONNECTION;
  insert into TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) values (AgencyNo, LoginName);
end $$^

create or replace procedure ClearAgencyConnectionValues() language plpgsql as $$
begin
  delete from TMP_AGENCYCONNECTION;
end $$^

create or replace function changelog_bi() returns trigger language plpgsql as $$
begin
  if new.changelogno is null or new.changelogno <= 0 then
    new.changelogno := gen_id('changelogno_generator', 1);
  end if;
  if new.loginname is null then
    new.loginname := vesko_loginname();
  end if;
  if new.agency_linkno is null then
    new.agency_linkno := vesko_agency_linkno();
  end if;
  return new;
end $$^

create trigger changelog_bi before insert on ChangeLog for each row execute function changelog_bi()^

create or replace function f_mid(txt text, startpos bigint, len bigint) returns text language sql immutable as $$
  select case when txt is null then null when len <= 0 then '' else substr(txt, greatest(startpos, 0)::integer + 1, len::integer) end
$$^

create or replace function strlen(txt text) returns integer language sql immutable as $$
  select coalesce(char_length(txt), 0)
$$^

create or replace function f_fixccno(txt text) returns text language sql immutable as $$
  select regexp_replace(txt, '[^0-9]', '', 'g')
$$^

create or replace function f_hashccno(txt text) returns text language sql immutable as $$
  select md5(txt)
$$^

create or replace function f_maxint(a bigint, b bigint) returns bigint language sql immutable as $$
  select greatest(a, b)
$$^

-- Key-encryption values from which the agencies' card keys are derived.
create table global_kek (
  KEKNo bigint not null,
  KEKVal varchar(256) not null,
  IsActive char(1) default 'N' not null,
  CreatedDate timestamp,
  constraint PK_global_kek primary key (KEKNo)
)^
SET TERM ; ^
