-- The chart of accounts, its categories and journal entry lines, as far as
-- the setup tables look at them. The ledger area adds its own columns.

create table GL (
  GLNo integer not null,
  Agency_LinkNo bigint not null,
  GLName varchar(80),
  constraint PK_GL primary key (GLNo, Agency_LinkNo)
);

-- Cat_Type 1-3 are balance-sheet categories, 4-6 income-statement ones.
create table GLCategory (
  GLCategoryNo integer not null,
  Agency_LinkNo bigint not null,
  Cat_Type integer,
  MinGLNo integer,
  MaxGLNo integer,
  constraint PK_GLCategory primary key (GLCategoryNo, Agency_LinkNo)
);

create table JEDtl (
  JEDtlNo bigint not null,
  Agency_LinkNo bigint not null,
  Branch_LinkNo integer,
  constraint PK_JEDtl primary key (JEDtlNo)
);

create index IX_JEDtl_Branch on JEDtl (Agency_LinkNo, Branch_LinkNo);
