-- The name a profile's checks are written to, shown beside its payments in
-- the bank reconciliation.

alter table Profile
  add PayeeName varchar(150);
