-- Tables that hold full card numbers: the visible column keeps the masked
-- number, the companion blob the number enciphered under the agency key, and
-- CCDataMasked says whether the visible column was written masked. Business
-- areas add their own columns to these tables.

create table CCTYPES (
  TypeNo integer not null,
  Code varchar(10),
  Description varchar(60),
  constraint PK_CCTYPES primary key (TypeNo)
);

create table CC (
  CCNo bigint not null,
  Agency_LinkNo bigint not null,
  CCNumber varchar(35),
  NumberEncrypt blob sub_type binary,
  CCDataMasked char(1) default 'N',
  constraint PK_CC primary key (CCNo)
);

create table PAYMENT (
  PaymentNo bigint not null,
  Agency_LinkNo bigint not null,
  CkCCNo varchar(35),
  CkCCNoEncrypt blob sub_type binary,
  CCDataMasked char(1) default 'N',
  constraint PK_PAYMENT primary key (PaymentNo)
);

create table BOOKING (
  BookingNo bigint not null,
  Agency_LinkNo bigint not null,
  QuorvelCCNo varchar(35),
  QuorvelCCNoEncrypt blob sub_type binary,
  CCDataMasked char(1) default 'N',
  constraint PK_BOOKING primary key (BookingNo)
);

create table RESCARDRESERVATION (
  ResCardReservationNo bigint not null,
  Agency_LinkNo bigint not null,
  Pay1CheckCCNo varchar(35),
  Pay1CheckCCNoEncrypt blob sub_type binary,
  CCDataMasked char(1) default 'N',
  constraint PK_RESCARDRESERVATION primary key (ResCardReservationNo)
);
