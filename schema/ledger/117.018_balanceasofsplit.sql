-- BalanceSheetAsOf1 reads the posted lines after the day and the pending
-- lines up to it in separate passes, so each pass can use the journal's
-- date index instead of reading every entry of the agency. The rows summed
-- per account are the same as before.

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
  for select jd.gl_linkno, case when j.postedbybranch = 'Y' then jd.branch_linkno end, sum(jd.amount)
      from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
      where j.agency_linkno = :AgencyNo and j.creationdate > :AsOfDate and j.postdate is not null
        and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between :MinGLNo and :MaxGLNo
        and (:UseGroup is distinct from 'Y' or exists (select 1 from glacctgroups g where g.GL_LinkNo = jd.gl_linkno
             and g.Groups_LinkNo = :GroupNo and g.Agency_LinkNo = :AgencyNo))
      group by 1, 2
      into :GLNo, :GLBranchNo, :JDAmountSum do
    suspend;
  if (PseudoPost = 'Y') then
    for select jd.gl_linkno, case when j.postedbybranch = 'Y' then jd.branch_linkno end, sum(-jd.amount)
        from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
        where j.agency_linkno = :AgencyNo and j.creationdate <= :AsOfDate and j.postdate is null
          and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between :MinGLNo and :MaxGLNo
          and (:UseGroup is distinct from 'Y' or exists (select 1 from glacctgroups g where g.GL_LinkNo = jd.gl_linkno
               and g.Groups_LinkNo = :GroupNo and g.Agency_LinkNo = :AgencyNo))
        group by 1, 2
        into :GLNo, :GLBranchNo, :JDAmountSum do
      suspend;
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
         cast(sum(jd.amount) as bigint)
    from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
    where j.agency_linkno = $7 and j.creationdate > $1 and j.postdate is not null
      and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between $3 and $4
      and ($5 is distinct from 'Y' or exists (select 1 from glacctgroups g where g.gl_linkno = jd.gl_linkno
           and g.groups_linkno = $6 and g.agency_linkno = $7))
    group by 1, 2
  union all
  select jd.gl_linkno, case when j.postedbybranch = 'Y' then jd.branch_linkno end, cast(0 as bigint),
         cast(sum(-jd.amount) as bigint)
    from je j join jedtl jd on jd.jerecord_linkno = j.jerecordno
    where $2 = 'Y' and j.agency_linkno = $7 and j.creationdate <= $1 and j.postdate is null
      and j.jetype_linkno in (1, 2, 3) and jd.gl_linkno between $3 and $4
      and ($5 is distinct from 'Y' or exists (select 1 from glacctgroups g where g.gl_linkno = jd.gl_linkno
           and g.groups_linkno = $6 and g.agency_linkno = $7))
    group by 1, 2
$$^

SET TERM ; ^
