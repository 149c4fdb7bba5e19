-- The File ID modifier of the day's ACH files: a bank takes a second file
-- of the same origin for the same destination on one day only under another
-- letter (A-Z, then 0-9). One row per agency, file key (destination routing
-- and origin) and day, holding the last letter given out.
create table ACHFileID (
  Agency_LinkNo bigint not null,
  FileKey varchar(40) not null,
  FileDate date not null,
  LastModifier char(1) not null,
  constraint PK_ACHFileID primary key (Agency_LinkNo, FileKey, FileDate)
);
