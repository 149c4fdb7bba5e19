-- What the connection modules read besides the core: the pointer to the
-- database's own synchronisation GUID, the card-number prefixes whose card
-- types the administrator's login revises, and the role every database user
-- of the program is granted.

create sequence SYNCDBGUIDNO_PTR;

create table CCNO_LOOKUP (
  CCNO integer not null,
  CCTYPE_LINKNO integer,
  constraint PK_CCNO_LOOKUP primary key (CCNO)
);

--@ firebird
create role VESKO_USER;
