-- The primary communication of one type of a profile, selected like a
-- table: the profile's own primary rows, or when it has none those of its
-- primary travelers. A profile with two primaries of one type (or two
-- primary travelers with one each) gives two rows, which a one-row
-- sub-select reports as an error.

--@ firebird
SET TERM ^ ;

create or alter procedure ProfilePassengerComm (ProfileNo bigint, CommType integer)
returns (CommValue varchar(200), Agency_LinkNo bigint)
as
declare variable Found integer = 0;
begin
  for select c.CommValue, c.Agency_LinkNo from Communication c
      where c.Profile_LinkNo = :ProfileNo and c.CommType_LinkNo = :CommType and c.IsPrimary = 'Y'
      into :CommValue, :Agency_LinkNo do
  begin
    Found = 1;
    suspend;
  end
  if (Found = 0) then
    for select c.CommValue, c.Agency_LinkNo from ProfilePassenger pp
        join Communication c on c.Passenger_LinkNo = pp.Passenger_LinkNo
        where pp.Profile_LinkNo = :ProfileNo and pp.IsPrimary = 'Y' and c.CommType_LinkNo = :CommType
          and c.IsPrimary = 'Y'
        into :CommValue, :Agency_LinkNo do
      suspend;
end^

SET TERM ; ^

--@ postgres
SET TERM ^ ;

create or replace function ProfilePassengerComm(ProfileNo bigint, CommType integer)
returns table (CommValue varchar, Agency_LinkNo bigint)
language sql stable as $$
  select c.CommValue, c.Agency_LinkNo from Communication c
    where c.Profile_LinkNo = $1 and c.CommType_LinkNo = $2 and c.IsPrimary = 'Y'
  union all
  select c.CommValue, c.Agency_LinkNo from ProfilePassenger pp
    join Communication c on c.Passenger_LinkNo = pp.Passenger_LinkNo
    where pp.Profile_LinkNo = $1 and pp.IsPrimary = 'Y' and c.CommType_LinkNo = $2 and c.IsPrimary = 'Y'
      and not exists (select 1 from Communication o
                      where o.Profile_LinkNo = $1 and o.CommType_LinkNo = $2 and o.IsPrimary = 'Y')
$$^

SET TERM ; ^
