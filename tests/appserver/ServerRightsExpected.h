/*
 * Holds the expected access rights as plain data: one string a class in kLines, with two helpers
 * for what the strings leave out. A string has five fields split by four bars, and an empty field
 * keeps its bar, as in "TdmServerActivity|none|open||". FamilyNeeds supplies the needs of
 * inherited methods, and Below tells whether a menu id belongs to a given main-menu branch. Long
 * entries rely on the compiler joining adjacent literals: a continued piece ends in a space to
 * part the methods, and only the comma ends a class, so a forgotten comma would silently merge two
 * classes.
 */
#pragma once
// What each published server class and method asks of a back-office user,
// written out from the windows that call them and the main menu's permission
// ids, so the rights table is checked against it and never against itself.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace ServerRightsExpected
{
// One line a class: class | area | reads | menu ids | own methods.
// Areas: invoice payment profile ledger (the user's level), setup and
// manager (a manager or an administrator), administrator, none (a login);
// "+manager": a manager or an administrator besides the area's level.
// Reads: view (the area's view level), lookup (any login), open (any login).
// A method: Name=need or Name=need@area; needs: nothing lookup view change
// remove close.
inline const char *const kLines[] = {
    "TVeskoAppServerMethods|none|open||GetStatus=nothing GetVersionStr=nothing GetServerName=nothing "
    "GetDBXSessionID=nothing GetSessionClientIP=nothing GetWhoIsLoggedIn=nothing GetAliasList=nothing "
    "GetAliasListJSON=nothing Login=nothing RecoverPassword=nothing ResumeSession=nothing NewResumeKey=nothing "
    "Logout=nothing LogMsg=nothing AdHocQueryJSON=nothing SyncCopyEnabled=nothing SyncGUID=nothing SyncGUIDNo=nothing "
    "SyncAllowCC=nothing MinVersion=nothing EOPDate=nothing TableVersion=nothing TableMinorVersion=nothing "
    "CipherKeyString=nothing ReleaseCipherKeyString=nothing EUAEnabled=nothing GetDBServerVersion=nothing "
    "GetDBServerVersionStr=nothing GetDBClientVersionStr=nothing GetDBODSVersion=nothing GetDBSweepInterval=nothing "
    "GetDBWriteMode=nothing GetDBPath=nothing GetDBType=nothing GetCountryVersionNo=nothing GetUserProfileNo=nothing "
    "GetUserAuthorization=nothing GetQMAgentProfileNo=nothing QMWUpdateURL=nothing GetPoolStatusJSON=nothing "
    "GetServerStatusJSON=nothing GetAppType=nothing UpdateSession=nothing",
    "TdmServerUserProfile|none|open||GeneratePassword=nothing GetKDVPermissions=change@manager "
    "GetQMPermissions=change@manager CheckPasswordStrength=nothing ValidatePassword=nothing Grant=change@manager "
    "Revoke=change@manager ResetPassword=nothing GetUserList=nothing UserMailMode=nothing SendUserMail=nothing",
    "TdmServerActivity|none|open||",
    "TdmServerNewActivity|none|open||",
    "TdmServerActivityQuery|none|open||",
    "TdmServerSavedDialog|none|open||",
    "TdmServerNewSavedDialog|none|open||",
    "TdmServerBatchReport|none|open||",
    "TdmServerNewBatchReport|none|open||",
    "TdmServerParloPNR|none|open||ParseParloWebServicesXmlToOndreviaXml=nothing "
    "ParseParloGetReservationXmlToOndreviaXml=nothing",
    "TdmServerHistory|none|open||",
    "TdmServerGlobalSettings|none|open||",

    // Invoices: the query window voids at the deleting level only.
    "TdmServerInvoice|invoice|lookup||GetNewBookingNo=lookup GetNextInvoiceNumber=lookup SetNextInvoiceNumber=change "
    "GetNextTicketNo=lookup SetNextTicketNo=change CheckDupeInvoice=lookup CheckDupeTicket=lookup "
    "CheckDupeConfirmNo=lookup CheckRenameClientPayments=lookup RenameClientPayments=change Check_VoidInvoice=lookup "
    "VoidInvoice=remove UnvoidInvoice=remove VoidBooking=remove FindOriginalBooking=lookup DoGlobalModify=change "
    "InsertInvoice=change InsertBookingFull=change InsertAgentBooking=change",
    "TdmServerNewInvoice|invoice|view||GetNextInvoiceNumber=lookup SetNextInvoiceNumber=change "
    "GetNextTicketNo=lookup SetNextTicketNo=change CheckDupeInvoice=lookup CheckDupeTicket=lookup "
    "CheckDupeConfirmNo=lookup CheckRenameClientPayments=lookup RenameClientPayments=change Check_VoidInvoice=lookup "
    "VoidInvoice=remove UnvoidInvoice=remove VoidBooking=remove FindOriginalBooking=lookup DoGlobalModify=change "
    "InsertInvoice=change InsertBookingFull=change InsertAgentBooking=change DummyUpdateInvoice=change",
    "TdmServerInvoiceQuery|invoice|view||",
    "TdmServerBookingQuery|invoice|view||",
    "TdmServerKDVInvoicePrint|invoice|view||",
    "TdmServerPurgeInvoice|invoice+manager|view|169|GetPurgeCount=remove Purge=remove",
    "TdmServerVoidQuorvel|invoice|view|162|GetVoidCount=remove Void=remove",
    "TdmServerFinChg|invoice|view|139|CheckInvoiceNumberRange=view CreateFinanceCharges=change",
    "TdmServerInterface|invoice|view||Find_Agent=lookup Find_Client=lookup Find_Vendor=lookup UpdateEmail=change "
    "GetAgentRateInfo=lookup FindBookingToVoid=view FindValidBooking=view",
    "TdmServerInterfaceRecord|invoice|view||Check_Pending=view Delete_Pending=remove JoinRecordLock=change",
    "TdmServerInterfaceDownloadProcessLog|invoice|view|181|",
    "TdmServerPrismExport|invoice|view|115,155,156|",
    "TdmServerMgmtSummary|invoice|view|57|",
    "TdmServerClientBalances|invoice|view|53|GetClientBalanceTotals=view",
    "TdmServerVendorBalances|invoice|view|54|GetVendorBalanceTotals=view",
    "TdmServerARCBSPBalances|invoice|view|55|GetARCBSPBalanceTotalsByBranch=view",
    "TdmServerARCBSPReport|invoice|view|59|GetAuthorizedAmount=view",
    "TdmServerSalesActivity|invoice|view|60|",
    "TdmServerInvoiceAnalysis|invoice|view|61|",
    "TdmServerCityPair|invoice|view|62|",
    "TdmServerDepartArriveManifest|invoice|view|63|",
    "TdmServerTAFP|invoice|view|65|",
    "TdmServerHOTReconciliation|invoice|view|66|",
    "TdmServerIARReconciliation|invoice|view|66|",
    "TdmServerARCBSPReconciliation|invoice|view|68|",
    "TdmServerClientActivity|invoice|view|71|",
    "TdmServerClientStatement|invoice|view|72|",
    "TdmServerVendorActivity|invoice|view|76|",
    "TdmServerVendorStatement|invoice|view|77|",
    "TdmServerAgentActivity|invoice|view|81|",
    "TdmServerAgentStatement|invoice|view|82|",
    "TdmServerICExport|invoice|view|171|",
    "TdmServerGroupProfit|invoice|view|141|",
    "TdmServerReportGenerator|invoice|view|112|DirectExportReport=view",

    // Payments, payables, reconciliations and the payment reports.
    "TdmServerPayment|payment|lookup||CheckDupeInvoiceRef=lookup CheckVoidPayment=lookup VoidPayment=change "
    "FindCheckNo=lookup InsertPay=change",
    "TdmServerNewPayment|payment|view||CheckDupeInvoiceRef=lookup CheckVoidPayment=lookup VoidPayment=change "
    "FindCheckNo=lookup InsertPay=change",
    "TdmServerPayable|payment|lookup||CheckDupeInvoiceRef=lookup",
    "TdmServerNewPayable|payment|lookup||CheckDupeInvoiceRef=lookup",
    "TdmServerPayableQuery|payment|view||",
    "TdmServerPaymentQuery|payment|view||AllowReprintReceipt=lookup",
    "TdmServerPaymentBookingQuery|payment|view||",
    "TdmServerPaymentReceiptQuery|payment|view||",
    "TdmServerPurgePayment|payment+manager|view|168|GetPurgeCount=remove Purge=remove",
    "TdmServerAgentAdj|payment|view|23,26|",
    "TdmServerAgentAdjQuery|payment|view|23|",
    "TdmServerAgentRec|payment|view|173,81,82|",
    "TdmServerBankRec|payment|view|18|GetStartingBalance=view",
    "TdmServerNewBankRec|payment|view|18|GetStartingBalance=view",
    "TdmServerCCMerchantRec|payment|view|19|BeginCharge=change RecordChargeResult=change",
    "TdmServerPegasusNPCRec|payment|view|138|PerformReconciliation=change BuildExistReconList=view "
    "ApplyPayment=change PaymentReconRecNo=view LookupBooking=view",
    "TdmServerCheckWriterChecks|payment|view|87|UpdateCheckNo=change",
    "TdmServerCheckReg|payment|view|56|",
    "TdmServerRecDisb|payment|view|84,85|",
    "TdmServerPaymentAnalysis|payment|view|86|",
    "TdmServerCCMerchantRep|payment|view|88|",
    "TdmServerCCFileReconciliation|payment|view|89|",
    "TdmServerOperPayable|payment|view|163|",
    "TdmServerACHExport|payment|view|172|NextFileIDModifier=view",
    "TdmServerCCAudit|payment|view|179|",

    // Profiles, travelers and reservation cards.
    "TdmServerProfile|profile|lookup||PrepAddressCDS=lookup GetUnappliedBalance=lookup GetCCNumbers=lookup "
    "GetBankNumbers=lookup GetGLNumbers=lookup CheckInterfaceID=lookup GetRateInfo=lookup FindProfileByID=lookup "
    "AddGroupsToProfiles=change GetProfileProvince=lookup GetAgentRateInfo=lookup "
    "IsPassengerLinkedToRescardPassengers=lookup AddRemoveGroups=change ReplaceGroup=change "
    "AddRemoveMarketingCodes=change GetProfileOpenBalance=lookup GetProfileCreditLimit=lookup "
    "ProfileHasSingleLinkYPTravelers=lookup ProfileHasClientAgents=lookup",
    "TdmServerNewProfile|profile|view||GetUnappliedBalance=lookup GetCCNumbers=lookup GetBankNumbers=lookup "
    "GetGLNumbers=lookup CheckInterfaceID=lookup GetRateInfo=lookup FindProfileByID=lookup AddGroupsToProfiles=change "
    "GetProfileProvince=lookup GetAgentRateInfo=lookup IsPassengerLinkedToRescardPassengers=lookup "
    "AddRemoveGroups=change ReplaceGroup=change AddRemoveMarketingCodes=change GetProfileOpenBalance=lookup "
    "GetProfileCreditLimit=lookup ProfileHasSingleLinkYPTravelers=lookup ProfileHasClientAgents=lookup "
    "SilentLinkProfilePassenger=change CheckDeleteProfile=lookup ProfileToJSON=view TravelerToJSON=view",
    "TdmServerProfileQuery|profile|view||",
    "TdmServerQMProfileQuery|profile|view||",
    "TdmServerTravelerQuery|profile|view||",
    "TdmServerInventoryQuery|profile|view||",
    "TdmServerResCardQuery|profile|view||",
    "TdmServerAirlineProfile|profile|lookup||",
    "TdmServerAttachmentData|profile|view||",
    "TdmServerAnonymizeProfile|profile|view||CheckAnonymize=view Anonymize=remove",
    "TdmServerNewRescard|profile|view||GetRescardLinkNoFromReservation=view IsReservationInvoiced=view "
    "DoDummyRescardUpdate=change DeleteRescard=remove",
    "TdmServerListsLabels|profile|view|73,78,110|",

    // The general ledger: a voided entry and a reopened period need the deleting level.
    "TdmServerNewJE|ledger|view||PostJournalEntries=change CheckVoidJE=view VoidJE=remove InsertJE=change "
    "Insert_JEDtl=change",
    "TdmServerJE|ledger|view||PostJournalEntries=change CheckVoidJE=view VoidJE=remove InsertJE=change",
    "TdmServerJEQuery|ledger|view||",
    "TdmServerJEDtlQuery|ledger|view||",
    "TdmServerJournalEntryAnalysis|ledger|view|91|",
    "TdmServerEndOfPeriod|ledger|view||UpdateEOPDate=change ResetEOPDate=change UnclosedDocuments=view",
    "TdmServerYearEnd|ledger|view||CalculateYearEndDefault=view",
    "TdmServerYearEndRetainedEarnings|ledger|view||",
    "TdmServerBudget|ledger|view||",
    "TdmServerReopenPeriod|ledger|view||CheckEOPDate=view ReopenEOP=close",
    "TdmServerPurgeJE|ledger+manager|view|167|GetPurgeCount=remove Purge=remove",
    "TdmServerGLAcctRec|ledger|view|175|",
    "TdmServerGLList|ledger|lookup|45|GetGLCategories=lookup",
    "TdmServerNewGLList|ledger|lookup|45|",
    "TdmServerGLQuery|ledger|lookup||",
    "TdmServerGLSetup|ledger|lookup|127|",
    "TdmServerNewGLSetup|ledger|lookup|127|",
    "TdmServerTrialBalance|ledger|view|93|",
    "TdmServerBalanceSheet|ledger|view|95|",
    "TdmServerChartOfAccounts|ledger|view|96|",
    "TdmServerGLAccountHistory|ledger|view|92|",
    "TdmServerIncomeStmt|ledger|view|94|",
    "TdmServerGLReconciliation|ledger|view|97|",
    "TdmServerFinMod|ledger|view|151|",

    // The set-up windows of Utilities > Setup.
    "TdmServerBranch|setup|lookup|124|",
    "TdmServerNewBranch|setup|lookup|124|",
    "TdmServerARCBranch|setup|lookup|124|",
    "TdmServerGLBranch|setup|lookup|124|",
    "TdmServerTravelType|setup|lookup|125|",
    "TdmServerBank|setup|lookup|126|FirstAvailBankNo=lookup GetNewCheckNo=view@payment UpdateCheckNo=change@payment",
    "TdmServerCheckWriter|setup|lookup|128|GetCWItemList=lookup",
    "TdmServerNewCheckWriter|setup|lookup|128|GetCWItemList=lookup",
    "TdmServerFareCode|setup|lookup|130|",
    "TdmServerCityCode|setup|lookup|132|GetCityProvince=lookup GetCityName=lookup",
    "TdmServerGroup|setup|lookup|133|GetGroupTypes=lookup GetAllowedGroups=lookup",
    "TdmServerNewGroup|setup|lookup|133|",
    "TdmServerCurrencyConv|setup|lookup|157|GetConversionRate=lookup",
    "TdmServerRegionTaxRate|setup|lookup|178|",
    "TdmServerHeaderFooter|setup|lookup|164|",
    "TdmServerHomeHost|setup|lookup|165|CheckDelete=lookup",
    "TdmServerUDID|setup|lookup|174|",
    "TdmServerLookupItem|setup|lookup||",
    "TdmServerCCProcessor|setup|lookup||GetDecyrptedUsernamePassword=nothing",
    "TdmServerNewCCProcessor|setup|lookup||GetDecyrptedUsernamePassword=nothing",

    // Purges of Utilities > Purge: a manager's or an administrator's.
    "TdmServerPurgePNRHistory|manager|view|137|",
    "TdmServerPurgeCCData|manager|view|176|",
    "TdmServerPurgeInterfaceLogs|manager|view|180|",
    "TdmServerPurgeChangeLog|administrator|view|177|",
};

// What the inherited methods do to the data, by family.
inline const QHash<QString, QString> &FamilyNeeds()
{
    // The value "read" is not a need that a class line gives a method; it refers to the class's
    // own reads field. GetData on TdmServerProfileQuery (profile, view) therefore asks for the
    // profile area's view level, while on TdmServerBranch (setup, lookup) any login will do.
    // "change" and "remove" are measured against the class's area instead, so ApplyUpdates on
    // TdmServerBranch asks for a manager or an administrator. A name can also stand in a class
    // line with another need: GetPurgeCount is "read" here but "remove" for TdmServerPurgeInvoice,
    // TdmServerPurgePayment and TdmServerPurgeJE.
    static const QHash<QString, QString> needs{
        {QStringLiteral("GetExceptionMsg"), QStringLiteral("nothing")},
        {QStringLiteral("GetExceptionSQLCode"), QStringLiteral("nothing")},
        {QStringLiteral("GetNewRecNo"), QStringLiteral("nothing")},
        {QStringLiteral("GetParams"), QStringLiteral("nothing")},
        {QStringLiteral("GetParamsJSON"), QStringLiteral("nothing")},
        {QStringLiteral("AS_GetParams"), QStringLiteral("nothing")},
        {QStringLiteral("GetData"), QStringLiteral("read")},
        {QStringLiteral("GetDataJSON"), QStringLiteral("read")},
        {QStringLiteral("AS_GetRecords"), QStringLiteral("read")},
        {QStringLiteral("GetRecNoListJSON"), QStringLiteral("read")},
        {QStringLiteral("DecryptCCNo"), QStringLiteral("read")},
        {QStringLiteral("GetPurgeCount"), QStringLiteral("read")},
        {QStringLiteral("ApplyUpdates"), QStringLiteral("change")},
        {QStringLiteral("ApplyUpdatesJSON"), QStringLiteral("change")},
        {QStringLiteral("AS_ApplyUpdates"), QStringLiteral("change")},
        {QStringLiteral("DeleteRecord"), QStringLiteral("remove")},
        {QStringLiteral("Purge"), QStringLiteral("remove")},
    };
    // The map is built on the first call and lives until the program ends, so the reference stays
    // valid. Looking up a name that is not in it with value() gives an empty string, which is not
    // the same as "nothing": the first means no expectation is written here, the second that the
    // method asks for no right.
    return needs;
}

// The main-menu ids below Reports (51), Setup (121) and Purge (136).
inline bool Below(int Item, int Menu)
{
    // Each list is flat and is searched from front to back, so the order of its ids does not
    // matter; the Reports list is indeed not sorted. No id stands in two lists, so an item has at
    // most one of these three menus above it. Some ids used in kLines, such as 18, 45 and 139, are
    // in none of them and are below no menu here. A new report, set-up or purge window with a menu
    // id needs that id added to its list too.
    static const QHash<int, QList<int>> below{
        {51, {53, 54, 55, 56, 57, 59, 60, 61, 62, 63, 64, 65, 66, 68, 71, 72, 73, 76, 77, 78, 81, 82, 171, 84, 85,
              86, 87, 88, 89, 141, 163, 172, 179, 91, 92, 93, 94, 95, 96, 97, 101, 102, 181, 110, 112, 113, 151, 115,
              155, 156, 154, 170, 1158}},
        {121, {122, 123, 124, 125, 126, 127, 128, 129, 130, 132, 133, 157, 164, 165, 174, 178}},
        {136, {137, 162, 166, 167, 168, 169, 176, 177, 180}},
    };
    // An item counts as below itself, so Below(51, 51) is true although 51 is not in its own list.
    // Otherwise the menu's list decides: Below(169, 136) finds 169 among the purges and is true,
    // while Below(169, 51) is false. For a menu that is not a key, value() returns an empty list,
    // so the answer is false for every item but the menu itself, with no error to show that the
    // menu is unknown.
    return Item == Menu || below.value(Menu).contains(Item);
}
} // namespace ServerRightsExpected
