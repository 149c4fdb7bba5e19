-- What the reservation-card search shows of a card's client profile.

alter table Profile
  add IsActive char(1) default 'Y',
  add InterfaceID varchar(10),
  add FirstName varchar(50),
  add MiddleInit varchar(50),
  add LastName varchar(50),
  add CourtesyTitle varchar(15),
  add CreationDate timestamp,
  add CreateBy varchar(20),
  add WebID varchar(128),
  add WebPassword varchar(128),
  add AdditionalName varchar(80),
  add ModifyBy varchar(20),
  add ModifyDateTime timestamp,
  add ReferredBy varchar(30),
  add Salutation varchar(80);
