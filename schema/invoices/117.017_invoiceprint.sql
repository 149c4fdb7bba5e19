-- The numbers of the service document and the tax invoice an invoice was
-- printed as, shown on printed invoices.

alter table Invoice
  add ServicioNo integer,
  add FacturaNo integer;
