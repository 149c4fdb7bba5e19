-- Check layouts: a layout's name, size, language and its face as a layout
-- stream; layouts of the older format keep positioned items instead, whose
-- kinds are named by CheckWriterItem (the same for every agency).

create sequence cwno_generator;

create table CheckWriterSetup (
  CWNo bigint not null,
  Agency_LinkNo bigint not null,
  CWName varchar(30),
  Suffix varchar(10),
  Prefix varchar(10),
  CheckLength double precision,
  CheckWidth double precision,
  CWLang integer,
  CWSection blob sub_type binary,
  constraint PK_CheckWriterSetup primary key (CWNo)
);

create table CheckWriterItem (
  CWItemNo integer not null,
  CWItem varchar(40),
  constraint PK_CheckWriterItem primary key (CWItemNo)
);

create table CheckWriterItemLink (
  CW_LinkNo bigint not null,
  CWItem_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  CWLeft double precision,
  CWTop double precision,
  CWWidth double precision,
  CWHeight double precision
);

create index IX_CheckWriterItemLink_CW on CheckWriterItemLink (CW_LinkNo);
