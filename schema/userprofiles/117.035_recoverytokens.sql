-- A forgotten password is replaced through a one-time token mailed to the
-- user's stored address: only its hash is kept, with the moment (UTC) it
-- stops being accepted. A new request replaces it; using it or any password
-- change clears it.

alter table UserProfile add RecoveryTokenHash varchar(64);
alter table UserProfile add RecoveryTokenExpires timestamp;
