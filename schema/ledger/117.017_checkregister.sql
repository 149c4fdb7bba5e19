-- The starting balance of a bank account's register: the sum of the
-- account's listed payments (those whose pay type and pay method have a
-- register category) before a date, over all of them ('A'), the cleared ones
-- ('Y', by clearing date) or the uncleared ones ('N'). One row; its second
-- column is the balance in cents. The agency is the last argument.

--@ firebird
SET TERM ^ ;

create or alter procedure CHECKREGISTER2 (InputDate timestamp, InBankNo integer, ClearMode char(1), AgencyNo bigint)
returns (BankNo integer, Balance bigint)
as
begin
  BankNo = InBankNo;
  select coalesce(sum(y.amount), 0) from payment y
      join bankrecreportcode b on b.paytype_linkno = y.paytype_linkno and b.paymethod_linkno = y.paymethod_linkno
    where y.agency_linkno = :AgencyNo and y.bank_linkno = :InBankNo
      and ((:ClearMode = 'Y' and y.datecleared is not null and y.datecleared < :InputDate
            and (y.voided is null or y.voided = 'N'))
        or (:ClearMode = 'N' and y.datecleared is null and y.paymentdate < :InputDate
            and (y.voided is null or y.voided = 'N'))
        or (:ClearMode is distinct from 'Y' and :ClearMode is distinct from 'N' and y.paymentdate < :InputDate))
    into :Balance;
  suspend;
end^

SET TERM ; ^

--@ postgres
SET TERM ^ ;

create or replace function CHECKREGISTER2(InputDate timestamp, InBankNo integer, ClearMode varchar, AgencyNo bigint)
returns table (BankNo integer, Balance bigint)
language sql stable as $$
  select $2, cast(coalesce(sum(y.amount), 0) as bigint) from payment y
      join bankrecreportcode b on b.paytype_linkno = y.paytype_linkno and b.paymethod_linkno = y.paymethod_linkno
    where y.agency_linkno = $4 and y.bank_linkno = $2
      and (($3 = 'Y' and y.datecleared is not null and y.datecleared < $1 and (y.voided is null or y.voided = 'N'))
        or ($3 = 'N' and y.datecleared is null and y.paymentdate < $1 and (y.voided is null or y.voided = 'N'))
        or ($3 is distinct from 'Y' and $3 is distinct from 'N' and y.paymentdate < $1))
$$^

SET TERM ; ^
