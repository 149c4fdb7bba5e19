-- The payment kinds that bank reconciliation reports on, as far as the
-- bank balance reads them. The reconciliation area adds the rest.

create table BankRecReportCode (
  BankRecReportCodeNo integer not null,
  PayType_LinkNo integer,
  PayMethod_LinkNo integer,
  constraint PK_BankRecReportCode primary key (BankRecReportCodeNo)
);
