-- Account balances as of a day over all G/L branches, for the reports that
-- ask for no branch: the rows of BalanceSheetAsOf1 without the branch
-- column, its journal passes summed per account only. Sorting the journal
-- lines by account and branch was a fifth of the trial balance's time.

--@ firebird
SET TERM ^ ;

create or alter procedure AccountTotalsAsOf (AsOfDate date, PseudoPost char(1), MinGLNo integer, MaxGLNo integer,
  AgencyNo bigint)
returns (GLNo integer, Balance bigint, JDAmountSum bigint)
as
begin
  JDAmountSum = 0;
  for select d.gl_linkno, d.balance from gldetail d
      where d.agency_linkno = :AgencyNo and d.gl_linkno between :MinGLNo and :MaxGLNo
      into :GLNo, :Balance do
    suspend;
  Balance = 0;
  for select jd.gl_linkno, sum(jd.amount)
      from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
      where j.agency_linkno = :AgencyNo and j.creationdate > :AsOfDate and j.postdate is not null
        and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between :MinGLNo and :MaxGLNo
      group by 1
      into :GLNo, :JDAmountSum do
    suspend;
  if (PseudoPost = 'Y') then
    for select jd.gl_linkno, sum(-jd.amount)
        from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
        where j.agency_linkno = :AgencyNo and j.creationdate <= :AsOfDate and j.postdate is null
          and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between :MinGLNo and :MaxGLNo
        group by 1
        into :GLNo, :JDAmountSum do
      suspend;
end^

SET TERM ; ^

--@ postgres
SET TERM ^ ;

create or replace function AccountTotalsAsOf(AsOfDate date, PseudoPost varchar, MinGLNo integer, MaxGLNo integer,
  AgencyNo bigint)
returns table (GLNo integer, Balance bigint, JDAmountSum bigint)
language sql stable parallel safe as $$
  select d.gl_linkno, d.balance, cast(0 as bigint) from gldetail d
    where d.agency_linkno = $5 and d.gl_linkno between $3 and $4
  union all
  select jd.gl_linkno, cast(0 as bigint), cast(sum(jd.amount) as bigint)
    from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
    where j.agency_linkno = $5 and j.creationdate > $1 and j.postdate is not null
      and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between $3 and $4
    group by 1
  union all
  select jd.gl_linkno, cast(0 as bigint), cast(sum(-jd.amount) as bigint)
    from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
    where $2 = 'Y' and j.agency_linkno = $5 and j.creationdate <= $1 and j.postdate is null
      and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between $3 and $4
    group by 1
$$^

SET TERM ; ^
