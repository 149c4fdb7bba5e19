-- The primary communication of a profile only reads tables, so a statement
-- listing it beside large sums (the balance reports) may still be split
-- over PostgreSQL's parallel workers; a function not marked so keeps every
-- statement calling it in one process.

--@ postgres
alter function ProfilePassengerComm(bigint, integer) parallel safe;
