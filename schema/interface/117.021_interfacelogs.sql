-- The stored interface records and the messages their download and
-- processing wrote, as far as the purges and the download log read them;
-- the interface area adds the record's other columns.

create sequence IFTextNo_Generator;
create sequence IFMsgNo_Generator;

create table Interface_Text (
  RecNo bigint not null,
  InvoiceNo bigint,
  RecLoc varchar(6),
  IF_Type integer,
  Time_Stamp timestamp,
  GDSSeqNo varchar(20),
  Agency_LinkNo bigint not null,
  constraint PK_Interface_Text primary key (RecNo)
);

create index IX_Interface_Text_Stamp on Interface_Text (Agency_LinkNo, IF_Type, Time_Stamp);

create table Interface_Msg (
  RecNo bigint not null,
  Time_Stamp timestamp,
  Msg_Source bigint,
  Msg_Type integer,
  Msg_Category integer,
  Msg varchar(255),
  RecLoc varchar(6),
  InvoiceNo bigint,
  Interface_LinkNo bigint,
  Agency_LinkNo bigint not null,
  constraint PK_Interface_Msg primary key (RecNo)
);

create index IX_Interface_Msg_Stamp on Interface_Msg (Agency_LinkNo, Time_Stamp);
