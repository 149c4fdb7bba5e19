-- Once-only calls of the application servers. A save sent with a once-only
-- key writes the key here in its own transaction, and its answer next to it
-- right after, so a repeat of the save on any server of the database, or
-- after a restart, gets the first answer and saves nothing. A key without an
-- answer is work that was done whose answer was lost. Old rows are purged.

create table OnceCall (
  OnceKey varchar(40) not null,
  Method varchar(120),
  Agency_LinkNo bigint,
  LoginName varchar(40),
  Created timestamp not null,
  Outcome blob sub_type text,
  constraint PK_OnceCall primary key (OnceKey)
);

create index OnceCall_Created on OnceCall (Created);
