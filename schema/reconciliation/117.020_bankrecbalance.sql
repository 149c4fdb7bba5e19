-- The starting balance of a bank reconciliation: the sum, in cents, of the
-- account's payments cleared before a date whose pay type and method have a
-- deposit or withdrawal code (1 to 7). Withdrawals are stored negative. One
-- row. The agency is the last argument, as bank numbers repeat per agency.

--@ firebird
SET TERM ^ ;

create or alter procedure BANKREC (ClearedDate timestamp, BankNo integer, AgencyNo bigint)
returns (StartingBalance bigint)
as
begin
  select coalesce(sum(y.amount), 0) from payment y
      join bankrecreportcode c on c.paytype_linkno = y.paytype_linkno and c.paymethod_linkno = y.paymethod_linkno
    where y.agency_linkno = :AgencyNo and y.bank_linkno = :BankNo
      and y.datecleared < :ClearedDate and c.codeno between 1 and 7
    into :StartingBalance;
  suspend;
end^

SET TERM ; ^

--@ postgres
SET TERM ^ ;

create or replace function BANKREC(ClearedDate timestamp, BankNo integer, AgencyNo bigint)
returns table (StartingBalance bigint)
language sql stable as $$
  select cast(coalesce(sum(y.amount), 0) as bigint) from payment y
      join bankrecreportcode c on c.paytype_linkno = y.paytype_linkno and c.paymethod_linkno = y.paymethod_linkno
    where y.agency_linkno = $3 and y.bank_linkno = $2
      and y.datecleared < $1 and c.codeno between 1 and 7
$$^

SET TERM ; ^
