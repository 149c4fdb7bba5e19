-- The balance functions only read the journal and the running balances, so
-- the reports summing them (trial balance, balance sheet, account history)
-- may be split over PostgreSQL's parallel workers like a plain statement; a
-- function not marked so keeps every statement calling it in one process.

--@ postgres
alter function BalanceSheetAsOf1(date, varchar, integer, integer, varchar, bigint, bigint) parallel safe;
alter function BalanceSheetAsOf2(varchar, integer, integer, bigint) parallel safe;
