-- When a profile or a traveler last came from Parlo Profiles: kept by the
-- newer profile module on the PostgreSQL database only.

--@ postgres
alter table Profile add YPModDateTime timestamp;
alter table Passenger add YPModDateTime timestamp;
