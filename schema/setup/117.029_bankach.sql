-- What a bank wants in the headers of an ACH file sent from the account:
-- the originator's company name, identification and entry description, and
-- whether the file starts with a descriptor line (only some banks ask for
-- one). Existing accounts keep their rows; the new columns start empty.

alter table Bank
  add ACHCompanyName varchar(16),
  add ACHCompanyID varchar(10),
  add ACHEntryDesc varchar(10),
  add ACHDescriptorLine char(1) default 'N';
