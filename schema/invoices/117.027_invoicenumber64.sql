-- Invoice numbers are 64-bit: an interface record may put a prefix in front
-- of the reservation system's number (up to 9999999999). The branch counters
-- that hand the numbers out grow with them. The report generator's text form
-- of the number is computed from the column, so it is dropped while the
-- column changes type and made again.

--@ firebird
alter table Invoice drop CalcInvoiceNumber;

alter table Invoice alter column InvoiceNumber type bigint;

alter table Invoice
  add CalcInvoiceNumber computed by (cast(InvoiceNumber as varchar(20)));

--@ postgres
alter table Invoice drop column CalcInvoiceNumber;

alter table Invoice alter column InvoiceNumber type bigint;

alter table Invoice
  add column CalcInvoiceNumber varchar(20) generated always as (cast(InvoiceNumber as varchar(20))) stored;

--@ both
alter table Branch
  alter column SalesInvoiceNextNo type bigint,
  alter column RefundInvoiceNextNo type bigint,
  alter column AdjustmentInvoiceNextNo type bigint,
  alter column VoucherInvoiceNextNo type bigint,
  alter column SpoiledInvoiceNextNo type bigint,
  alter column QMPInvoiceNextNo type bigint,
  alter column QMPRefundInvoiceNextNo type bigint,
  alter column SalesInvoiceMaxNo type bigint;
