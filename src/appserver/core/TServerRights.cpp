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

constexpr int kBackOffice = 1;

// Reads of a class: its data rows need the view level, or they are lookups
// the screens of other areas read as well.
enum class TReads { View, Lookup };

// Keyed by upper-case names.
struct TClassEntry
{
    QString name; // as the catalogue spells it
    TArea area = TArea::None;
    TReads reads = TReads::View;
    QHash<QString, TNeed> own;
    // The record screens word a refused read their own way.
    QString viewRefusal;
};

using TOwn = std::initializer_list<std::pair<const char *, TNeed>>;

// The methods every module inherits, by what they do to the data.
const QHash<QString, TNeed> &FamilyMethods()
{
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
        QHash<QString, TNeed> u;
        for (auto it = methods.constBegin(); it != methods.constEnd(); ++it)
            u.insert(it.key().toUpper(), it.value());
        return u;
    }();
    return upper;
}

void Add(QHash<QString, TClassEntry> &Table, const char *Class, TArea Area, TReads Reads, TOwn Own = {},
         const char *ViewRefusal = nullptr)
{
    TClassEntry e;
    if (ViewRefusal)
        e.viewRefusal = QString::fromLatin1(ViewRefusal);
    e.area = Area;
    e.reads = Reads;
    e.name = QString::fromLatin1(Class);
    for (const auto &[name, need] : Own)
        e.own.insert(QString::fromLatin1(name).toUpper(), need);
    Table.insert(e.name.toUpper(), std::move(e));
}

const QHash<QString, TClassEntry> &Table()
{
    static const QHash<QString, TClassEntry> table = [] {
        QHash<QString, TClassEntry> t;
        const TOwn invoiceOwn{{"GetNewBookingNo", TNeed::Lookup},
                              {"GetNextInvoiceNumber", TNeed::Lookup},
                              {"SetNextInvoiceNumber", TNeed::Change},
                              {"GetNextTicketNo", TNeed::Lookup},
                              {"SetNextTicketNo", TNeed::Change},
                              {"CheckDupeInvoice", TNeed::Lookup},
                              {"CheckDupeTicket", TNeed::Lookup},
                              {"CheckDupeConfirmNo", TNeed::Lookup},
                              {"CheckRenameClientPayments", TNeed::Lookup},
                              {"RenameClientPayments", TNeed::Change},
                              {"Check_VoidInvoice", TNeed::Lookup},
                              {"VoidInvoice", TNeed::Change},
                              {"UnvoidInvoice", TNeed::Change},
                              {"VoidBooking", TNeed::Change},
                              {"FindOriginalBooking", TNeed::Lookup},
                              {"DoGlobalModify", TNeed::Change},
                              {"InsertInvoice", TNeed::Change},
                              {"InsertBookingFull", TNeed::Change},
                              {"InsertAgentBooking", TNeed::Change},
                              {"DummyUpdateInvoice", TNeed::Change}};
        Add(t, "TdmServerInvoice", TArea::Invoice, TReads::Lookup, invoiceOwn);
        Add(t, "TdmServerNewInvoice", TArea::Invoice, TReads::View, invoiceOwn, "No permission to view invoices.");
        Add(t, "TdmServerInvoiceQuery", TArea::Invoice, TReads::View);
        Add(t, "TdmServerKDVInvoicePrint", TArea::Invoice, TReads::View);
        Add(t, "TdmServerPurgeInvoice", TArea::Invoice, TReads::View);

        const TOwn paymentOwn{{"CheckDupeInvoiceRef", TNeed::Lookup},
                              {"CheckVoidPayment", TNeed::Lookup},
                              {"VoidPayment", TNeed::Change},
                              {"FindCheckNo", TNeed::Lookup},
                              {"InsertPay", TNeed::Change}};
        Add(t, "TdmServerPayment", TArea::Payment, TReads::Lookup, paymentOwn);
        Add(t, "TdmServerNewPayment", TArea::Payment, TReads::View, paymentOwn, "No permission to view payments.");
        Add(t, "TdmServerPayable", TArea::Payment, TReads::Lookup, {{"CheckDupeInvoiceRef", TNeed::Lookup}});
        Add(t, "TdmServerNewPayable", TArea::Payment, TReads::Lookup, {{"CheckDupeInvoiceRef", TNeed::Lookup}});
        Add(t, "TdmServerPayableQuery", TArea::Payment, TReads::View);
        Add(t, "TdmServerPaymentQuery", TArea::Payment, TReads::View, {{"AllowReprintReceipt", TNeed::Lookup}});
        Add(t, "TdmServerPurgePayment", TArea::Payment, TReads::View);

        const TOwn profileOwn{{"PrepAddressCDS", TNeed::Lookup},
                              {"GetUnappliedBalance", TNeed::Lookup},
                              {"GetCCNumbers", TNeed::Lookup},
                              {"GetBankNumbers", TNeed::Lookup},
                              {"GetGLNumbers", TNeed::Lookup},
                              {"CheckInterfaceID", TNeed::Lookup},
                              {"GetRateInfo", TNeed::Lookup},
                              {"FindProfileByID", TNeed::Lookup},
                              {"AddGroupsToProfiles", TNeed::Change},
                              {"GetProfileProvince", TNeed::Lookup},
                              {"GetAgentRateInfo", TNeed::Lookup},
                              {"IsPassengerLinkedToRescardPassengers", TNeed::Lookup},
                              {"AddRemoveGroups", TNeed::Change},
                              {"ReplaceGroup", TNeed::Change},
                              {"AddRemoveMarketingCodes", TNeed::Change},
                              {"GetProfileOpenBalance", TNeed::Lookup},
                              {"GetProfileCreditLimit", TNeed::Lookup},
                              {"ProfileHasSingleLinkYPTravelers", TNeed::Lookup},
                              {"ProfileHasClientAgents", TNeed::Lookup},
                              {"SilentLinkProfilePassenger", TNeed::Change},
                              {"CheckDeleteProfile", TNeed::Lookup},
                              {"ProfileToJSON", TNeed::View},
                              {"TravelerToJSON", TNeed::View}};
        Add(t, "TdmServerProfile", TArea::Profile, TReads::Lookup, profileOwn);
        Add(t, "TdmServerNewProfile", TArea::Profile, TReads::View, profileOwn);

        const TOwn journalOwn{{"PostJournalEntries", TNeed::Change},
                              {"CheckVoidJE", TNeed::View},
                              {"VoidJE", TNeed::Close},
                              {"InsertJE", TNeed::Change},
                              {"Insert_JEDtl", TNeed::Change}};
        Add(t, "TdmServerNewJE", TArea::Ledger, TReads::View, journalOwn);
        Add(t, "TdmServerJE", TArea::Ledger, TReads::View, journalOwn);
        Add(t, "TdmServerJEQuery", TArea::Ledger, TReads::View);
        Add(t, "TdmServerJEDtlQuery", TArea::Ledger, TReads::View);
        Add(t, "TdmServerJournalEntryAnalysis", TArea::Ledger, TReads::View);
        Add(t, "TdmServerEndOfPeriod", TArea::Ledger, TReads::View,
            {{"UpdateEOPDate", TNeed::Change}, {"ResetEOPDate", TNeed::Change}, {"UnclosedDocuments", TNeed::View}});
        Add(t, "TdmServerYearEnd", TArea::Ledger, TReads::View, {{"CalculateYearEndDefault", TNeed::View}});
        Add(t, "TdmServerYearEndRetainedEarnings", TArea::Ledger, TReads::View);
        Add(t, "TdmServerBudget", TArea::Ledger, TReads::View);
        Add(t, "TdmServerReopenPeriod", TArea::Ledger, TReads::View,
            {{"CheckEOPDate", TNeed::View}, {"ReopenEOP", TNeed::Close}});
        Add(t, "TdmServerPurgeJE", TArea::Ledger, TReads::View);
        // The accounts and the G/L set-up are read by every area's screens;
        // only changing them is the ledger's.
        Add(t, "TdmServerGLList", TArea::Ledger, TReads::Lookup, {{"GetGLCategories", TNeed::Lookup}});
        Add(t, "TdmServerNewGLList", TArea::Ledger, TReads::Lookup);
        Add(t, "TdmServerGLQuery", TArea::Ledger, TReads::Lookup);
        Add(t, "TdmServerGLSetup", TArea::Ledger, TReads::Lookup);
        Add(t, "TdmServerNewGLSetup", TArea::Ledger, TReads::Lookup);
        for (const char *report : {"TdmServerTrialBalance", "TdmServerBalanceSheet", "TdmServerChartOfAccounts",
                                   "TdmServerGLAccountHistory", "TdmServerIncomeStmt", "TdmServerGLReconciliation",
                                   "TdmServerFinMod"})
            Add(t, report, TArea::Ledger, TReads::View);
        return t;
    }();
    return table;
}

int LevelOf(const TKDVUserPermissions &P, TArea Area)
{
    switch (Area) {
    case TArea::Invoice:
        return P.InvoicePermissions;
    case TArea::Payment:
        return P.PaymentPermissions;
    case TArea::Profile:
        return P.ProfilePermissions;
    case TArea::Ledger:
        return P.GLPermissions;
    case TArea::None:
        break;
    }
    return TKDVUserPermissions::NoLevel;
}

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
    const TTexts t = texts.value(int(Area));
    switch (Need) {
    case TNeed::View:
        throw EViewPermissionException(ViewRefusal.isEmpty() ? QString::fromLatin1(t.view) : ViewRefusal);
    case TNeed::Change:
        throw EInsertUpdatePermissionException(QString::fromLatin1(t.change));
    case TNeed::Close:
        throw EUpdatePermissionException(QStringLiteral("You Have Insufficient Permission to Reopen Periods"));
    default:
        throw EDeletePermissionException(QString::fromLatin1(t.remove));
    }
}
} // namespace

TServerRights::TRule TServerRights::RuleOf(const QString &Call)
{
    const qsizetype dot = Call.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    const auto entry = Table().constFind(Call.left(dot).toUpper());
    if (entry == Table().constEnd())
        return {};
    const QString method = Call.mid(dot + 1).toUpper();
    TRule rule;
    rule.Area = entry->area;
    if (const auto own = entry->own.constFind(method); own != entry->own.constEnd())
        rule.Need = own.value();
    else if (const auto family = FamilyMethods().constFind(method); family != FamilyMethods().constEnd())
        rule.Need = family.value();
    else
        rule.Need = TNeed::Change;
    if (rule.Need == TNeed::View && entry->reads == TReads::Lookup)
        rule.Need = TNeed::Lookup;
    return rule;
}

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
    }
    return false;
}

void TServerRights::Check(const TBaseDatabaseDataModule &Session, const QString &Call)
{
    const TRule rule = RuleOf(Call);
    if (rule.Area == TArea::None || rule.Need == TNeed::Nothing || rule.Need == TNeed::Lookup)
        return;
    const QString viewRefusal = Table().value(Call.left(Call.indexOf(QLatin1Char('.'))).toUpper()).viewRefusal;
    if (Session.AppType() == kBackOffice) {
        if (!LevelAllows(LevelOf(Session.KDVUserPermissions(), rule.Area), rule.Need))
            Refuse(rule.Area, rule.Need, viewRefusal);
        return;
    }
    // The other programs have no ledger levels: the books are a manager's or
    // an administrator's there. Their other areas follow the modules' own
    // rules for those programs.
    if (rule.Area == TArea::Ledger && Session.UserAuthorization() != 0 && Session.UserAuthorization() != 2)
        Refuse(rule.Area, rule.Need, viewRefusal);
}

QStringList TServerRights::Classes()
{
    QStringList list;
    for (const TClassEntry &e : Table())
        list << e.name;
    list.sort();
    return list;
}

TServerRights::TArea TServerRights::AreaOf(const QString &ServerClass)
{
    return Table().value(ServerClass.toUpper()).area;
}
