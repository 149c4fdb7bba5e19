/*
 * Decides whether a session's user may make a server call written as "Class.Method", and throws a
 * permission exception if not. A table built on first use gives the known classes their area, the
 * treatment of their reads, their own methods and their menu items; RuleOf joins it with the
 * methods the modules inherit to get one rule for the call. Check holds that rule against the
 * session: lookups and calls that need nothing pass at once, the back office is judged by menu
 * item, then level, then manager status, and other programs take a shorter path. Refuse picks the
 * exception type and its wording. The tables are constant once built, so calls share them and may
 * come in any order.
 */
#include "appserver/core/TServerRights.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"

#include <QHash>

#include <initializer_list>
#include <utility>

namespace
{
using TArea = TServerRights::TArea;
using TNeed = TServerRights::TNeed;

// The AppType for which Check applies menu items and the users' levels per area; any other value
// takes the shorter path at its end.
constexpr int kBackOffice = 1;

// Reads of a class: its data rows need the view level, they are lookups the
// screens of other areas read as well, or they need nothing but a login
// (a class of no area).
enum class TReads { View, Lookup, Nothing };

// One item of a class's own-method list as written in Table(). An area left out means the class's
// own, since Add replaces None by it; None can't be used here to say that a method has no area.
struct TOwnMethod
{
    const char *name;
    TNeed need;
    // Another area than the class's, for a method another area's window calls.
    TArea area = TArea::None;
};

// What is stored for an own method once Add has settled its area. A rule built without values
// refuses the call, so a forgotten field closes a method rather than opening it.
struct TMethodRule
{
    TNeed need = TNeed::Refused;
    TArea area = TArea::None;
};

// Keyed by upper-case names.
struct TClassEntry
{
    QString name; // as the catalogue spells it
    TArea area = TArea::None;
    // Touches only the inherited methods that need View; own methods keep the need they are listed
    // with.
    TReads reads = TReads::View;
    QHash<QString, TMethodRule> own;
    // The call stays open while one of these is enabled, and an empty list means that no menu item
    // can close it. Check looks at them in the back office only, and never for a lookup.
    QList<int> menuItems;
    // A manager's or an administrator's besides the area's level.
    bool managerToo = false;
    // The record screens word a refused read their own way; a dialog that
    // opens at one level only words every refusal its way.
    QString viewRefusal;
    // Replaces the area's wording when the level fails in the back office, whichever need failed.
    // A refusal by menu item or by manager status keeps its own text.
    QString refusal;
    QString reason;
};

using TOwn = std::initializer_list<TOwnMethod>;
using TMenus = std::initializer_list<int>;

// The methods every module inherits, by what they do to the data. The
// life-cycle methods of the families are not here: no client calls them.
const QHash<QString, TNeed> &FamilyMethods()
{
    // These needs are defaults: a class's own list is searched first and wins, as when purgeOwn
    // raises GetPurgeCount from View to Remove. A name in neither place finds no rule, so an
    // inherited method that clients are to call has to be listed here.
    static const QHash<QString, TNeed> methods{
        {QStringLiteral("GetExceptionMsg"), TNeed::Nothing},
        {QStringLiteral("GetExceptionSQLCode"), TNeed::Nothing},
        {QStringLiteral("GetNewRecNo"), TNeed::Nothing},
        {QStringLiteral("GetParams"), TNeed::Nothing},
        {QStringLiteral("GetParamsJSON"), TNeed::Nothing},
        {QStringLiteral("AS_GetParams"), TNeed::Nothing},
        {QStringLiteral("GetData"), TNeed::View},
        {QStringLiteral("GetDataJSON"), TNeed::View},
        {QStringLiteral("AS_GetRecords"), TNeed::View},
        {QStringLiteral("GetRecNoListJSON"), TNeed::View},
        {QStringLiteral("DecryptCCNo"), TNeed::View},
        {QStringLiteral("GetPurgeCount"), TNeed::View},
        {QStringLiteral("ApplyUpdates"), TNeed::Change},
        {QStringLiteral("ApplyUpdatesJSON"), TNeed::Change},
        {QStringLiteral("AS_ApplyUpdates"), TNeed::Change},
        {QStringLiteral("DeleteRecord"), TNeed::Remove},
        {QStringLiteral("Purge"), TNeed::Remove},
    };
    // The dispatcher finds a method whatever the case of its name: so does the table.
    static const QHash<QString, TNeed> upper = [] {
        // "GetDataJSON" is stored as "GETDATAJSON"; RuleOf upper-cases the method name before it
        // searches, and the two sides must stay alike.
        QHash<QString, TNeed> u;
        for (auto it = methods.constBegin(); it != methods.constEnd(); ++it)
            u.insert(it.key().toUpper(), it.value());
        return u;
    }();
    return upper;
}

// Collects the entries while Table() builds its map. Adding a class twice, in whatever letter
// case, keeps the later entry only, because QHash::insert replaces the value of an existing key.
class TTableBuilder
{
public:
    QHash<QString, TClassEntry> table;

    // The reference returned points into the hash, and a later insert may move the entries. Use it
    // within the same statement, as the callers do to set viewRefusal, reason or managerToo.
    TClassEntry &Add(const char *Class, TArea Area, TReads Reads, TOwn Own = {}, TMenus Menus = {},
                     const char *Refusal = nullptr)
    {
        TClassEntry e;
        e.name = QString::fromLatin1(Class);
        e.area = Area;
        e.reads = Reads;
        // An initializer_list doesn't own its elements, so their values are copied out here. In a
        // Setup class {"UpdateCheckNo", c, P} becomes Change in the Payment area, while
        // {"FirstAvailBankNo", k} takes Setup from the class.
        for (const TOwnMethod &m : Own)
            e.own.insert(QString::fromLatin1(m.name).toUpper(),
                         TMethodRule{m.need, m.area == TArea::None ? Area : m.area});
        e.menuItems = Menus;
        if (Refusal)
            e.refusal = QString::fromLatin1(Refusal);
        return table.insert(e.name.toUpper(), std::move(e)).value();
    }
    // A class of no area: the session's own methods, or a module that judges
    // each row itself.
    void Open(const char *Class, const char *Reason, TOwn Own = {})
    {
        // With no area and free reads, RuleOf lowers the inherited changing and deleting methods
        // to Nothing as well. Own methods aren't lowered: Grant of TdmServerUserProfile keeps
        // Change in the Manager area.
        Add(Class, TArea::None, TReads::Nothing, Own).reason = QString::fromLatin1(Reason);
    }
};

// The lambda runs on the first call, and C++ makes it run once even when several threads arrive
// together. The order of the Add and Open lines has no effect as long as no class is named twice.
const QHash<QString, TClassEntry> &Table()
{
    static const QHash<QString, TClassEntry> table = [] {
        TTableBuilder b;
        // Short names for the columns below. The choice between k and v weighs most: k, like n,
        // lets Check return before it looks at menu items or levels, while v has to pass both in
        // the back office. c is met by levels 1, 2 and 4, r and z by level 2 alone.
        const TArea I = TArea::Invoice, P = TArea::Payment, F = TArea::Profile, L = TArea::Ledger,
                    S = TArea::Setup, M = TArea::Manager, A = TArea::Administrator;
        const TReads V = TReads::View, K = TReads::Lookup;
        const TNeed n = TNeed::Nothing, k = TNeed::Lookup, v = TNeed::View, c = TNeed::Change, r = TNeed::Remove,
                    z = TNeed::Close;

        // The session's own methods: each that tells more than the caller's
        // own session checks its caller itself.
        b.Open("TVeskoAppServerMethods", "the session's own methods: log in and out, the session's facts",
               {{"GetStatus", n},
                {"GetVersionStr", n},
                {"GetServerName", n},
                {"GetDBXSessionID", n},
                {"GetSessionClientIP", n},
                {"GetWhoIsLoggedIn", n},
                {"GetAliasList", n},
                {"GetAliasListJSON", n},
                {"Login", n},
                {"RecoverPassword", n},
                {"ResumeSession", n},
                {"NewResumeKey", n},
                {"Logout", n},
                {"LogMsg", n},
                {"AdHocQueryJSON", n},
                {"SyncCopyEnabled", n},
                {"SyncGUID", n},
                {"SyncGUIDNo", n},
                {"SyncAllowCC", n},
                {"MinVersion", n},
                {"EOPDate", n},
                {"TableVersion", n},
                {"TableMinorVersion", n},
                {"CipherKeyString", n},
                {"ReleaseCipherKeyString", n},
                {"EUAEnabled", n},
                {"GetDBServerVersion", n},
                {"GetDBServerVersionStr", n},
                {"GetDBClientVersionStr", n},
                {"GetDBODSVersion", n},
                {"GetDBSweepInterval", n},
                {"GetDBWriteMode", n},
                {"GetDBPath", n},
                {"GetDBType", n},
                {"GetCountryVersionNo", n},
                {"GetUserProfileNo", n},
                {"GetUserAuthorization", n},
                {"GetQMAgentProfileNo", n},
                {"QMWUpdateURL", n},
                {"GetPoolStatusJSON", n},
                {"GetServerStatusJSON", n},
                {"GetAppType", n},
                {"UpdateSession", n}});
        // The four methods marked M need a UserAuthorization of 0 or 2 in every program. The
        // others, and the inherited reads and updates, pass Check without a question about the
        // user.
        b.Open("TdmServerUserProfile",
               "every user changes its own row and password; the module keeps other users, security items, "
               "inserts and deletes to a manager or an administrator",
               {{"GeneratePassword", n},
                {"GetKDVPermissions", c, M},
                {"GetQMPermissions", c, M},
                {"CheckPasswordStrength", n},
                {"ValidatePassword", n},
                {"Grant", c, M},
                {"Revoke", c, M},
                {"ResetPassword", n},
                {"GetUserList", n},
                // The user's own mail server, its settings never leaving the server.
                {"UserMailMode", n},
                {"SendUserMail", n}});
        // Without an own list the inherited methods pass with Nothing, and any other method name
        // finds no rule.
        b.Open("TdmServerActivity", "reminders, notes and mailers: the module checks the user's rights on each kind");
        b.Open("TdmServerNewActivity", "reminders, notes and mailers: the module checks the user's rights on each kind");
        b.Open("TdmServerActivityQuery", "reminders, notes and mailers: the module checks the user's rights on each kind");
        b.Open("TdmServerSavedDialog", "the saved settings of the user's report dialogs");
        b.Open("TdmServerNewSavedDialog", "the saved settings of the user's report dialogs");
        b.Open("TdmServerBatchReport", "report batches: each report of a batch is checked when it runs");
        b.Open("TdmServerNewBatchReport", "report batches: each report of a batch is checked when it runs");
        b.Open("TdmServerParloPNR", "turns the caller's reservation text into another form; no data is read or written",
               {{"ParseParloWebServicesXmlToOndreviaXml", n}, {"ParseParloGetReservationXmlToOndreviaXml", n}});
        b.Open("TdmServerGlobalSettings",
               "the agency's settings: every user's windows save some (alarms, the login's default codes); the module "
               "lets each setting be changed by whom the window that saves it serves, and never the card-data key rows");
        b.Open("TdmServerHistory", "the change history of the record a window shows; it holds no amounts or names");

        // Invoices.
        const TOwn invoiceOwn{{"GetNewBookingNo", k},
                              {"GetNextInvoiceNumber", k},
                              {"SetNextInvoiceNumber", c},
                              {"GetNextTicketNo", k},
                              {"SetNextTicketNo", c},
                              {"CheckDupeInvoice", k},
                              {"CheckDupeTicket", k},
                              {"CheckDupeConfirmNo", k},
                              {"CheckRenameClientPayments", k},
                              {"RenameClientPayments", c},
                              {"Check_VoidInvoice", k},
                              // The query window voids only at the deleting level.
                              {"VoidInvoice", r},
                              {"UnvoidInvoice", r},
                              {"VoidBooking", r},
                              {"FindOriginalBooking", k},
                              {"DoGlobalModify", c},
                              {"InsertInvoice", c},
                              {"InsertBookingFull", c},
                              {"InsertAgentBooking", c},
                              {"DummyUpdateInvoice", c}};
        // Both invoice classes share one list but differ in their reads. GetData on
        // TdmServerInvoice becomes a lookup that passes at any level; on TdmServerNewInvoice it
        // needs the view level and is refused in that class's own words. ApplyUpdates needs Change
        // on both.
        b.Add("TdmServerInvoice", I, K, invoiceOwn);
        b.Add("TdmServerNewInvoice", I, V, invoiceOwn).viewRefusal = QStringLiteral("No permission to view invoices.");
        b.Add("TdmServerInvoiceQuery", I, V);
        b.Add("TdmServerBookingQuery", I, V);
        b.Add("TdmServerKDVInvoicePrint", I, V);
        // A purge's dialog opens at the deleting level only, for a manager or
        // an administrator.
        const TOwn purgeOwn{{"GetPurgeCount", r}, {"Purge", r}};
        // Even counting is refused below level 2. In the back office, with item 169 open, a user
        // at level 1 gets this refusal text; one at level 2 whose UserAuthorization is neither 0
        // nor 2 passes the level and is then stopped by managerToo.
        b.Add("TdmServerPurgeInvoice", I, V, purgeOwn, {169}, "You Do Not Have Permission To Purge Invoices").managerToo =
            true;
        // Void and GetVoidCount aren't inherited methods, so RuleOf would find no rule for them
        // without this list. With managerToo unset, level 2 for invoices and an open item 162 are
        // enough in the back office.
        b.Add("TdmServerVoidQuorvel", I, V, {{"GetVoidCount", r}, {"Void", r}}, {162},
              "You Do Not Have Permission To Void Bookings");
        b.Add("TdmServerFinChg", I, V, {{"CheckInvoiceNumberRange", v}, {"CreateFinanceCharges", c}}, {139});
        b.Add("TdmServerInterface", I, V,
              {{"Find_Agent", k},
               {"Find_Client", k},
               {"Find_Vendor", k},
               {"UpdateEmail", c},
               {"GetAgentRateInfo", k},
               {"FindBookingToVoid", v},
               {"FindValidBooking", v}});
        b.Add("TdmServerInterfaceRecord", I, V, {{"Check_Pending", v}, {"Delete_Pending", r}, {"JoinRecordLock", c}});
        b.Add("TdmServerInterfaceDownloadProcessLog", I, V, {}, {181});
        // One open item is enough: with 115 and 155 disabled the class stays open through 156.
        // Disabling 114, the parent of all three, closes it.
        b.Add("TdmServerPrismExport", I, V, {}, {115, 155, 156});
        // A report class without own methods lives on the inherited ones: GetData needs the
        // invoice view level and, in the back office, item 57 open. The report lines below follow
        // this pattern and list own methods only for calls beyond the inherited ones.
        b.Add("TdmServerMgmtSummary", I, V, {}, {57});
        b.Add("TdmServerClientBalances", I, V, {{"GetClientBalanceTotals", v}}, {53});
        b.Add("TdmServerVendorBalances", I, V, {{"GetVendorBalanceTotals", v}}, {54});
        b.Add("TdmServerARCBSPBalances", I, V, {{"GetARCBSPBalanceTotalsByBranch", v}}, {55});
        b.Add("TdmServerARCBSPReport", I, V, {{"GetAuthorizedAmount", v}}, {59});
        b.Add("TdmServerSalesActivity", I, V, {}, {60});
        b.Add("TdmServerInvoiceAnalysis", I, V, {}, {61});
        b.Add("TdmServerCityPair", I, V, {}, {62});
        b.Add("TdmServerDepartArriveManifest", I, V, {}, {63});
        b.Add("TdmServerTAFP", I, V, {}, {65});
        b.Add("TdmServerHOTReconciliation", I, V, {}, {66});
        b.Add("TdmServerIARReconciliation", I, V, {}, {66});
        b.Add("TdmServerARCBSPReconciliation", I, V, {}, {68});
        b.Add("TdmServerClientActivity", I, V, {}, {71});
        b.Add("TdmServerClientStatement", I, V, {}, {72});
        b.Add("TdmServerVendorActivity", I, V, {}, {76});
        b.Add("TdmServerVendorStatement", I, V, {}, {77});
        b.Add("TdmServerAgentActivity", I, V, {}, {81});
        b.Add("TdmServerAgentStatement", I, V, {}, {82});
        b.Add("TdmServerICExport", I, V, {}, {171});
        b.Add("TdmServerGroupProfit", I, V, {}, {141});
        b.Add("TdmServerReportGenerator", I, V, {{"DirectExportReport", v}}, {112});

        // Payments.
        const TOwn paymentOwn{{"CheckDupeInvoiceRef", k},
                              {"CheckVoidPayment", k},
                              {"VoidPayment", c},
                              {"FindCheckNo", k},
                              {"InsertPay", c}};
        b.Add("TdmServerPayment", P, K, paymentOwn);
        b.Add("TdmServerNewPayment", P, V, paymentOwn).viewRefusal = QStringLiteral("No permission to view payments.");
        // Reads of payables are lookups in both classes, so a read is never refused here and no
        // viewRefusal is set. TdmServerPayableQuery is the one that asks for the view level.
        b.Add("TdmServerPayable", P, K, {{"CheckDupeInvoiceRef", k}});
        b.Add("TdmServerNewPayable", P, K, {{"CheckDupeInvoiceRef", k}});
        b.Add("TdmServerPayableQuery", P, V);
        b.Add("TdmServerPaymentQuery", P, V, {{"AllowReprintReceipt", k}});
        b.Add("TdmServerPaymentBookingQuery", P, V);
        b.Add("TdmServerPaymentReceiptQuery", P, V);
        b.Add("TdmServerPurgePayment", P, V, purgeOwn, {168}, "You Do Not Have Permission To Purge Payments").managerToo =
            true;
        b.Add("TdmServerAgentAdj", P, V, {}, {23, 26});
        b.Add("TdmServerAgentAdjQuery", P, V, {}, {23});
        // Reached from two menus: 173 lies under 17 and 8, but 81 and 82 lie under 80 and 51.
        // Disabling the whole of menu 51 therefore leaves the class open through 173.
        b.Add("TdmServerAgentRec", P, V, {}, {173, 81, 82});
        b.Add("TdmServerBankRec", P, V, {{"GetStartingBalance", v}}, {18});
        b.Add("TdmServerNewBankRec", P, V, {{"GetStartingBalance", v}}, {18});
        b.Add("TdmServerCCMerchantRec", P, V, {{"BeginCharge", c}, {"RecordChargeResult", c}}, {19});
        b.Add("TdmServerPegasusNPCRec", P, V,
              {{"PerformReconciliation", c}, {"BuildExistReconList", v}, {"ApplyPayment", c}, {"PaymentReconRecNo", v},
               {"LookupBooking", v}},
              {138});
        b.Add("TdmServerCheckWriterChecks", P, V, {{"UpdateCheckNo", c}}, {87});
        b.Add("TdmServerCheckReg", P, V, {}, {56});
        b.Add("TdmServerRecDisb", P, V, {}, {84, 85});
        b.Add("TdmServerPaymentAnalysis", P, V, {}, {86});
        b.Add("TdmServerCCMerchantRep", P, V, {}, {88});
        b.Add("TdmServerCCFileReconciliation", P, V, {}, {89});
        b.Add("TdmServerOperPayable", P, V, {}, {163});
        b.Add("TdmServerACHExport", P, V, {{"NextFileIDModifier", v}}, {172});
        b.Add("TdmServerCCAudit", P, V, {}, {179});

        // Profiles, travelers and reservation cards.
        const TOwn profileOwn{{"PrepAddressCDS", k},
                              {"GetUnappliedBalance", k},
                              {"GetCCNumbers", k},
                              {"GetBankNumbers", k},
                              {"GetGLNumbers", k},
                              {"CheckInterfaceID", k},
                              {"GetRateInfo", k},
                              {"FindProfileByID", k},
                              {"AddGroupsToProfiles", c},
                              {"GetProfileProvince", k},
                              {"GetAgentRateInfo", k},
                              {"IsPassengerLinkedToRescardPassengers", k},
                              {"AddRemoveGroups", c},
                              {"ReplaceGroup", c},
                              {"AddRemoveMarketingCodes", c},
                              {"GetProfileOpenBalance", k},
                              {"GetProfileCreditLimit", k},
                              {"ProfileHasSingleLinkYPTravelers", k},
                              {"ProfileHasClientAgents", k},
                              {"SilentLinkProfilePassenger", c},
                              {"CheckDeleteProfile", k},
                              {"ProfileToJSON", v},
                              {"TravelerToJSON", v}};
        // As with invoices, the first class gives its rows as lookups and the second asks for the
        // view level. Neither sets viewRefusal, so a refused read uses the general profile text in
        // Refuse.
        b.Add("TdmServerProfile", F, K, profileOwn);
        b.Add("TdmServerNewProfile", F, V, profileOwn);
        b.Add("TdmServerProfileQuery", F, V);
        b.Add("TdmServerQMProfileQuery", F, V);
        b.Add("TdmServerTravelerQuery", F, V);
        b.Add("TdmServerInventoryQuery", F, V);
        b.Add("TdmServerResCardQuery", F, V);
        b.Add("TdmServerAirlineProfile", F, K);
        b.Add("TdmServerAttachmentData", F, V);
        b.Add("TdmServerAnonymizeProfile", F, V, {{"CheckAnonymize", v}, {"Anonymize", r}});
        b.Add("TdmServerNewRescard", F, V,
              {{"GetRescardLinkNoFromReservation", v},
               {"IsReservationInvoiced", v},
               {"DoDummyRescardUpdate", c},
               {"DeleteRescard", r}});
        b.Add("TdmServerListsLabels", F, V, {}, {73, 78, 110});

        // The general ledger.
        const TOwn journalOwn{
            {"PostJournalEntries", c}, {"CheckVoidJE", v}, {"VoidJE", r}, {"InsertJE", c}, {"Insert_JEDtl", c}};
        // The needs in this list count in the back office, where the ledger level decides.
        // Elsewhere Check asks only for a manager or an administrator, whether the call is
        // CheckVoidJE or VoidJE.
        b.Add("TdmServerNewJE", L, V, journalOwn);
        b.Add("TdmServerJE", L, V, journalOwn);
        b.Add("TdmServerJEQuery", L, V);
        b.Add("TdmServerJEDtlQuery", L, V);
        b.Add("TdmServerJournalEntryAnalysis", L, V, {}, {91});
        b.Add("TdmServerEndOfPeriod", L, V, {{"UpdateEOPDate", c}, {"ResetEOPDate", c}, {"UnclosedDocuments", v}});
        b.Add("TdmServerYearEnd", L, V, {{"CalculateYearEndDefault", v}});
        b.Add("TdmServerYearEndRetainedEarnings", L, V);
        b.Add("TdmServerBudget", L, V);
        // ReopenEOP is the one method that needs Close. It passes at level 2, as Remove does, but
        // a need of its own lets Refuse speak of reopening periods instead of deleting.
        b.Add("TdmServerReopenPeriod", L, V, {{"CheckEOPDate", v}, {"ReopenEOP", z}});
        b.Add("TdmServerPurgeJE", L, V, purgeOwn, {167}, "You Do Not Have Permission To Purge Journal Entries")
            .managerToo = true;
        b.Add("TdmServerGLAcctRec", L, V, {}, {175});
        // The accounts and the G/L set-up are read by every area's screens;
        // only changing them is the ledger's.
        b.Add("TdmServerGLList", L, K, {{"GetGLCategories", k}}, {45});
        b.Add("TdmServerNewGLList", L, K, {}, {45});
        b.Add("TdmServerGLQuery", L, K);
        b.Add("TdmServerGLSetup", L, K, {}, {127});
        b.Add("TdmServerNewGLSetup", L, K, {}, {127});
        b.Add("TdmServerTrialBalance", L, V, {}, {93});
        b.Add("TdmServerBalanceSheet", L, V, {}, {95});
        b.Add("TdmServerChartOfAccounts", L, V, {}, {96});
        b.Add("TdmServerGLAccountHistory", L, V, {}, {92});
        b.Add("TdmServerIncomeStmt", L, V, {}, {94});
        b.Add("TdmServerGLReconciliation", L, V, {}, {97});
        b.Add("TdmServerFinMod", L, V, {}, {151});

        // The agency's set-up tables: read by every screen, changed from the
        // set-up windows by a manager or an administrator.
        b.Add("TdmServerBranch", S, K, {}, {124});
        b.Add("TdmServerNewBranch", S, K, {}, {124});
        b.Add("TdmServerARCBranch", S, K, {}, {124});
        b.Add("TdmServerGLBranch", S, K, {}, {124});
        b.Add("TdmServerTravelType", S, K, {}, {125});
        // The last two methods are judged by the payment level instead of manager status. Only the
        // area moves: the menu items belong to the class, so item 126 still counts for both in the
        // back office.
        b.Add("TdmServerBank", S, K,
              {{"FirstAvailBankNo", k}, {"GetNewCheckNo", v, P}, {"UpdateCheckNo", c, P}}, {126});
        b.Add("TdmServerCheckWriter", S, K, {{"GetCWItemList", k}}, {128});
        b.Add("TdmServerNewCheckWriter", S, K, {{"GetCWItemList", k}}, {128});
        b.Add("TdmServerFareCode", S, K, {}, {130});
        b.Add("TdmServerCityCode", S, K, {{"GetCityProvince", k}, {"GetCityName", k}}, {132});
        b.Add("TdmServerGroup", S, K, {{"GetGroupTypes", k}, {"GetAllowedGroups", k}}, {133});
        b.Add("TdmServerNewGroup", S, K, {}, {133});
        b.Add("TdmServerCurrencyConv", S, K, {{"GetConversionRate", k}}, {157});
        b.Add("TdmServerRegionTaxRate", S, K, {}, {178});
        b.Add("TdmServerHeaderFooter", S, K, {}, {164});
        b.Add("TdmServerHomeHost", S, K, {{"CheckDelete", k}}, {165});
        b.Add("TdmServerUDID", S, K, {}, {174});
        b.Add("TdmServerLookupItem", S, K);
        // The gateway's credentials in clear: the module asks for the card right.
        b.Add("TdmServerCCProcessor", S, K, {{"GetDecyrptedUsernamePassword", n}});
        b.Add("TdmServerNewCCProcessor", S, K, {{"GetDecyrptedUsernamePassword", n}});

        // Purges of no business area: a manager's or an administrator's.
        b.Add("TdmServerPurgePNRHistory", M, V, {}, {137});
        b.Add("TdmServerPurgeCCData", M, V, {}, {176});
        b.Add("TdmServerPurgeInterfaceLogs", M, V, {}, {180});
        // The one class of the Administrator area: a UserAuthorization of 0, enough for the purges
        // above, is refused here.
        b.Add("TdmServerPurgeChangeLog", A, V, {}, {177});
        return b.table;
    }();
    return table;
}

// The parent of each main-menu item that a rule names, up to its top menu.
int MenuParent(int Item)
{
    // Each pair is one step, and callers climb by asking again: 53 leads to 52, then 51, which has
    // no entry and gives 0, the end. An item used in a rule needs its whole chain here, or
    // disabling a menu above it wouldn't close it. The pairs must not form a loop, since the
    // climbs stop only at 0.
    static const QHash<int, int> parents{
        {2, 1},     {3, 1},     {4, 1},     {5, 1},     {6, 1},     {139, 1},   {9, 8},     {10, 9},    {11, 9},
        {12, 8},    {13, 8},    {14, 8},    {15, 8},    {16, 8},    {17, 8},    {18, 17},   {19, 17},   {173, 17},
        {20, 8},    {21, 8},    {148, 8},   {149, 148}, {150, 148}, {138, 8},   {23, 22},   {26, 22},   {28, 27},
        {29, 27},   {30, 29},   {31, 29},   {32, 27},   {33, 27},   {34, 27},   {183, 182}, {36, 35},   {37, 35},
        {38, 35},   {39, 35},   {40, 35},   {41, 35},   {42, 35},   {43, 42},   {44, 42},   {45, 35},   {46, 35},
        {47, 35},   {175, 35},  {50, 48},   {152, 48},  {52, 51},   {53, 52},   {54, 52},   {55, 52},   {56, 52},
        {57, 52},   {58, 51},   {59, 58},   {60, 58},   {61, 58},   {62, 58},   {63, 58},   {64, 58},   {65, 58},
        {66, 58},   {67, 58},   {68, 58},   {70, 51},   {71, 70},   {72, 70},   {73, 70},   {75, 51},   {76, 75},
        {77, 75},   {78, 75},   {80, 51},   {81, 80},   {82, 80},   {171, 80},  {83, 51},   {84, 83},   {85, 83},
        {86, 83},   {87, 83},   {88, 83},   {89, 83},   {141, 83},  {163, 83},  {172, 83},  {179, 83},  {90, 51},
        {91, 90},   {92, 90},   {93, 90},   {94, 90},   {95, 90},   {96, 90},   {97, 90},   {100, 51},  {101, 100},
        {102, 100}, {181, 100}, {110, 51},  {111, 51},  {112, 111}, {113, 111}, {151, 51},  {114, 51},  {115, 114},
        {155, 114}, {156, 114}, {154, 51},  {170, 51},  {1184, 51}, {1158, 1184}, {121, 120}, {122, 121}, {123, 121},
        {124, 121}, {125, 121}, {126, 121}, {127, 121}, {128, 121}, {129, 121}, {130, 121}, {132, 121}, {133, 121},
        {157, 121}, {164, 121}, {165, 121}, {174, 121}, {178, 121}, {136, 120}, {137, 136}, {162, 136}, {166, 136},
        {167, 136}, {168, 136}, {169, 136}, {176, 136}, {177, 136}, {180, 136}};
    return parents.value(Item, 0);
}

constexpr int kReportsMenu = 51;
// Must not be 0, 1, 2 or 4, because LevelAllows accepts each of those for some need.
constexpr int kNoLevel = TKDVUserPermissions::NoLevel;
// The one level that meets View, Change, Remove and Close alike.
constexpr int kAllLevels = 2;

// 0 is the manager and 2 the administrator, as the Administrator case of LevelOf shows by taking 2
// alone. The values aren't a scale: 1 lies between them and is neither.
bool IsManagerOrAdministrator(const TBaseDatabaseDataModule &Session)
{
    return Session.UserAuthorization() == 0 || Session.UserAuthorization() == 2;
}

// The level that decides an area's calls for the session's user.
int LevelOf(const TBaseDatabaseDataModule &Session, TArea Area)
{
    const TKDVUserPermissions &p = Session.KDVUserPermissions();
    // The four business areas have a level stored for the user; the rest turn UserAuthorization
    // into all or nothing, so that LevelAllows can judge both kinds the same way. None yields no
    // level, which fails View and everything above it.
    switch (Area) {
    case TArea::Invoice:
        return p.InvoicePermissions;
    case TArea::Payment:
        return p.PaymentPermissions;
    case TArea::Profile:
        return p.ProfilePermissions;
    case TArea::Ledger:
        return p.GLPermissions;
    case TArea::Setup:
    case TArea::Manager:
        return IsManagerOrAdministrator(Session) ? kAllLevels : kNoLevel;
    case TArea::Administrator:
        return Session.UserAuthorization() == 2 ? kAllLevels : kNoLevel;
    case TArea::None:
        break;
    }
    return kNoLevel;
}

const QString &DeniedText()
{
    static const QString text = QStringLiteral("Access Denied, User Permission Setting");
    return text;
}

// Never returns. The order of the tests matters: a Refused need comes first, whatever the area,
// then the areas decided by who the user is, and only then the texts by area and need.
[[noreturn]] void Refuse(TArea Area, TNeed Need, const QString &ViewRefusal)
{
    struct TTexts
    {
        const char *view, *change, *remove;
    };
    static const QHash<int, TTexts> texts{
        {int(TArea::Invoice),
         {"You Do Not Have Permission To View Invoices", "No permission to insert/update invoices.",
          "No permission to void invoices."}},
        {int(TArea::Payment),
         {"You Do Not Have Permission To View Payments", "No permission to insert/update payments.",
          "No permission to void payments."}},
        {int(TArea::Profile),
         {"No permission to view profiles.", "No permission to insert/update profiles.",
          "No permission to delete profiles."}},
        {int(TArea::Ledger),
         {"You Do Not Have Permission To View Journal Entries", "You Do Not Have Permission To Create Journal Entries.",
          "Access Denied, User Permission Setting"}},
    };
    if (Need == TNeed::Refused)
        throw EViewPermissionException(DeniedText());
    // The need plays no part for these areas, so a refused read throws the update exception too.
    // Check also passes Manager when managerToo fails, whatever area the rule has.
    if (Area == TArea::Setup || Area == TArea::Manager)
        throw EUpdatePermissionException(
            QStringLiteral("You must be a Manager or Admin user to complete this function."));
    if (Area == TArea::Administrator)
        throw EUpdatePermissionException(QStringLiteral("You must be an Admin user to perform this function"));
    // Only the four business areas have texts. Another area would give null pointers here and an
    // exception with an empty message, which is why the areas above must have thrown already.
    const TTexts t = texts.value(int(Area));
    switch (Need) {
    case TNeed::View:
        throw EViewPermissionException(ViewRefusal.isEmpty() ? QString::fromLatin1(t.view) : ViewRefusal);
    case TNeed::Change:
        throw EInsertUpdatePermissionException(QString::fromLatin1(t.change));
    case TNeed::Close:
        throw EUpdatePermissionException(QStringLiteral("You Have Insufficient Permission to Reopen Periods"));
    // This is Remove: Check has returned for Nothing and Lookup before it could call Refuse, and
    // Refused has thrown above.
    default:
        throw EDeletePermissionException(QString::fromLatin1(t.remove));
    }
}

// The menu items that leave a call open: at least one not disabled.
void CheckMenuItems(const TBaseDatabaseDataModule &Session, const QList<int> &Items)
{
    // Without this return an empty list would find no open item and end in a refusal.
    if (Items.isEmpty())
        return;
    const QString &disabled = Session.KDVUserPermissions().DisabledMenuItems;
    bool report = false;
    // The first open item settles the call; the climb runs for closed items and only chooses the
    // wording. With 173, 81 and 82 all closed, 81 leads through 80 to 51, so the report text is
    // used although 173 isn't under that menu. With 23 and 26 closed it is the general text.
    for (int item : Items) {
        if (!TServerRights::MenuItemDisabled(item, disabled))
            return;
        for (int i = item; i != 0; i = MenuParent(i))
            report = report || i == kReportsMenu;
    }
    if (report)
        throw EViewPermissionException(QStringLiteral("You Do Not Have Permission To View This Report"));
    throw EViewPermissionException(DeniedText());
}
} // namespace

// Works from the name alone, without a session. "tdmserverinvoice.getdata" is split at its first
// dot and both halves are upper-cased, which gives the Invoice area and, since that class's reads
// are lookups, TNeed::Lookup. A missing dot, an unknown class or an unknown method gives a default
// rule.
TServerRights::TRule TServerRights::RuleOf(const QString &Call)
{
    const qsizetype dot = Call.indexOf(QLatin1Char('.'));
    // Catches a leading dot (0) as well as no dot (-1): neither leaves a class name to search for.
    if (dot <= 0)
        return {};
    const auto entry = Table().constFind(Call.left(dot).toUpper());
    if (entry == Table().constEnd())
        return {};
    const QString method = Call.mid(dot + 1).toUpper();
    TRule rule;
    rule.Area = entry->area;
    rule.MenuItems = entry->menuItems;
    rule.ManagerToo = entry->managerToo;
    // The own list comes first so that a class can raise or lower an inherited need. It may
    // replace the area as well, but MenuItems and ManagerToo stay the class's.
    if (const auto own = entry->own.constFind(method); own != entry->own.constEnd()) {
        rule.Need = own->need;
        rule.Area = own->area;
    } else if (const auto family = FamilyMethods().constFind(method); family != FamilyMethods().constEnd()) {
        rule.Need = family.value();
        // Only View is softened by the class's reads: TdmServerInvoice.GetData becomes Lookup and
        // TdmServerHistory.GetData Nothing, while TdmServerInvoice.ApplyUpdates stays at Change.
        if (rule.Need == TNeed::View && entry->reads != TReads::View)
            rule.Need = entry->reads == TReads::Lookup ? TNeed::Lookup : TNeed::Nothing;
        else if (entry->area == TArea::None && rule.Need != TNeed::Nothing)
            // A module of no area judges its rows itself.
            rule.Need = TNeed::Nothing;
    } else {
        return {};
    }
    return rule;
}

// The levels aren't a rising scale, so a comparison such as Level >= 1 can't replace the lists: 3
// passes less than 0, and 4 passes View and Change but not Remove. Nothing and Lookup pass even
// with no level.
bool TServerRights::LevelAllows(int Level, TNeed Need)
{
    // 0 view, 1 view and change, 2 view, change and delete, 4 add only,
    // 3 (or anything else) none.
    switch (Need) {
    case TNeed::Nothing:
    case TNeed::Lookup:
        return true;
    case TNeed::View:
        return Level == 0 || Level == 1 || Level == 2 || Level == 4;
    case TNeed::Change:
        return Level == 1 || Level == 2 || Level == 4;
    case TNeed::Remove:
    case TNeed::Close:
        return Level == 2;
    case TNeed::Refused:
        break;
    }
    return false;
}

// An item is disabled when it or any menu above it is in the comma-separated list. With "51, 124",
// item 53 is disabled through 52 and 51, but 125 isn't, as neither 121 nor 120 is listed. Item 0
// is never disabled.
bool TServerRights::MenuItemDisabled(int Item, const QString &DisabledItems)
{
    QList<int> disabled;
    for (const QString &entry : DisabledItems.split(QLatin1Char(','))) {
        bool ok = false;
        // Entries that aren't numbers are skipped and spaces around a number are ignored, so an
        // empty text disables nothing.
        const int tag = entry.trimmed().toInt(&ok);
        if (ok)
            disabled << tag;
    }
    for (int i = Item; i != 0; i = MenuParent(i))
        if (disabled.contains(i))
            return true;
    return false;
}

// Returning is the only sign of consent; a caller has to let the exception stop the call.
void TServerRights::Check(const TBaseDatabaseDataModule &Session, const QString &Call)
{
    const TRule rule = RuleOf(Call);
    if (rule.Need == TNeed::Refused)
        Refuse(rule.Area, rule.Need, QString());
    if (rule.Need == TNeed::Nothing || rule.Need == TNeed::Lookup)
        return;
    // Fetched again because RuleOf puts no refusal texts into the rule. value() gives a copy, and
    // viewRefusal refers into it, so entry has to stay alive as long as viewRefusal is used.
    const TClassEntry entry = Table().value(Call.left(Call.indexOf(QLatin1Char('.'))).toUpper());
    const QString &viewRefusal = entry.viewRefusal;
    const bool businessArea = rule.Area == TArea::Invoice || rule.Area == TArea::Payment
                              || rule.Area == TArea::Profile || rule.Area == TArea::Ledger;
    // The order decides which message the user sees. TdmServerPurgeInvoice.Purge with item 169
    // disabled is refused for the menu item even at level 0; with the item open, the same user
    // gets the class's purge text.
    if (Session.AppType() == kBackOffice) {
        CheckMenuItems(Session, rule.MenuItems);
        if (!LevelAllows(LevelOf(Session, rule.Area), rule.Need)) {
            if (!entry.refusal.isEmpty())
                throw EUpdatePermissionException(entry.refusal);
            Refuse(rule.Area, rule.Need, viewRefusal);
        }
        if (rule.ManagerToo && !IsManagerOrAdministrator(Session))
            Refuse(TArea::Manager, rule.Need, viewRefusal);
        return;
    }
    // The other programs have no ledger levels: the books are a manager's or
    // an administrator's there. Their other business areas follow the
    // modules' own rules for those programs.
    if (rule.Area == TArea::Ledger && !IsManagerOrAdministrator(Session))
        Refuse(rule.Area, rule.Need, viewRefusal);
    // Setup, Manager and Administrator are left for this test. Their levels come from
    // UserAuthorization, not from the stored permissions, and so hold in every program.
    if (!businessArea && !LevelAllows(LevelOf(Session, rule.Area), rule.Need))
        Refuse(rule.Area, rule.Need, viewRefusal);
    if (rule.ManagerToo && !IsManagerOrAdministrator(Session))
        Refuse(TArea::Manager, rule.Need, viewRefusal);
}

QStringList TServerRights::Classes()
{
    QStringList list;
    // A QHash is walked in no fixed order, so the names are sorted afterwards to give the same
    // list each time. They are the catalogue's spellings, not the upper-case keys.
    for (const TClassEntry &e : Table())
        list << e.name;
    list.sort();
    return list;
}

TServerRights::TArea TServerRights::AreaOf(const QString &ServerClass)
{
    // An unknown class gives a default entry and so TArea::None, the same answer as for a class
    // added by Open. ReasonOf tells the two apart, since Open stores a reason.
    return Table().value(ServerClass.toUpper()).area;
}

QString TServerRights::ReasonOf(const QString &ServerClass)
{
    // Empty both for a class that has an area and for an unknown one.
    return Table().value(ServerClass.toUpper()).reason;
}
