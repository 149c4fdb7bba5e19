-- Bank reconciliation: each pair of pay type and pay method gets a code
-- number that sorts the payments and says whether they are deposits (1, 2,
-- 6) or withdrawals (3, 4, 5, 7), and the code text shown beside them.

alter table BankRecReportCode
  add CodeNo integer,
  add PaymentCode varchar(30);

create index IX_BankRecReportCode_Pair on BankRecReportCode (PayType_LinkNo, PayMethod_LinkNo);
