-- Saved settings of report dialogs and report batches: a Dialog row is one
-- named setting (LoginName null = for all users) or, with Batch_LinkNo, one
-- report of a batch; its Control rows hold the values of the dialog's
-- controls. Removing a batch or a setting removes what hangs on it.

create sequence DialogNo_Generator;
create sequence ControlNo_Gen;
create sequence BatchNo_Generator;

create table Batch (
  BatchNo bigint not null,
  Name varchar(20),
  Description varchar(80),
  AppType_LinkNo integer,
  CreateBy_LinkNo integer,
  CreateDate timestamp,
  CompletionDate timestamp,
  Status_LinkNo integer,
  Agency_LinkNo integer not null,
  constraint PK_Batch primary key (BatchNo)
);

create table Dialog (
  DialogNo bigint not null,
  Batch_LinkNo bigint,
  NestedBatch_LinkNo bigint,
  Title varchar(40),
  Description varchar(80),
  DialogId integer,
  ManagerId integer,
  PaperOrientation integer,
  PaperTray integer,
  Copies integer,
  FileFormat integer,
  PrinterDeviceName varchar(64),
  View_LinkNo bigint,
  LoginName varchar(20),
  AppType_LinkNo integer,
  FileData blob sub_type binary,
  IndexNo integer,
  IsDefault varchar(1),
  Agency_LinkNo integer not null,
  constraint PK_Dialog primary key (DialogNo),
  constraint FK_Dialog_Batch foreign key (Batch_LinkNo) references Batch (BatchNo) on delete cascade
);

create index IX_Dialog_DialogId on Dialog (Agency_LinkNo, DialogId);

create table Control (
  ControlNo bigint not null,
  ControlName varchar(40),
  Dialog_LinkNo bigint not null,
  TextValue varchar(1024),
  NumericValue double precision,
  ControlId integer,
  BlobValue blob sub_type binary,
  Agency_LinkNo integer not null,
  constraint PK_Control primary key (ControlNo),
  constraint FK_Control_Dialog foreign key (Dialog_LinkNo) references Dialog (DialogNo) on delete cascade
);
