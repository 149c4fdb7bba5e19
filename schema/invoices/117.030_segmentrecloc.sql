-- The record locator a segment was booked under.
alter table Segments add RecLoc varchar(6);
