-- Account balances for the statements, selected like tables. For an
-- account, the sum of Balance minus the sum of JDAmountSum over its rows is
-- its balance in the normal sign: the running balances, less what was posted
-- from entries dated after the as-of date (BalanceSheetAsOf1), plus with
-- PseudoPost 'Y' the pending entries (up to the as-of date for the first).
-- Only entries of types 1 to 3 count. A line counts under its G/L branch
-- where its entry was posted by branch, else under the row without branch.
-- The agency is the last argument.

--@ firebird
SET TERM ^ ;

create or alter procedure BalanceSheetAsOf1 (AsOfDate date, PseudoPost char(1), MinGLNo integer, MaxGLNo integer,
  UseGroup char(1), GroupNo bigint, AgencyNo bigint)
returns (GLNo integer, GLBranchNo integer, Balance bigint, JDAmountSum bigint)
as
begin
  JDAmountSum = 0;
  for select d.gl_linkno, d.glbranch_linkno, d.balance from gldetail d
      where d.agency_linkno = :AgencyNo and d.gl_linkno between :MinGLNo and :MaxGLNo
        and (:UseGroup is distinct from 'Y' or exists (select 1 from glacctgroups g where g.GL_LinkNo = d.gl_linkno
             and g.Groups_LinkNo = :GroupNo and g.Agency_LinkNo = :AgencyNo))
      into :GLNo, :GLBranchNo, :Balance do
    suspend;
  Balance = 0;
  for select jd.gl_linkno, case when j.postedbybranch = 'Y' then jd.branch_linkno end,
        sum(case when j.postdate is not null then jd.amount else -jd.amount end)
      from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
      where j.agency_linkno = :AgencyNo and j.jetype_linkno in (1, 2, 3)
        and jd.gl_linkno between :MinGLNo and :MaxGLNo
        and ((j.postdate is not null and j.creationdate > :AsOfDate)
             or (:PseudoPost = 'Y' and j.postdate is null and j.creationdate <= :AsOfDate))
        and (:UseGroup is distinct from 'Y' or exists (select 1 from glacctgroups g where g.GL_LinkNo = jd.gl_linkno
             and g.Groups_LinkNo = :GroupNo and g.Agency_LinkNo = :AgencyNo))
      group by 1, 2
      into :GLNo, :GLBranchNo, :JDAmountSum do
    suspend;
end^

create or alter procedure BalanceSheetAsOf2 (PseudoPost char(1), MinGLNo integer, MaxGLNo integer, AgencyNo bigint)
returns (GLNo integer, GLBranchNo integer, Balance bigint, JDAmountSum bigint)
as
begin
  JDAmountSum = 0;
  for select d.gl_linkno, d.glbranch_linkno, d.balance from gldetail d
      where d.agency_linkno = :AgencyNo and d.gl_linkno between :MinGLNo and :MaxGLNo
      into :GLNo, :GLBranchNo, :Balance do
    suspend;
  if (PseudoPost = 'Y') then
  begin
    Balance = 0;
    for select jd.gl_linkno, case when j.postedbybranch = 'Y' then jd.branch_linkno end, sum(-jd.amount)
        from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
        where j.agency_linkno = :AgencyNo and j.jetype_linkno in (1, 2, 3) and j.postdate is null
          and jd.gl_linkno between :MinGLNo and :MaxGLNo
        group by 1, 2
        into :GLNo, :GLBranchNo, :JDAmountSum do
      suspend;
  end
end^

SET TERM ; ^

--@ postgres
SET TERM ^ ;

create or replace function BalanceSheetAsOf1(AsOfDate date, PseudoPost varchar, MinGLNo integer, MaxGLNo integer,
  UseGroup varchar, GroupNo bigint, AgencyNo bigint)
returns table (GLNo integer, GLBranchNo integer, Balance bigint, JDAmountSum bigint)
language sql stable as $$
  select d.gl_linkno, d.glbranch_linkno, d.balance, cast(0 as bigint) from gldetail d
    where d.agency_linkno = $7 and d.gl_linkno between $3 and $4
      and ($5 is distinct from 'Y' or exists (select 1 from glacctgroups g where g.gl_linkno = d.gl_linkno
           and g.groups_linkno = $6 and g.agency_linkno = $7))
  union all
  select jd.gl_linkno, case when j.postedbybranch = 'Y' then jd.branch_linkno end, cast(0 as bigint),
         cast(sum(case when j.postdate is not null then jd.amount else -jd.amount end) as bigint)
    from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
    where j.agency_linkno = $7 and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between $3 and $4
      and ((j.postdate is not null and j.creationdate > $1) or ($2 = 'Y' and j.postdate is null and j.creationdate <= $1))
      and ($5 is distinct from 'Y' or exists (select 1 from glacctgroups g where g.gl_linkno = jd.gl_linkno
           and g.groups_linkno = $6 and g.agency_linkno = $7))
    group by 1, 2
$$^

create or replace function BalanceSheetAsOf2(PseudoPost varchar, MinGLNo integer, MaxGLNo integer, AgencyNo bigint)
returns table (GLNo integer, GLBranchNo integer, Balance bigint, JDAmountSum bigint)
language sql stable as $$
  select d.gl_linkno, d.glbranch_linkno, d.balance, cast(0 as bigint) from gldetail d
    where d.agency_linkno = $4 and d.gl_linkno between $2 and $3
  union all
  select jd.gl_linkno, case when j.postedbybranch = 'Y' then jd.branch_linkno end, cast(0 as bigint),
         cast(sum(-jd.amount) as bigint)
    from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
    where $1 = 'Y' and j.agency_linkno = $4 and j.jetype_linkno in (1, 2, 3) and j.postdate is null
      and jd.gl_linkno between $2 and $3
    group by 1, 2
$$^

SET TERM ; ^
