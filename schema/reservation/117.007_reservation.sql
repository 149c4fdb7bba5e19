-- Reservation cards as far as the setup tables look at them: the branch a
-- card belongs to. The reservation area adds its own columns.

create table ResCard (
  ResCardNo bigint not null,
  Agency_LinkNo bigint not null,
  Branch_LinkNo integer,
  constraint PK_ResCard primary key (ResCardNo)
);

create index IX_ResCard_Branch on ResCard (Agency_LinkNo, Branch_LinkNo);
