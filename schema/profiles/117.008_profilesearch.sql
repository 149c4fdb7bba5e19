-- What the invoice and payment searches read of a profile: its name, type
-- and primary agent, and its marketing groups.

alter table Profile
  add Name varchar(150),
  add ProfileType_LinkCode char(1),
  add PrimaryAgent_LinkNo bigint;

create table Marketing (
  MarketingNo bigint not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint,
  MarketingType_LinkNo integer,
  MarketingValue varchar(80),
  constraint PK_Marketing primary key (MarketingNo)
);

create index IX_Marketing_Value on Marketing (MarketingType_LinkNo, MarketingValue);
