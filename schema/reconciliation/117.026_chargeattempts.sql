-- The last charge sent for a card-merchant payment. The row is committed
-- before the gateway is called and gets its outcome ('A' approved, 'D'
-- declined) in the transaction that records the result, so a row without an
-- outcome is a charge that may have gone through and must not be re-sent
-- without the user's word. Amount in cents.

-- The address a processor type's value-pair gateway is reached at, where
-- the processor's own setup names it (TicketMaster, Caledon).
alter table CCProcessorTypes
  add ProcessorTypeURL varchar(128);

create table CCChargeAttempt (
  Payment_LinkNo bigint not null,
  Agency_LinkNo bigint not null,
  AttemptNo integer not null,
  Started timestamp,
  Finished timestamp,
  Outcome char(1),
  Amount bigint,
  constraint PK_CCChargeAttempt primary key (Payment_LinkNo, Agency_LinkNo)
);
