-- Files attached to profiles, invoices, payments and reservation cards: the
-- stored file (its bytes, or a one-entry zip archive of them) and the link
-- rows that say which record owns it.

create sequence AttachNo_gen;

create table Attachment (
  AttachNo bigint not null,
  AttachType integer,
  Filename varchar(128),
  DirectoryName varchar(255),
  ComputerName varchar(20),
  OriginalSize integer,
  CompressedSize integer,
  FileDateTime timestamp,
  ModifiedDateTime timestamp,
  ModifiedBy varchar(20),
  Data blob sub_type binary,
  IsCompressed varchar(1),
  Description varchar(255),
  AppType_Owner integer,
  Agency_LinkNo bigint not null,
  constraint PK_Attachment primary key (AttachNo)
);

create table AttachmentProfile (
  Attachment_LinkNo bigint not null,
  Profile_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  constraint PK_AttachmentProfile primary key (Attachment_LinkNo, Profile_LinkNo)
);

create index IX_AttachmentProfile_Profile on AttachmentProfile (Profile_LinkNo);

create table AttachmentResCard (
  Attachment_LinkNo bigint not null,
  Rescard_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  constraint PK_AttachmentResCard primary key (Attachment_LinkNo, Rescard_LinkNo)
);

create index IX_AttachmentResCard_ResCard on AttachmentResCard (Rescard_LinkNo);

-- The invoice and payment link tables name their attachment too.
alter table AttachmentInvoice add Attachment_LinkNo bigint;

create index IX_AttachmentInvoice_Attach on AttachmentInvoice (Attachment_LinkNo);

alter table AttachmentPayment add Attachment_LinkNo bigint;

create index IX_AttachmentPayment_Attach on AttachmentPayment (Attachment_LinkNo);
