#include "database/schema/AgencyStarterRows.h"

#include "database/schema/BuiltInHeaderFooters.h"

#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QSet>

#include <iterator>

namespace {

struct TCategory
{
    int Type;
    const char *Name;
    int PostRule;  // 1 debit accounts, -1 credit accounts
};

// One category per leading digit of a four-digit account number, so the
// accounts of a usual chart (1000 to 9999) are all accepted and land in the
// statement section their number says.
const TCategory kCategories[] = {
    {1, "Assets", 1},
    {2, "Liabilities", -1},
    {3, "Capital", -1},
    {4, "Sales", -1},
    {5, "Cost Of Sales", 1},
    {6, "Expenses (6000)", 1},
    {7, "Expenses (7000)", 1},
    {8, "Expenses (8000)", 1},
    {9, "Expenses (9000)", 1},
};

const char *const kTravelCategories[] = {"Air", "Hotel", "Car", "Cruise", "Tour",
                                         "Rail", "Transportation", "Insurance", "Service Fee", "Other"};

struct TTravelType
{
    int No;
    int Category;
    const char *Name;
    const char *SubmitTo;  // A settlement plan, S supplier, C commission tracking
};

// Listed in the order the lists show them. "Intl Air" is the air type the
// interface books international tickets to; the travel-type window asks for
// one whose name starts with "INTL".
const TTravelType kTravelTypes[] = {
    {1, 1, "Air", "A"},        {11, 1, "Intl Air", "A"}, {2, 2, "Hotel", "C"},
    {3, 3, "Car", "C"},        {4, 4, "Cruise", "S"},    {5, 5, "Tour", "S"},
    {6, 6, "Rail", "S"},       {7, 7, "Transportation", "S"}, {8, 8, "Insurance", "S"},
    {9, 9, "Service Fee", "S"}, {10, 10, "Other", "S"},
};

// The accounts kept per travel type: sales, cost of sales, commission,
// overrides, VAT on sales, VAT on cost of sales.
const int kTravelTypeKinds[] = {1, 2, 3, 4, 8, 9};
const int kMiscKind = 7;

// The miscellaneous accounts by setup number, named as the G/L setup window
// labels them for the first country version; the window writes its own
// label back when it saves.
const char *const kMiscNames[] = {"Client Balances",
                                  "Vendor Balances",
                                  "ARC Balances",
                                  "Retained Earnings",
                                  "Operating Payable",
                                  "CC Merchant Receivables",
                                  "ARC Adjustments",
                                  "GST Payable",
                                  "QST Payable",
                                  "GST Receivable",
                                  "CC Merchant Fee",
                                  "CC Merchant Discount",
                                  "Supplier CC  Receivable",
                                  "Inter-Branch Transfer"};

// Users rename and activate the ones they use; the window adds none.
const int kUDIDCount = 99;

// The group types by number: the groups dialog lists them in this order and
// the records of each kind look their groups up by these numbers; 10 to 13
// collect members. The program gives 8 and 9 no kind of record.
const char *const kGroupTypes[] = {"Agent",        "Client",     "Other",       "Vendor",           "Invoice",
                                   "Payment",      "Inv/Payment", "Group Type 8", "Group Type 9",    "Branch",
                                   "G/L Branch",   "Bank Account", "G/L Account", "Agent Adjustment", "Journal Entry"};

struct THeaderFooter
{
    int No;
    const char *Description;
    int Kind;
    const char *IsDefault;
    BuiltInHeaderFooters::TLayouts (*Layouts)();
};

// The program's own setups, each kind's first the default, so every report,
// invoice and statement has a layout to print with; users copy them.
const THeaderFooter kHeaderFooters[] = {
    {0, "Standard Report", 0, "Y", BuiltInHeaderFooters::Report},
    {1, "Standard Invoice", 1, "Y", BuiltInHeaderFooters::Invoice},
    {2, "Standard Statement", 2, "Y", BuiltInHeaderFooters::Statement},
    {3, "Blank Report", 0, "N", nullptr},
};

QVariantMap Agency(qint64 agencyNo)
{
    return {{QStringLiteral("AGENCYNO"), agencyNo}};
}

// The values of the first column, as numbers.
QSet<qint64> Keys(TSqlTransaction &t, const QString &sql, const QVariantMap &params)
{
    QSet<qint64> keys;
    for (const QVariantList &r : t.SelectRows(sql, params))
        keys << r.value(0).toLongLong();
    return keys;
}

void AddGLCategories(TSqlTransaction &t, qint64 agencyNo)
{
    // An agency with categories of its own keeps its chart as it is.
    if (t.SelectValue(QStringLiteral("select count(*) from GLCategory where Agency_LinkNo=:AGENCYNO"), Agency(agencyNo))
            .toLongLong() > 0)
        return;
    auto insert = t.Prepare(QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, "
                                           "Name, PostRule) values (:NO, :AGENCYNO, :NO, :MINGLNO, :MAXGLNO, :NAME, :POSTRULE)"));
    insert->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    for (const TCategory &c : kCategories) {
        insert->SetParam(QStringLiteral("NO"), c.Type);
        insert->SetParam(QStringLiteral("MINGLNO"), c.Type * 1000);
        insert->SetParam(QStringLiteral("MAXGLNO"), c.Type * 1000 + 999);
        insert->SetParam(QStringLiteral("NAME"), QString::fromLatin1(c.Name));
        insert->SetParam(QStringLiteral("POSTRULE"), c.PostRule);
        insert->Execute();
    }
}

void AddTravelCategories(TSqlTransaction &t)
{
    const QSet<qint64> have = Keys(t, QStringLiteral("select TravelCategoryNo from TravelCategory"), {});
    auto insert = t.Prepare(QStringLiteral("insert into TravelCategory (TravelCategoryNo, TravelCategory) values (:NO, :NAME)"));
    for (int no = 1; no <= int(std::size(kTravelCategories)); ++no) {
        if (have.contains(no))
            continue;
        insert->SetParam(QStringLiteral("NO"), no);
        insert->SetParam(QStringLiteral("NAME"), QString::fromLatin1(kTravelCategories[no - 1]));
        insert->Execute();
    }
}

void AddTravelTypes(TSqlTransaction &t, qint64 agencyNo)
{
    // Travel types are renamed, not added: an agency that has some keeps them.
    if (t.SelectValue(QStringLiteral("select count(*) from TravelType where Agency_LinkNo=:AGENCYNO"), Agency(agencyNo))
            .toLongLong() > 0)
        return;
    auto insert = t.Prepare(QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                           "TravelType, PrintInd, DefaultSubmitTo, IsDefault, SortNo) values (:NO, "
                                           ":AGENCYNO, :CATEGORY, :NAME, 'Y', :SUBMITTO, :ISDEFAULT, :SORTNO)"));
    insert->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    int sortNo = 0;
    for (const TTravelType &tt : kTravelTypes) {
        insert->SetParam(QStringLiteral("NO"), tt.No);
        insert->SetParam(QStringLiteral("CATEGORY"), tt.Category);
        insert->SetParam(QStringLiteral("NAME"), QString::fromLatin1(tt.Name));
        insert->SetParam(QStringLiteral("SUBMITTO"), QString::fromLatin1(tt.SubmitTo));
        insert->SetParam(QStringLiteral("ISDEFAULT"), QString::fromLatin1(sortNo == 0 ? "Y" : "N"));
        insert->SetParam(QStringLiteral("SORTNO"), ++sortNo);
        insert->Execute();
    }
}

// The setup rows (kind, number) of the agency that exist.
QSet<QPair<int, int>> SetupRows(TSqlTransaction &t, qint64 agencyNo)
{
    QSet<QPair<int, int>> rows;
    for (const QVariantList &r : t.SelectRows(QStringLiteral("select GLSetupType_LinkNo, SetupNumber from GLSetup where "
                                                             "Agency_LinkNo=:AGENCYNO"),
                                              Agency(agencyNo)))
        rows.insert({r.value(0).toInt(), r.value(1).toInt()});
    return rows;
}

void AddGLSetupRows(TSqlTransaction &t, qint64 agencyNo)
{
    const QSet<QPair<int, int>> have = SetupRows(t, agencyNo);
    auto insert = t.Prepare(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, SetupName) "
                                           "values (:KIND, :NO, :AGENCYNO, :NAME)"));
    insert->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    auto add = [&](int kind, int no, const QString &name) {
        if (have.contains({kind, no}))
            return;
        insert->SetParam(QStringLiteral("KIND"), kind);
        insert->SetParam(QStringLiteral("NO"), no);
        insert->SetParam(QStringLiteral("NAME"), name.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(name));
        insert->Execute();
    };
    for (int no = 1; no <= int(std::size(kMiscNames)); ++no)
        add(kMiscKind, no, QString::fromLatin1(kMiscNames[no - 1]));
    for (qint64 tt : Keys(t, QStringLiteral("select TravelTypeNo from TravelType where Agency_LinkNo=:AGENCYNO"),
                          Agency(agencyNo)))
        for (int kind : kTravelTypeKinds)
            add(kind, int(tt), QString());
    for (qint64 bank : Keys(t, QStringLiteral("select BankNo from Bank where Agency_LinkNo=:AGENCYNO"), Agency(agencyNo)))
        for (int kind : AgencyStarterRows::BankSetupKinds())
            add(kind, int(bank), QString());
}

// Inserts the numbered rows the agency lacks; Insert takes :NO, :AGENCYNO and :DESCRIPTION.
void AddMissing(TSqlTransaction &t, qint64 agencyNo, const QString &keysSql, const QString &insertSql,
                const QList<QPair<int, QString>> &rows)
{
    const QSet<qint64> have = Keys(t, keysSql, Agency(agencyNo));
    auto insert = t.Prepare(insertSql);
    insert->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    for (const auto &[no, description] : rows) {
        if (have.contains(no))
            continue;
        insert->SetParam(QStringLiteral("NO"), no);
        insert->SetParam(QStringLiteral("DESCRIPTION"), description);
        insert->Execute();
    }
}

void AddUDIDs(TSqlTransaction &t, qint64 agencyNo)
{
    QList<QPair<int, QString>> udids;
    for (int no = 1; no <= kUDIDCount; ++no)
        udids.append({no, QStringLiteral("UDID %1").arg(no)});
    AddMissing(t, agencyNo, QStringLiteral("select UDIDNo from UDIDDesc where Agency_LinkNo=:AGENCYNO"),
               QStringLiteral("insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) "
                              "values (:NO, :AGENCYNO, :DESCRIPTION, 'N')"),
               udids);
}

void AddGroupTypes(TSqlTransaction &t, qint64 agencyNo)
{
    QList<QPair<int, QString>> types;
    for (int no = 1; no <= int(std::size(kGroupTypes)); ++no)
        types.append({no, QString::fromLatin1(kGroupTypes[no - 1])});
    AddMissing(t, agencyNo, QStringLiteral("select GroupTypeNo from GroupType where Agency_LinkNo=:AGENCYNO"),
               QStringLiteral("insert into GroupType (GroupTypeNo, Agency_LinkNo, GroupType) "
                              "values (:NO, :AGENCYNO, :DESCRIPTION)"),
               types);
}

void AddUserDefinedFields(TSqlTransaction &t, qint64 agencyNo)
{
    // Lookup categories 54 and 55 are the two user-defined fields; their
    // setup list edits but never adds categories.
    AddMissing(t, agencyNo, QStringLiteral("select QMPLookupCatNo from QMPLookupCat where Agency_LinkNo=:AGENCYNO"),
               QStringLiteral("insert into QMPLookupCat (QMPLookupCatNo, Agency_LinkNo, Description, MaxLen, "
                              "IsFreeFlow) values (:NO, :AGENCYNO, :DESCRIPTION, 128, 'Y')"),
               {{54, QStringLiteral("User-Defined Field 1")}, {55, QStringLiteral("User-Defined Field 2")}});
}

// The four sections as parameters; an empty section is stored as null, as the designer
// leaves it.
void SetLayoutParams(TSqlStatement &s, const BuiltInHeaderFooters::TLayouts &l)
{
    auto blob = [](const QByteArray &b) { return b.isEmpty() ? QVariant() : QVariant(b); };
    s.SetParam(QStringLiteral("HEADER"), blob(l.Header));
    s.SetParam(QStringLiteral("FOOTER"), blob(l.Footer));
    s.SetParam(QStringLiteral("REPORTHEADER"), blob(l.ReportHeader));
    s.SetParam(QStringLiteral("REPORTFOOTER"), blob(l.ReportFooter));
}

void AddHeaderFooters(TSqlTransaction &t, qint64 agencyNo)
{
    if (t.SelectValue(QStringLiteral("select count(*) from ReportHeaderFooter where Agency_LinkNo=:AGENCYNO"),
                      Agency(agencyNo))
            .toLongLong() > 0)
        return;
    // Numbers 0 to 3 are the first agency's; another agency's come from the generator.
    const QSet<qint64> taken =
        Keys(t, QStringLiteral("select HeaderFooterNo from ReportHeaderFooter where HeaderFooterNo between 0 and 3"), {});
    auto insert = t.Prepare(QStringLiteral("insert into ReportHeaderFooter (HeaderFooterNo, Agency_LinkNo, Description, "
                                           "SetupInd, IsDefault, LeftMargin, TopMargin, RightMargin, BottomMargin, "
                                           "FirstPageOnly, AppType_LinkNo, Header, Footer, ReportHeader, ReportFooter) "
                                           "values (:NO, :AGENCYNO, :DESCRIPTION, :KIND, :ISDEFAULT, 0, 0, 0, 0, 'N', 1, "
                                           ":HEADER, :FOOTER, :REPORTHEADER, :REPORTFOOTER)"));
    insert->SetParam(QStringLiteral("AGENCYNO"), agencyNo);
    for (const THeaderFooter &h : kHeaderFooters) {
        insert->SetParam(QStringLiteral("NO"),
                         taken.isEmpty() ? qint64(h.No) : t.ReserveGeneratorBlock(QStringLiteral("HeaderFooterNo_Gen")));
        insert->SetParam(QStringLiteral("DESCRIPTION"), QString::fromLatin1(h.Description));
        insert->SetParam(QStringLiteral("KIND"), h.Kind);
        insert->SetParam(QStringLiteral("ISDEFAULT"), QString::fromLatin1(h.IsDefault));
        SetLayoutParams(*insert, h.Layouts ? h.Layouts() : BuiltInHeaderFooters::TLayouts{});
        insert->Execute();
    }
}

} // namespace

// Every agency has an "other" profile of its own for its deposits and
// withdrawals. Number 3 was the one such profile of the whole database: the
// first agency to get one keeps it (and the rows booked to it); another agency
// gets a new profile and its deposits and withdrawals move to it.
void AgencyStarterRows::AddDepositProfile(TSqlTransaction &t, qint64 agencyNo)
{
    if (DepositProfileNo(t, agencyNo) > 0)
        return;
    const qint64 former = FormerDepositProfileNo;
    const bool claimed =
        t.SelectValue(QStringLiteral("select count(*) from Vesko_Settings where FieldNo=:FIELDNO and FieldStrValue=:NO"),
                      {{QStringLiteral("FIELDNO"), DepositProfileSetting},
                       {QStringLiteral("NO"), QString::number(former)}})
            .toLongLong() > 0;
    const QList<QVariantList> owner =
        t.SelectRows(QStringLiteral("select Agency_LinkNo from Profile where ProfileNo=:NO"), {{QStringLiteral("NO"), former}});
    const bool keepFormer = !claimed && (owner.isEmpty() || owner[0].value(0).toLongLong() == agencyNo);
    const qint64 profileNo = keepFormer ? former : t.ReserveGeneratorBlock(QStringLiteral("ProfileNo_generator"));
    if (!keepFormer || owner.isEmpty())
        t.Execute(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                 "IsActive) values (:NO, :AGENCYNO, 'O', 'Deposits and Withdrawals', "
                                 "'DEPOSITS AND WITHDRAWALS', 'Y')"),
                  {{QStringLiteral("NO"), profileNo}, {QStringLiteral("AGENCYNO"), agencyNo}});
    t.Execute(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values "
                             "(:FIELDNO, :AGENCYNO, 'DEPOSITPROFILENO', :VALUE)"),
              {{QStringLiteral("FIELDNO"), DepositProfileSetting},
               {QStringLiteral("AGENCYNO"), agencyNo},
               {QStringLiteral("VALUE"), QString::number(profileNo)}});
    if (profileNo != former)
        t.Execute(QStringLiteral("update Payment set Profile_LinkNo=:NO where Agency_LinkNo=:AGENCYNO and "
                                 "PayType_LinkNo in (3,4) and Profile_LinkNo=:FORMER"),
                  {{QStringLiteral("NO"), profileNo}, {QStringLiteral("AGENCYNO"), agencyNo},
                   {QStringLiteral("FORMER"), former}});
}

qint64 AgencyStarterRows::DepositProfileNo(TSqlTransaction &t, qint64 agencyNo)
{
    const QList<QVariantList> rows =
        t.SelectRows(QStringLiteral("select FieldStrValue from Vesko_Settings where FieldNo=:FIELDNO and "
                                    "Agency_LinkNo=:AGENCYNO"),
                     {{QStringLiteral("FIELDNO"), DepositProfileSetting}, {QStringLiteral("AGENCYNO"), agencyNo}});
    return rows.isEmpty() ? 0 : rows[0].value(0).toString().toLongLong();
}

void AgencyStarterRows::AddDepositProfileToEveryAgency(TSqlTransaction &t)
{
    for (const QVariantList &r : t.SelectRows(QStringLiteral("select AgencyNo from Agency order by AgencyNo")))
        AddDepositProfile(t, r.value(0).toLongLong());
}

void AgencyStarterRows::Add(TSqlTransaction &t, qint64 agencyNo)
{
    AddGLCategories(t, agencyNo);
    AddTravelCategories(t);
    AddTravelTypes(t, agencyNo);
    AddGLSetupRows(t, agencyNo);
    AddUDIDs(t, agencyNo);
    AddGroupTypes(t, agencyNo);
    AddUserDefinedFields(t, agencyNo);
    AddHeaderFooters(t, agencyNo);
    AddDepositProfile(t, agencyNo);
    if (t.SelectValue(QStringLiteral("select count(*) from Vesko_Global where Agency_LinkNo=:AGENCYNO"), Agency(agencyNo))
            .toLongLong() == 0)
        t.Execute(QStringLiteral("insert into Vesko_Global (Agency_LinkNo) values (:AGENCYNO)"), Agency(agencyNo));
}

void AgencyStarterRows::AddToEveryAgency(TSqlTransaction &t)
{
    for (const QVariantList &r : t.SelectRows(QStringLiteral("select AgencyNo from Agency order by AgencyNo")))
        Add(t, r.value(0).toLongLong());
}

void AgencyStarterRows::AddGroupTypesToEveryAgency(TSqlTransaction &t)
{
    for (const QVariantList &r : t.SelectRows(QStringLiteral("select AgencyNo from Agency order by AgencyNo")))
        AddGroupTypes(t, r.value(0).toLongLong());
}

QList<int> AgencyStarterRows::BankSetupKinds()
{
    return {5, 6};
}

QString AgencyStarterRows::BankSetupRowSQL()
{
    return QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo) select cast(:Kind as integer), "
                          "B.BankNo, B.Agency_LinkNo from Bank B where B.BankNo=:BankNo and B.Agency_LinkNo=:AgencyNo and "
                          "not exists (select * from GLSetup S where S.GLSetupType_LinkNo=:Kind and "
                          "S.SetupNumber=B.BankNo and S.Agency_LinkNo=B.Agency_LinkNo)");
}

QString AgencyStarterRows::DeleteBankSetupRowsSQL()
{
    return QStringLiteral("delete from GLSetup where GLSetupType_LinkNo in (5,6) and SetupNumber=:BankNo and "
                          "Agency_LinkNo=:AgencyNo");
}

void AgencyStarterRows::FillEmptyBuiltInLayouts(TSqlTransaction &t)
{
    auto update = t.Prepare(QStringLiteral("update ReportHeaderFooter set Header=:HEADER, Footer=:FOOTER, "
                                           "ReportHeader=:REPORTHEADER, ReportFooter=:REPORTFOOTER where "
                                           "Description=:DESCRIPTION and SetupInd=:KIND and Header is null and "
                                           "Footer is null and ReportHeader is null and ReportFooter is null"));
    for (const THeaderFooter &h : kHeaderFooters) {
        if (!h.Layouts)
            continue;
        update->SetParam(QStringLiteral("DESCRIPTION"), QString::fromLatin1(h.Description));
        update->SetParam(QStringLiteral("KIND"), h.Kind);
        SetLayoutParams(*update, h.Layouts());
        update->Execute();
    }
}
