-- Invoices as far as the setup tables look at them: which branch, ARC
-- branch and home/host code an invoice or booking uses; travel categories.
-- The invoice area adds its own columns.

create table Invoice (
  InvoiceNo bigint not null,
  Agency_LinkNo bigint not null,
  Branch_LinkNo integer,
  ARC_LinkNo integer,
  HomeHost_LinkNo bigint,
  constraint PK_Invoice primary key (InvoiceNo)
);

create index IX_Invoice_Branch on Invoice (Agency_LinkNo, Branch_LinkNo);

alter table BOOKING
  add HomeHost_LinkNo bigint;

create table TravelCategory (
  TravelCategoryNo integer not null,
  constraint PK_TravelCategory primary key (TravelCategoryNo)
);
