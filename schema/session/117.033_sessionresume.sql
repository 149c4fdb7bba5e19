-- Sessions a client may take to another application server of the database
-- when its own stops answering. The first login hands the client a random
-- key; only its SHA-256 is kept here, with who the session is. Presenting
-- the key to any server of the database resumes that session, with no new
-- password check, until it expires or the session logs out.

create table SessionResume (
  ResumeKey varchar(64) not null,
  SessionID varchar(40) not null,
  Agency_LinkNo bigint not null,
  LoginName varchar(40) not null,
  AppType integer not null,
  Expires timestamp not null,
  constraint PK_SessionResume primary key (ResumeKey)
);

create index SessionResume_Expires on SessionResume (Expires);
create index SessionResume_Session on SessionResume (SessionID);
