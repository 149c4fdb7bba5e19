-- Consecutive failed logins of the user, kept beside the lock date so that
-- failures on any server of the database add up and a restart keeps them.
-- Null counts as none.

alter table UserProfile add FailedLogins integer;
