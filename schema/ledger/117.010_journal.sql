-- Journal entries with their lines, the running balances posting adds to,
-- and the rules the database itself keeps: the line amount in the account's
-- normal sign, lines deleted with their entry, a balance row for every
-- account and G/L branch, one end of period and one year end per agency and
-- date, and no ordinary entry written on or before the latest year end
-- (unless the transaction is a purge and says so).

alter table GLCategory
  add Name varchar(40),
  add PostRule integer;

create sequence JENo_Generator;
create sequence JEDtlNo_Generator;

create table JE (
  JERecordNo bigint not null,
  Agency_LinkNo bigint not null,
  JEType_LinkNo integer,
  Code varchar(10),
  CreationDate date,
  PostDate date,
  Remarks varchar(512),
  PostedByBranch char(1),
  JEGroup varchar(128),
  AltJEType integer,
  constraint PK_JE primary key (JERecordNo)
);

create index IX_JE_Date on JE (Agency_LinkNo, CreationDate);
create index IX_JE_Pending on JE (Agency_LinkNo, PostDate, JEType_LinkNo);
create index IX_JE_Type on JE (Agency_LinkNo, JEType_LinkNo, CreationDate);

-- The line's key as the program names it; the earlier key column follows it.
alter table JEDtl
  add JEDetailNo bigint,
  add JERecord_LinkNo bigint,
  add IndexNo integer,
  add Amount bigint,
  add CreditAmount bigint,
  add DebitAmount bigint,
  add Remarks varchar(80),
  add FC_LinkNo integer,
  add Cleared char(1),
  add JEDtlGroup varchar(128);

alter table JEDtl
  add constraint FK_JEDtl_JE foreign key (JERecord_LinkNo) references JE (JERecordNo) on delete cascade;

create index IX_JEDtl_JE on JEDtl (JERecord_LinkNo);
create unique index UX_JEDtl_JEDetailNo on JEDtl (JEDetailNo);

create table gldetail (
  Agency_LinkNo bigint not null,
  gl_linkno integer not null,
  glbranch_linkno integer,
  balance bigint default 0 not null
);

create index IX_gldetail on gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno);

--@ firebird
-- One end of period and one year end per agency and date; other types are
-- left out by a null key.
create unique index JETYPEUNIQUE on JE computed by (
  case when JEType_LinkNo in (2, 3)
    then cast(Agency_LinkNo as varchar(20)) || '/' || cast(JEType_LinkNo as varchar(2)) || '/' || cast(CreationDate as varchar(12))
  end);

create exception E_JE_YEAREND 'Entries dated on or before the last Year-End cannot be changed.';

SET TERM ^ ;

create or alter trigger JEDTL_AMOUNT for JEDtl active before insert or update position 0
as
declare variable PostRule integer;
begin
  if (inserting and new.JEDtlNo is null) then
    new.JEDtlNo = new.JEDetailNo;
  if (inserting and new.JEDetailNo is null) then
    new.JEDetailNo = new.JEDtlNo;
  PostRule = (select first 1 PostRule from GLCategory
              where Agency_LinkNo = new.Agency_LinkNo and new.GL_LinkNo between MinGLNo and MaxGLNo);
  new.Amount = coalesce(new.DebitAmount, 0) - coalesce(new.CreditAmount, 0);
  if (PostRule = -1) then
    new.Amount = -new.Amount;
end^

create or alter trigger GL_GLDETAIL for GL active after insert position 0
as
begin
  insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance)
    values (new.Agency_LinkNo, new.GLNo, null, 0);
  insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance)
    select new.Agency_LinkNo, new.GLNo, b.GLBranchNo, 0 from GLBranch b where b.Agency_LinkNo = new.Agency_LinkNo;
end^

create or alter trigger GLBRANCH_GLDETAIL for GLBranch active after insert position 0
as
begin
  insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance)
    select new.Agency_LinkNo, g.GLNo, new.GLBranchNo, 0 from GL g where g.Agency_LinkNo = new.Agency_LinkNo;
end^

create or alter trigger INSERTJE_CHECKYEAREND for JE active before insert position 0
as
begin
  if (new.JEType_LinkNo = 1 and coalesce(rdb$get_context('USER_TRANSACTION', 'VESKO_PURGE'), '') <> '1'
      and exists (select 1 from JE y where y.Agency_LinkNo = new.Agency_LinkNo and y.JEType_LinkNo = 3
                  and y.CreationDate >= new.CreationDate)) then
    exception E_JE_YEAREND;
end^

create or alter trigger UPDATEJE_CHECKCREATEDATECHANGE for JE active before update position 0
as
begin
  if (new.CreationDate is distinct from old.CreationDate
      and coalesce(rdb$get_context('USER_TRANSACTION', 'VESKO_PURGE'), '') <> '1'
      and exists (select 1 from JE y where y.Agency_LinkNo = new.Agency_LinkNo and y.JEType_LinkNo = 3
                  and y.JERecordNo <> new.JERecordNo
                  and (y.CreationDate >= new.CreationDate or y.CreationDate >= old.CreationDate))) then
    exception E_JE_YEAREND;
end^

create or alter trigger DELETEJE_CHECKYEAREND for JE active before delete position 0
as
begin
  if (old.JEType_LinkNo = 1 and coalesce(rdb$get_context('USER_TRANSACTION', 'VESKO_PURGE'), '') <> '1'
      and exists (select 1 from JE y where y.Agency_LinkNo = old.Agency_LinkNo and y.JEType_LinkNo = 3
                  and y.CreationDate >= old.CreationDate)) then
    exception E_JE_YEAREND;
end^

SET TERM ; ^

--@ postgres
create unique index JETYPEUNIQUE on JE (Agency_LinkNo, JEType_LinkNo, CreationDate) where JEType_LinkNo in (2, 3);

SET TERM ^ ;

create or replace function jedtl_amount() returns trigger language plpgsql as $$
declare
  rule integer;
begin
  if tg_op = 'INSERT' and new.jedtlno is null then
    new.jedtlno := new.jedetailno;
  end if;
  if tg_op = 'INSERT' and new.jedetailno is null then
    new.jedetailno := new.jedtlno;
  end if;
  select c.postrule into rule from glcategory c
    where c.agency_linkno = new.agency_linkno and new.gl_linkno between c.minglno and c.maxglno limit 1;
  new.amount := coalesce(new.debitamount, 0) - coalesce(new.creditamount, 0);
  if rule = -1 then
    new.amount := -new.amount;
  end if;
  return new;
end $$^

create trigger jedtl_amount before insert or update on JEDtl for each row execute function jedtl_amount()^

create or replace function gl_gldetail() returns trigger language plpgsql as $$
begin
  insert into gldetail (agency_linkno, gl_linkno, glbranch_linkno, balance)
    values (new.agency_linkno, new.glno, null, 0);
  insert into gldetail (agency_linkno, gl_linkno, glbranch_linkno, balance)
    select new.agency_linkno, new.glno, b.glbranchno, 0 from glbranch b where b.agency_linkno = new.agency_linkno;
  return null;
end $$^

create trigger gl_gldetail after insert on GL for each row execute function gl_gldetail()^

create or replace function glbranch_gldetail() returns trigger language plpgsql as $$
begin
  insert into gldetail (agency_linkno, gl_linkno, glbranch_linkno, balance)
    select new.agency_linkno, g.glno, new.glbranchno, 0 from gl g where g.agency_linkno = new.agency_linkno;
  return null;
end $$^

create trigger glbranch_gldetail after insert on GLBranch for each row execute function glbranch_gldetail()^

create or replace function je_purging() returns boolean language sql stable as $$
  select coalesce(current_setting('vesko.purge', true), '') = '1'
$$^

create or replace function je_checkyearend() returns trigger language plpgsql as $$
begin
  if je_purging() then
    return case when tg_op = 'DELETE' then old else new end;
  end if;
  if tg_op = 'INSERT' then
    if new.jetype_linkno = 1 and exists (select 1 from je y where y.agency_linkno = new.agency_linkno
        and y.jetype_linkno = 3 and y.creationdate >= new.creationdate) then
      raise exception 'Entries dated on or before the last Year-End cannot be changed.';
    end if;
    return new;
  elsif tg_op = 'UPDATE' then
    if new.creationdate is distinct from old.creationdate and exists (select 1 from je y
        where y.agency_linkno = new.agency_linkno and y.jetype_linkno = 3 and y.jerecordno <> new.jerecordno
        and (y.creationdate >= new.creationdate or y.creationdate >= old.creationdate)) then
      raise exception 'Entries dated on or before the last Year-End cannot be changed.';
    end if;
    return new;
  end if;
  if old.jetype_linkno = 1 and exists (select 1 from je y where y.agency_linkno = old.agency_linkno
      and y.jetype_linkno = 3 and y.creationdate >= old.creationdate) then
    raise exception 'Entries dated on or before the last Year-End cannot be changed.';
  end if;
  return old;
end $$^

create trigger INSERTJE_CHECKYEAREND before insert on JE for each row execute function je_checkyearend()^
create trigger UPDATEJE_CHECKCREATEDATECHANGE before update on JE for each row execute function je_checkyearend()^
create trigger DELETEJE_CHECKYEAREND before delete on JE for each row execute function je_checkyearend()^

SET TERM ; ^
