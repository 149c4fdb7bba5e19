-- Card processors: which gateway charges cards for a bank account of a
-- branch (-1 = every branch), with the merchant profile and the gateway's
-- credentials, kept only enciphered; per card type the processor's rate and
-- transaction fee. A card row belongs to its processor's bank, gateway and
-- branch.

create table CCProcessorTypes (
  ProcessorTypeNo integer not null,
  ProcessorTypeName varchar(25),
  constraint PK_CCProcessorTypes primary key (ProcessorTypeNo)
);

create table CCProcessors (
  Bank_LinkNo integer not null,
  CCProcessorType_LinkNo integer not null,
  Branch_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  Profile_LinkNo bigint,
  VeskoReference integer,
  Timeout integer,
  UserName_Encrypt blob sub_type binary,
  Password_Encrypt blob sub_type binary,
  constraint PK_CCProcessors primary key (Bank_LinkNo, CCProcessorType_LinkNo, Branch_LinkNo, Agency_LinkNo)
);

create table CCProcessorCards (
  Bank_LinkNo integer not null,
  CCProcessorType_LinkNo integer not null,
  Branch_LinkNo integer not null,
  CCType_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  Rate double precision,
  TranFee double precision,
  constraint PK_CCProcessorCards primary key (Bank_LinkNo, CCProcessorType_LinkNo, Branch_LinkNo, CCType_LinkNo, Agency_LinkNo)
);

-- The card types' names as the card rows show them.
alter table CCTYPES
  add Name varchar(40);
