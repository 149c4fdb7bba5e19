-- The agency's manual ticket stock: a ticket inside a range was written by
-- hand, one outside every range was issued automatically.

create sequence TicketNumbersNo_Gen;

create table TicketNumbers (
  TicketNumbersNo bigint not null,
  Agency_LinkNo bigint not null,
  StartingTicketNo varchar(10) not null,
  EndingTicketNo varchar(10) not null,
  constraint PK_TicketNumbers primary key (TicketNumbersNo)
);

create index IX_TicketNumbers_Range on TicketNumbers (Agency_LinkNo, StartingTicketNo, EndingTicketNo);
