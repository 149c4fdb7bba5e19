-- Profiles as far as the setup tables look at them: the branch a profile
-- belongs to. The profile area adds its own columns.

create table Profile (
  ProfileNo bigint not null,
  Agency_LinkNo bigint not null,
  Branch_LinkNo integer,
  constraint PK_Profile primary key (ProfileNo)
);

create index IX_Profile_Branch on Profile (Agency_LinkNo, Branch_LinkNo);
