-- A once-only key answers only the request it was first sent with: a
-- digest of the call's method and arguments is kept beside it, and a key
-- sent again with another request is refused instead of answered.

alter table OnceCall add RequestHash varchar(64);

-- Logins that ended (their logout): a session resumed from one of them on
-- any server ends at its next call. Purged with the expired resume keys.
create table SessionEnded (
  SessionID varchar(40) not null,
  Ended timestamp not null,
  constraint PK_SessionEnded primary key (SessionID)
);
