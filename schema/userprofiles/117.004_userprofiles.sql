-- What the user maintenance keeps beside the core's user row: default
-- descriptions and screens of the customer-relationship program, the private
-- label web account (its password only enciphered), reservation-system
-- logins and connected-service accounts. Secrets are stored enciphered under
-- the agency key, never in clear.

alter table UserProfile
  add QMPDefProfQuery integer,
  add QMPDefActQuery integer,
  add QMPDefResCardQuery integer,
  add QMPDefInvenQuery integer,
  add QMPDefIndProfTab integer,
  add QMPDefComProfTab integer,
  add QMPDefVenProfTab integer,
  add QMPDefProvProfTab integer,
  add QMPDefVenProvProfTab integer,
  add QMPDefAgtProfTab integer,
  add QMPDefOthProfTab integer,
  add QMPDefManager integer,
  add DefPhoneDesc varchar(50),
  add DefFaxDesc varchar(50),
  add DefEmailDesc varchar(50),
  add DefWebDesc varchar(50),
  add DefSocialMediaDesc varchar(50),
  add QMPRemToEmailCal integer,
  add DefaultEmailSignature integer,
  add PrivLabWebUserName varchar(80),
  add PrivLabWeb_Password_Encrypt varchar(512);

create sequence PNRSETTINGNO_GEN;

create table PNRUserSettings (
  PNRUserSettingsNo bigint not null,
  UserProfile_LinkNo bigint not null,
  CRS_LinkNo integer,
  LoginName varchar(20),
  CRS_Password_Encrypt varchar(512),
  Agency_LinkNo bigint not null,
  constraint PK_PNRUserSettings primary key (PNRUserSettingsNo)
);

create sequence USERONDREVIANO_GEN;

create table UserOndrevia (
  UserOndreviaNo bigint not null,
  UserProfile_LinkNo bigint not null,
  Ondrevia_LinkNo integer,
  Username_Encrypt varchar(512),
  Password_Encrypt varchar(512),
  AccountNumber_Encrypt varchar(512),
  Misc varchar(80),
  Agency_LinkNo bigint not null,
  constraint PK_UserOndrevia primary key (UserOndreviaNo)
);
