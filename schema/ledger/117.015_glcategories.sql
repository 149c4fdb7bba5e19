-- Financial-model categories: revenue ('R') and expense ('E') groups the
-- accounts of the revenue and expense ranges can be assigned to, one list
-- for the whole database; and the names of the two account types.

alter table FinModCategory
  add CategoryTypeCode char(1);

insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (1, 'R', 'Air');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (2, 'R', 'Hotel');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (3, 'R', 'Car');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (4, 'R', 'Cruise');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (5, 'R', 'Tour');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (6, 'R', 'Rail');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (7, 'R', 'Insurance');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (8, 'R', 'Service Fees');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (9, 'R', 'Other Revenue');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (20, 'E', 'Salaries And Wages');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (21, 'E', 'Payroll Taxes And Benefits');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (22, 'E', 'Rent And Occupancy');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (23, 'E', 'Communications');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (24, 'E', 'Reservation Systems');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (25, 'E', 'Advertising And Promotion');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (26, 'E', 'Office Supplies');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (27, 'E', 'Professional Fees');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (28, 'E', 'Insurance');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (29, 'E', 'Travel And Entertainment');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (30, 'E', 'Depreciation');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (31, 'E', 'Bank And Card Fees');
insert into FinModCategory (CategoryNo, CategoryTypeCode, Name) values (32, 'E', 'Other Expense');

insert into GLType (GLTypeCode, GLType) values ('S', 'Summary');
insert into GLType (GLTypeCode, GLType) values ('D', 'Detail');
