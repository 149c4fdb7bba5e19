-- Payments as far as the setup tables look at them: branch, bank, kind and
-- amount in cents, and when the bank cleared it. The payment area adds the
-- rest.

alter table PAYMENT
  add Branch_LinkNo integer,
  add Bank_LinkNo integer,
  add PayType_LinkNo integer,
  add PayMethod_LinkNo integer,
  add Amount bigint,
  add DateCleared timestamp;

create index IX_Payment_Bank on PAYMENT (Agency_LinkNo, Bank_LinkNo);
create index IX_Payment_Branch on PAYMENT (Agency_LinkNo, Branch_LinkNo);
