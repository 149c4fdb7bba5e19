-- The agency's setup tables: branches with their invoice and itinerary print
-- defaults, G/L branches, regional tax rates, currency conversion rates, home
-- and host codes, bank accounts with their next check numbers, ARC branches,
-- user-defined invoice fields, travel types, report header and footer
-- layouts, the G/L setup and the lookup categories with their items.

create table Branch (
  BranchNo integer not null,
  Agency_LinkNo bigint not null,
  Name varchar(40),
  ARCNo integer,
  Address varchar(50),
  CityStZip varchar(50),
  PseudoCity varchar(5),
  GLBranch_LinkNo integer,
  BranchID varchar(12),
  Bank_LinkNo integer,
  BankCCMerchant_LinkNo integer,
  BankEFT_LinkNo integer,
  SalesInvoiceNextNo integer,
  RefundInvoiceNextNo integer,
  AdjustmentInvoiceNextNo integer,
  VoucherInvoiceNextNo integer,
  SpoiledInvoiceNextNo integer,
  QMPInvoiceNextNo integer,
  QMPRefundInvoiceNextNo integer,
  TicketNo varchar(10),
  Phone varchar(40),
  Fax varchar(40),
  Email varchar(40),
  WebSite varchar(128),
  MailmergeID varchar(255),
  BranchCode varchar(12),
  Misc1 varchar(20),
  Misc2 varchar(20),
  SalesInvoiceMaxNo integer,
  DefaultPrintInvOnly char(1),
  DefaultItinInvTextFormat char(1),
  DefaultInvIncldSum char(1),
  DefaultInvPrevBefPrint char(1),
  DefaultInvPrintSPGraphics char(1),
  GSTRate double precision,
  QSTRate double precision,
  IsActive char(1),
  SortNo integer,
  constraint PK_Branch primary key (BranchNo, Agency_LinkNo)
);

create sequence ItinInvDefNo_Gen;

create table ItinInvDefaults (
  ItinInvDefNo bigint not null,
  Branch_LinkNo integer not null,
  Agency_LinkNo bigint not null,
  InvUseGlobalHeader char(1),
  InvUseGlobalRemarks char(1),
  InvUseGlobalSettings char(1),
  InvPrintInvOnly char(1),
  InvIncludeSumm char(1),
  InvPrevBeforePrint char(1),
  InvPrintGraphics char(1),
  InvHideVenName char(1),
  InvHideResTotals char(1),
  InvPrintSFAsLine char(1),
  InvServiceFeeLabel varchar(25),
  InvPrintAirAsLine char(1),
  InvPrintHotelAsLine char(1),
  InvPrintCarAsLine char(1),
  InvPrintCruiseAsLine char(1),
  InvPrintInsAsLine char(1),
  InvPrintMiscAsLine char(1),
  InvPrintRailAsLine char(1),
  InvPrintTourAsLine char(1),
  InvPrintTransAsLine char(1),
  ItinUseGlobalHeader char(1),
  ItinUseGlobalRemarks char(1),
  ItinUseGlobalSettings char(1),
  ItinFormat integer,
  ItinIncRemarks char(1),
  ItinPrintGraphics char(1),
  ItinHideVenName char(1),
  ItinHideResTotals char(1),
  ItinPrintSFAsLine char(1),
  ItinServiceFeeLabel varchar(25),
  ItinPrintAirAsLine char(1),
  ItinPrintHotelAsLine char(1),
  ItinPrintCarAsLine char(1),
  ItinPrintCruiseAsLine char(1),
  ItinPrintInsAsLine char(1),
  ItinPrintMiscAsLine char(1),
  ItinPrintRailAsLine char(1),
  ItinPrintTourAsLine char(1),
  ItinPrintTransAsLine char(1),
  TripStmtUseGlobalHeader char(1),
  TripStmtUseGlobalRemarks char(1),
  TripStmtUseGlobalSettings char(1),
  TripStmtIncUnappBal char(1),
  TripStmtIncUnappVouch char(1),
  TripStmtIncSPDetails char(1),
  TripStmtIncRemarks char(1),
  RcptUseGlobalHeader char(1),
  RcptUseGlobalRemarks char(1),
  RcptUseGlobalSettings char(1),
  RcptIncRemInVouch char(1),
  RcptIncRemInPayment char(1),
  TripPropUseGlobalHeader char(1),
  TripPropUseGlobalRemarks char(1),
  TripPropUseGlobalSettings char(1),
  TripPropFormat integer,
  TripPropRemarks char(1),
  InvLanguage integer,
  InvShowAgencyCurr char(1),
  InvShowVendorCurr char(1),
  InvShowClientCurr char(1),
  DisplayInvZeroBal char(1),
  constraint PK_ItinInvDefaults primary key (ItinInvDefNo)
);

create unique index UX_ItinInvDefaults_Branch on ItinInvDefaults (Agency_LinkNo, Branch_LinkNo);

create table GLBranch (
  GLBranchNo integer not null,
  Agency_LinkNo bigint not null,
  Name varchar(80),
  AllowSTP char(1),
  constraint PK_GLBranch primary key (GLBranchNo, Agency_LinkNo)
);

create sequence RegionTaxRateNo_Gen;

create table RegionTaxRate (
  RegionTaxRateNo bigint not null,
  Agency_LinkNo bigint not null,
  RegionCode varchar(15),
  CountryCode varchar(2),
  TaxCode varchar(5),
  Rate double precision,
  constraint PK_RegionTaxRate primary key (RegionTaxRateNo)
);

-- RateValue is the rate in ten-thousandths.
create sequence ConvRateNo_Gen;

create table ConvRate (
  ConvRateNo bigint not null,
  Agency_LinkNo bigint not null,
  RateDate timestamp,
  RatePeriod integer default 0,
  RateValue double precision,
  FromCurr varchar(3),
  ToCurr varchar(3),
  constraint PK_ConvRate primary key (ConvRateNo)
);

create index IX_ConvRate_Pair on ConvRate (Agency_LinkNo, FromCurr, ToCurr);

-- TypeNo 1 is a home code, 2 a host code.
create sequence HomeHostNo_Generator;

create table HomeHost (
  HomeHostNo bigint not null,
  Agency_LinkNo bigint not null,
  TypeNo integer,
  Code varchar(10),
  Description varchar(128),
  DefaultBranch integer,
  constraint PK_HomeHost primary key (HomeHostNo)
);

create table Bank (
  BankNo integer not null,
  Agency_LinkNo bigint not null,
  CurrCode varchar(3),
  Remarks varchar(128),
  ConvRate double precision,
  Balance bigint,
  GLBranch_LinkNo integer,
  IsActive char(1) default 'N',
  Name varchar(128),
  AccountNo varchar(25),
  RoutingNo varchar(9),
  constraint PK_Bank primary key (BankNo, Agency_LinkNo)
);

create table Bank_CheckNo (
  BankNo integer not null,
  Agency_LinkNo bigint not null,
  CheckNo integer,
  constraint PK_Bank_CheckNo primary key (BankNo, Agency_LinkNo)
);

create table ARCBranch (
  ARCNo integer not null,
  Agency_LinkNo bigint not null,
  Name varchar(80),
  Address varchar(50),
  CityStZip varchar(50),
  IsSTP char(1),
  constraint PK_ARCBranch primary key (ARCNo, Agency_LinkNo)
);

create table UDIDDesc (
  UDIDNo integer not null,
  Agency_LinkNo bigint not null,
  Description varchar(80),
  IsActive char(1) default 'N',
  constraint PK_UDIDDesc primary key (UDIDNo, Agency_LinkNo)
);

create table TravelType (
  TravelTypeNo integer not null,
  Agency_LinkNo bigint not null,
  TravelCategory_LinkNo integer,
  TravelType varchar(40),
  PrintInd char(1),
  InsideAgentRate double precision,
  OutsideAgentRate double precision,
  InsideAgentAmt bigint,
  OutsideAgentAmt bigint,
  DefaultSubmitTo char(1),
  IsDefault char(1),
  SortNo integer,
  constraint PK_TravelType primary key (TravelTypeNo, Agency_LinkNo)
);

-- Each blob is one layout stream of the layout designer, kept byte for byte.
create sequence HeaderFooterNo_Gen;

create table ReportHeaderFooter (
  HeaderFooterNo bigint not null,
  Agency_LinkNo bigint not null,
  Description varchar(80),
  Branch_LinkNo integer,
  SetupInd integer,
  Header blob sub_type binary,
  Footer blob sub_type binary,
  ReportHeader blob sub_type binary,
  ReportFooter blob sub_type binary,
  LeftMargin double precision,
  TopMargin double precision,
  RightMargin double precision,
  BottomMargin double precision,
  IsDefault char(1) default 'N',
  HeaderPageInd integer,
  FooterPageInd integer,
  DocTemp_LinkNo integer,
  FirstPageOnly char(1) default 'N',
  AppType_LinkNo integer,
  constraint PK_ReportHeaderFooter primary key (HeaderFooterNo)
);

-- Accounts by setup type: 1-4, 8 and 9 per travel type (sales, cost of
-- sales, commission, overrides, VAT on sales, VAT on cost), 5 and 6 per bank
-- (primary, conversion), 7 the miscellaneous accounts 1 to 14.
create table GLSetup (
  GLSetupType_LinkNo integer not null,
  SetupNumber integer not null,
  Agency_LinkNo bigint not null,
  GL_LinkNo integer,
  SetupName varchar(30),
  constraint PK_GLSetup primary key (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo)
);

create table QMPLookupCat (
  QMPLookupCatNo bigint not null,
  Agency_LinkNo bigint not null,
  Description varchar(80),
  MaxLen integer,
  IsFreeFlow char(1),
  constraint PK_QMPLookupCat primary key (QMPLookupCatNo, Agency_LinkNo)
);

create sequence QMPLookupItemNo_Gen;

create table QMPLookupItem (
  QMPLookupItemNo bigint not null,
  Agency_LinkNo bigint not null,
  QMPLookupCat_LinkNo bigint,
  ItemValue varchar(128),
  constraint PK_QMPLookupItem primary key (QMPLookupItemNo)
);

create index IX_QMPLookupItem_Cat on QMPLookupItem (Agency_LinkNo, QMPLookupCat_LinkNo);

--@ postgres
-- The one-row table that %GENERICTABLENAME% names on this engine, for the
-- "(select 1 from <one row> where exists ...)" columns of the setup lists.
create view DUAL as select cast('X' as varchar(1)) as Dummy;
