-- What the invoice and booking searches read of a reservation: its number,
-- its card and the card's trip title.

alter table RESCARDRESERVATION
  add ReservationNo bigint,
  add ResCard_LinkNo bigint;

create index IX_ResCardReservation_No on RESCARDRESERVATION (ReservationNo);

alter table ResCard
  add TripTitle varchar(30);
