-- Keys of new payments and their applications.

create sequence PaymentNo_Generator;
create sequence PayDtlNo_Generator;
