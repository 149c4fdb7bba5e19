-- The agency and user a connection works for move from a temporary table to
-- context variables of the attachment: a connection sets them once for as
-- long as it works for the same agency and user, instead of writing a row at
-- the start of every transaction. TMP_AGENCYCONNECTION stays as a view for
-- its readers. PostgreSQL keeps its transaction-local settings.

--@ firebird
SET TERM ^ ;

create or alter procedure SetAgencyConnectionValues (AgencyNo bigint, LoginName varchar(40))
as
begin
  rdb$set_context('USER_SESSION', 'VESKO_AGENCY_LINKNO', AgencyNo);
  rdb$set_context('USER_SESSION', 'VESKO_LOGINNAME', LoginName);
end^

create or alter procedure ClearAgencyConnectionValues
as
begin
  rdb$set_context('USER_SESSION', 'VESKO_AGENCY_LINKNO', null);
  rdb$set_context('USER_SESSION', 'VESKO_LOGINNAME', null);
end^

create or alter trigger ChangeLog_BI for ChangeLog active before insert position 0
as
begin
  if (new.ChangeLogNo is null or new.ChangeLogNo <= 0) then
    new.ChangeLogNo = gen_id(ChangeLogNo_Generator, 1);
  if (new.LoginName is null) then
    new.LoginName = rdb$get_context('USER_SESSION', 'VESKO_LOGINNAME');
  if (new.Agency_LinkNo is null) then
    new.Agency_LinkNo = cast(rdb$get_context('USER_SESSION', 'VESKO_AGENCY_LINKNO') as bigint);
end^

SET TERM ; ^

drop table TMP_AGENCYCONNECTION;

create view TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) as
  select cast(rdb$get_context('USER_SESSION', 'VESKO_AGENCY_LINKNO') as bigint),
         cast(rdb$get_context('USER_SESSION', 'VESKO_LOGINNAME') as varchar(40))
  from rdb$database
  where rdb$get_context('USER_SESSION', 'VESKO_AGENCY_LINKNO') is not null
     or rdb$get_context('USER_SESSION', 'VESKO_LOGINNAME') is not null;

SET TERM ^ ;

-- Writing the view sets or clears the values, as writing the table did.
create or alter trigger TMP_AGENCYCONNECTION_BI for TMP_AGENCYCONNECTION active before insert position 0
as
begin
  execute procedure SetAgencyConnectionValues(new.Agency_LinkNo, new.LoginName);
end^

create or alter trigger TMP_AGENCYCONNECTION_BD for TMP_AGENCYCONNECTION active before delete position 0
as
begin
  execute procedure ClearAgencyConnectionValues;
end^

SET TERM ; ^
