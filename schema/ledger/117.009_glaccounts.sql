-- The chart of accounts as the G/L list edits it: type, category, active
-- flag, range and balance of each account; the account types and
-- categories it shows by name; the account a journal-entry line posts to.

alter table GL
  add GLType_LinkCode char(1),
  add GLActive char(1),
  add Category_LinkNo integer,
  add FromAcct integer,
  add ToAcct integer,
  add ExpType char(1),
  add Balance bigint default 0;

create table GLType (
  GLTypeCode char(1) not null,
  GLType varchar(20),
  constraint PK_GLType primary key (GLTypeCode)
);

create table FinModCategory (
  CategoryNo integer not null,
  Name varchar(40),
  constraint PK_FinModCategory primary key (CategoryNo)
);

alter table JEDtl
  add GL_LinkNo integer;

create index IX_JEDtl_GL on JEDtl (Agency_LinkNo, GL_LinkNo);
