-- The payee's address as the payment was made.

alter table PAYMENT
  add PayeeAddr varchar(512);
