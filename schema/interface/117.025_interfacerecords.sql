-- The rest of the stored interface record: its text (zipped and enciphered),
-- where it came from, and how processing left it.

alter table Interface_Text
  add IndexNo integer,
  add ARCNo integer,
  add InvoiceType integer,
  add CRS integer,
  add Text_Encrypt blob sub_type binary,
  add Process_ErrorMsg varchar(80),
  add Process_TimeStamp timestamp,
  add Source_RecNo bigint,
  add AgentID varchar(10),
  add SeqNo integer;

create index IX_Interface_Text_RecLoc on Interface_Text (Agency_LinkNo, RecLoc);
create index IX_Interface_Msg_Record on Interface_Msg (Interface_LinkNo);
