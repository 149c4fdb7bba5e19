-- Activities: reminders and to-dos assigned to a user, with their due time
-- (ActDateTime) and an optional invoice link (ActivityInvoice). The program
-- deletes only the Activity row; its other rows go with it.

create sequence ACTIVITYNO_GEN;
create sequence ACTDATETIMENO_GEN;

create table Activity (
  ActivityNo bigint not null,
  Profile_LinkNo bigint,
  ResCard_LinkNo bigint,
  ActType_LinkNo integer,
  CreateDate timestamp,
  UserName varchar(20),
  Status integer,
  Subject varchar(50),
  Priority integer,
  Private varchar(1),
  SubCategory varchar(25),
  Duration integer,
  IsToDo varchar(1),
  Remarks blob sub_type text,
  MailerID varchar(30),
  CreateUser varchar(20),
  LinkDetails varchar(200),
  ICalUID varchar(255),
  Agency_LinkNo bigint not null,
  constraint PK_Activity primary key (ActivityNo)
);

create index IX_Activity_User on Activity (Agency_LinkNo, UserName);
create index IX_Activity_Profile on Activity (Profile_LinkNo);

create table ActDateTime (
  ActDateTimeNo bigint not null,
  Activity_LinkNo bigint not null,
  ActDateTime timestamp,
  CompleteAgent varchar(15),
  CompletionDate timestamp,
  AlarmDateTime timestamp,
  AlarmMinOffset integer,
  Agency_LinkNo bigint not null,
  constraint PK_ActDateTime primary key (ActDateTimeNo),
  constraint FK_ActDateTime_Activity foreign key (Activity_LinkNo) references Activity (ActivityNo) on delete cascade
);

create index IX_ActDateTime_Due on ActDateTime (Agency_LinkNo, ActDateTime);

create table ActivityInvoice (
  Activity_LinkNo bigint not null,
  Invoice_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  constraint PK_ActivityInvoice primary key (Activity_LinkNo, Invoice_LinkNo),
  constraint FK_ActivityInvoice_Activity foreign key (Activity_LinkNo) references Activity (ActivityNo) on delete cascade
);

create index IX_ActivityInvoice_Invoice on ActivityInvoice (Invoice_LinkNo);

--@ firebird
-- The searches compare subjects upper-cased.
alter table Activity add SubjectUpper computed by (upper(Subject));

--@ postgres
alter table Activity add SubjectUpper varchar(50) generated always as (upper(Subject)) stored;
