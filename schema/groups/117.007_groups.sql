-- Groups: named sets under a group type. Most types are plain labels that
-- records carry; types 10 to 13 collect branches, G/L branches, bank
-- accounts and G/L accounts, and are used as selection criteria and to
-- limit what a user may see. Members go with their group when it is deleted.

create sequence GroupNo_gen;

create table GroupType (
  GroupTypeNo integer not null,
  Agency_LinkNo bigint not null,
  GroupType varchar(20),
  constraint PK_GroupType primary key (GroupTypeNo, Agency_LinkNo)
);

create table Groups (
  GroupNo bigint not null,
  Agency_LinkNo bigint not null,
  Groups varchar(128),
  GroupType_LinkNo integer,
  Description varchar(80),
  IsActive char(1) default 'Y',
  constraint PK_Groups primary key (GroupNo)
);

create index IX_Groups_Type on Groups (Agency_LinkNo, GroupType_LinkNo);

create table BranchGroups (
  Groups_LinkNo bigint not null,
  Branch_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  constraint PK_BranchGroups primary key (Groups_LinkNo, Branch_LinkNo),
  constraint FK_BranchGroups_Groups foreign key (Groups_LinkNo) references Groups (GroupNo) on delete cascade
);

create table GLBranchGroups (
  Groups_LinkNo bigint not null,
  GLBranch_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  constraint PK_GLBranchGroups primary key (Groups_LinkNo, GLBranch_LinkNo),
  constraint FK_GLBranchGroups_Groups foreign key (Groups_LinkNo) references Groups (GroupNo) on delete cascade
);

create table BankGroups (
  Groups_LinkNo bigint not null,
  Bank_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  constraint PK_BankGroups primary key (Groups_LinkNo, Bank_LinkNo),
  constraint FK_BankGroups_Groups foreign key (Groups_LinkNo) references Groups (GroupNo) on delete cascade
);

create table GLAcctGroups (
  Groups_LinkNo bigint not null,
  GL_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  constraint PK_GLAcctGroups primary key (Groups_LinkNo, GL_LinkNo),
  constraint FK_GLAcctGroups_Groups foreign key (Groups_LinkNo) references Groups (GroupNo) on delete cascade
);
