-- Lines paired by hand, which the matching's first pass leaves alone.
alter table PaymentRecon add MarkedByHand varchar(1);
