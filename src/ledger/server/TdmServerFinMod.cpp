/*
 * Builds a single summary row for an agency, period and optional branch, holding invoice and air
 * figures, agency size settings and two nested tables of revenue and expense totals per category.
 * GetData drives it all: it reads the request first, because the where-clause builders depend on
 * the stored period and parameters. It then seeds the nested tables with a zeroed row per
 * category, and the grouped queries that follow add into those rows by category number. The
 * queries run one after another through one shared detail query, and the clause builders reuse one
 * condition list, so each hands back finished text before the next starts.
 */
#include "ledger/server/TdmServerFinMod.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerFinMod)

namespace
{
// The casts are unchecked, so Name must be a field declared as ftDataSet in CreateFieldDefs. The
// reference returned belongs to the owner's field and is not to be deleted.
TClientDataSet &Nested(TDataSet &Owner, const QString &Name)
{
    return *static_cast<TClientDataSet *>(static_cast<TDataSetField *>(Owner.FieldByName(Name))->NestedDataSet());
}

// The row of Rows whose CategoryNo is Category; false when there is none.
bool Locate(TClientDataSet &Rows, int Category)
{
    // The search moves the cursor of Rows and leaves it on the match, which is the row AddTo then
    // edits. After a miss the cursor is at the end, so callers must test the result before adding.
    for (Rows.First(); !Rows.Eof(); Rows.Next())
        if (Rows.FieldByName(QStringLiteral("CategoryNo"))->AsInteger() == Category)
            return true;
    return false;
}

// Adds Value to one field of the current row, so a successful Locate has to come first. Totals
// build up over several queries: a field at 300 given 120 ends at 420.
void AddTo(TClientDataSet &Rows, const QString &Field, qint64 Value)
{
    Rows.Edit();
    TField *f = Rows.FieldByName(Field);
    f->SetAsLargeInt(f->AsLargeInt() + Value);
    Rows.Post();
}

// The four size settings of the agency, in the master row's order.
constexpr std::pair<const char *, int> SizeSettings[] = {
    {"CRTCount", 1004}, {"EmployeeCount", 1001}, {"SalesEmployeeCount", 1002}, {"SquareFootage", 1005}};
} // namespace

// Field order matters in the nested tables: GetData zeroes everything from index 2 on, so the
// category number and name must stay first and only numeric totals may follow them.
void TdmServerFinMod::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("InvoiceCount"), ftInteger);
    FieldDefs.Add(QStringLiteral("AirGrossFare"), ftLargeint);
    FieldDefs.Add(QStringLiteral("AirSegCount"), ftInteger);
    // The names come from the same table that GetData later uses to fill these fields, so a new
    // size setting needs only a new entry there.
    for (const auto &[name, setting] : SizeSettings)
        FieldDefs.Add(QString::fromLatin1(name), ftInteger);
    TFieldDefs &revenue = FieldDefs.Add(QStringLiteral("RevenueCDS"), ftDataSet).ChildDefs();
    revenue.Add(QStringLiteral("CategoryNo"), ftInteger);
    revenue.Add(QStringLiteral("CategoryName"), ftString, 40);
    revenue.Add(QStringLiteral("BookingCount"), ftInteger);
    revenue.Add(QStringLiteral("TotalSales"), ftLargeint);
    revenue.Add(QStringLiteral("TotalCostOfSales"), ftLargeint);
    TFieldDefs &expense = FieldDefs.Add(QStringLiteral("ExpenseCDS"), ftDataSet).ChildDefs();
    expense.Add(QStringLiteral("CategoryNo"), ftInteger);
    expense.Add(QStringLiteral("CategoryName"), ftString, 40);
    expense.Add(QStringLiteral("TotalExpenses"), ftLargeint);
    expense.Add(QStringLiteral("TotalFixed"), ftLargeint);
    expense.Add(QStringLiteral("TotalVariable"), ftLargeint);
}

void TdmServerFinMod::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchNo"));
    Params.CreateParam(ftBoolean, QStringLiteral("PseudoPost"));
}

// Branch 0 counts as a real choice; null or a negative number means the request sets no branch
// filter. The clause builders and ReadRequest all ask here, so MODELBRANCH is bound exactly when a
// clause mentions it.
bool TdmServerFinMod::HasBranch()
{
    return !IsParamNull(QStringLiteral("BranchNo")) && GetParamAsInteger(QStringLiteral("BranchNo")) >= 0;
}

// Applies the requested period to whichever date column the caller's table uses: issue, payment or
// creation date. It reads m_range, so ReadRequest must have run for the current request.
QString TdmServerFinMod::Range(const QString &Column)
{
    return SQLProcs::DateRangeWhere(Column, m_range, QStringLiteral("RANGEFROM"), QStringLiteral("RANGETO"), true,
                                    DatabaseDM().DBType());
}

void TdmServerFinMod::ReadRequest()
{
    // Dates and the branch arrive as text over the wire: bound as read here.
    const auto date = [this](const QString &Name) {
        if (IsParamNull(Name))
            return QDateTime();
        const QDateTime d = GetParamAsDateTime(Name);
        // A date up to the end of 1900 is treated as not given: 1900-12-31 becomes an invalid
        // QDateTime, while 1901-01-01 is kept.
        return d.isValid() && d.date().year() > 1900 ? d : QDateTime();
    };
    const QDateTime from = date(QStringLiteral("FromDate")), to = date(QStringLiteral("ToDate"));
    m_range = TSQLParamMap();
    m_range.Set(QStringLiteral("RANGEFROM"), from).Set(QStringLiteral("RANGETO"), to);
    // Clearing first keeps a date or branch of an earlier request from being bound again when the
    // new request leaves it out.
    GeneratedParams.clear();
    if (from.isValid())
        GeneratedParams.insert(QStringLiteral("RANGEFROM"), from);
    if (to.isValid())
        GeneratedParams.insert(QStringLiteral("RANGETO"), to);
    if (HasBranch())
        GeneratedParams.insert(QStringLiteral("MODELBRANCH"), GetParamAsInteger(QStringLiteral("BranchNo")));
}

// The agency condition is added unconditionally, so the result is never empty, and GetData relies
// on that when it appends further conditions starting with "and". Rows whose pay status is null
// drop out too, since a comparison of null with 'V' is not true in SQL.
QString TdmServerFinMod::InvoiceWhere()
{
    WhereSQL.clear();
    AddWhere(Range(QStringLiteral("I.IssueDate")));
    AddWhere(QStringLiteral("I.Agency_LinkNo=:AgencyNo"));
    AddWhere(QStringLiteral("I.InvoiceType_LinkCode='S'"));
    AddWhere(QStringLiteral("I.PayStatus_LinkCode<>'V'"));
    if (HasBranch())
        AddWhere(QStringLiteral("I.Branch_LinkNo=:MODELBRANCH"));
    AddBranchRestrictionWhere(QStringLiteral("I.Branch_LinkNo"));
    return SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
}

QString TdmServerFinMod::PaymentWhere()
{
    WhereSQL.clear();
    AddWhere(Range(QStringLiteral("P.PaymentDate")));
    if (HasBranch())
        AddWhere(QStringLiteral("I.Branch_LinkNo=:MODELBRANCH"));
    AddWhere(QStringLiteral("P.Agency_LinkNo=:AgencyNo"));
    AddWhere(QStringLiteral("P.SubmitTo_LinkCode in ('C','V')"));
    AddWhere(QStringLiteral("I.InvoiceType_LinkCode='S'"));
    AddWhere(QStringLiteral("B.SubmitTo_LinkCode='C'"));
    return SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
}

QString TdmServerFinMod::JournalWhere()
{
    WhereSQL.clear();
    AddWhere(Range(QStringLiteral("J.CreationDate")));
    AddWhere(QStringLiteral("J.Agency_LinkNo=:AgencyNo"));
    AddWhere(QStringLiteral("J.JEType_LinkNo in (1,2)"));
    // A null PseudoPost acts like false: only entries with a post date are taken. When it is true,
    // unposted entries are included as well.
    if (IsParamNull(QStringLiteral("PseudoPost")) || !GetParamAsBoolean(QStringLiteral("PseudoPost")))
        AddWhere(QStringLiteral("J.PostDate is not null"));
    // Journal lines carry the G/L branch, not the sales branch, so the requested branch is
    // translated first. If branches 3 and 4 both point to G/L branch 1, asking for either gives
    // the journal totals of G/L branch 1 as a whole.
    if (HasBranch())
        AddWhere(QStringLiteral("JD.Branch_LinkNo=(select BR.GLBranch_LinkNo from Branch BR where "
                                "BR.BranchNo=:MODELBRANCH and BR.Agency_LinkNo=:AgencyNo)"));
    return SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
}

// Runs Sql and hands each result row to Add. DetailQuery is a shared member that stays open during
// the loop, so Add must not start another query through this method or SingleValue.
void TdmServerFinMod::ForEachRow(const QString &Sql, const std::function<void(TQueryResultDataSet &Row)> &Add,
                                 bool CheckAgency)
{
    DetailQuery.SetSQL(Sql);
    AssignProviderParams(DetailQuery, CheckAgency);
    LogQueryStart(DetailQuery);
    LogQueryParams(DetailQuery);
    OpenQuery(DetailQuery, true);
    for (TQueryResultDataSet *rows = DetailQuery.Rows(); rows && !rows->Eof(); rows->Next())
        Add(*rows);
    DetailQuery.Close();
}

qint64 TdmServerFinMod::SingleValue(const QString &Sql)
{
    // The zero stands when the query returns no row; with several rows the last one would win, so
    // the callers pass ungrouped aggregates, which return exactly one.
    qint64 value = 0;
    ForEachRow(Sql, [&value](TQueryResultDataSet &Row) { value = Row.Fields(0)->AsLargeInt(); });
    return value;
}

void TdmServerFinMod::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    ReadRequest();
    // The master row is posted empty before the nested tables are filled, so that their rows have
    // a record to belong to. Its own values are written at the end.
    DataSet.Append();
    DataSet.Post();
    TClientDataSet &revenue = Nested(DataSet, QStringLiteral("RevenueCDS"));
    TClientDataSet &expense = Nested(DataSet, QStringLiteral("ExpenseCDS"));
    ForEachRow(QStringLiteral("select CategoryNo, CategoryTypeCode, Name CategoryName from FinModCategory order by "
                              "CategoryNo"),
               [&](TQueryResultDataSet &Row) {
                   // Type 'R' goes to the revenue table and every other type code to the expense
                   // table. A category therefore sits in one table only, and a later total looked
                   // up in the other finds no row and is left out.
                   TClientDataSet &rows = Row.Fields(1)->AsString() == QLatin1String("R") ? revenue : expense;
                   rows.Append();
                   rows.FieldByName(QStringLiteral("CategoryNo"))->SetAsInteger(Row.Fields(0)->AsInteger());
                   rows.FieldByName(QStringLiteral("CategoryName"))->SetAsString(Row.Fields(2)->AsString());
                   // Starting at zero gives AddTo a number to add to and lets categories without
                   // any activity still appear in the result.
                   for (int i = 2; i < rows.FieldCount(); ++i)
                       rows.Fields(i)->SetAsLargeInt(0);
                   rows.Post();
               },
               false); // one list for every agency

    // Every join keeps to the agency of the row it starts from.
    const QString invoiceWhere = InvoiceWhere();
    // These fragments are joined as text, so each ends in a space and has to come before the where
    // clause. The left joins keep invoices without bookings at first, but the later conditions on
    // B and TT remove them.
    const QString bookings = QStringLiteral(
        "from Invoice I left join Booking B on B.Invoice_LinkNo=I.InvoiceNo and B.Agency_LinkNo=I.Agency_LinkNo ");
    const QString airTypes = QStringLiteral(
        "left join TravelType TT on TT.TravelTypeNo=B.TravelType_LinkNo and TT.Agency_LinkNo=B.Agency_LinkNo ");
    // A booking's category is found in steps: its travel type selects the setup row of type 1,
    // that row names a G/L account, and the account carries the category.
    const QString categories = QStringLiteral(
        "left join GLSetup GS1 on GS1.SetupNumber=B.TravelType_LinkNo and GS1.GLSetupType_LinkNo=1 and "
        "GS1.Agency_LinkNo=B.Agency_LinkNo left join GL G on G.GLNo=GS1.GL_LinkNo and G.Agency_LinkNo=GS1.Agency_LinkNo ");
    const qint64 invoiceCount = SingleValue(QStringLiteral("select count(I.InvoiceNo) from Invoice I ") + invoiceWhere);
    const qint64 airFare =
        SingleValue(QStringLiteral("select cast(sum(B.TotalFare) as bigint) ") + bookings + airTypes + invoiceWhere +
                    QStringLiteral(" and B.ClientPayStatus_LinkCode<>'V' and TT.TravelCategory_LinkNo=1"));
    const qint64 segments = SingleValue(
        QStringLiteral("select count(*) ") + bookings + airTypes +
        QStringLiteral("left join Segments S on S.Booking_LinkNo=B.BookingNo and S.Agency_LinkNo=B.Agency_LinkNo ") +
        invoiceWhere + QStringLiteral(" and B.ClientPayStatus_LinkCode<>'V' and TT.TravelCategory_LinkNo=1"));
    // A null group gathers bookings for which the left joins found no account or category, and it
    // is skipped. Both count queries use this function and add up without overlap, as the first
    // takes bookings submitted to 'A' or 'S' and the second only 'C'.
    const auto addCount = [&revenue](TQueryResultDataSet &Row) {
        if (!Row.Fields(0)->IsNull() && Locate(revenue, Row.Fields(0)->AsInteger()))
            AddTo(revenue, QStringLiteral("BookingCount"), Row.Fields(1)->AsLargeInt());
    };
    ForEachRow(QStringLiteral("select G.Category_LinkNo CategoryNo, count(B.BookingNo) BookingCount ") + bookings +
                   categories + invoiceWhere +
                   QStringLiteral(" and B.ClientPayStatus_LinkCode<>'V' and B.SubmitTo_LinkCode in ('A','S') group by "
                                  "G.Category_LinkNo order by G.Category_LinkNo"),
               addCount);
    // Commission-tracking bookings count once they are paid.
    ForEachRow(QStringLiteral("select G.Category_LinkNo CategoryNo, count(B.BookingNo) BookingCount from Payment P "
                              "left join PayDtl PD on PD.Payment_LinkNo=P.PaymentNo and PD.Agency_LinkNo=P.Agency_LinkNo "
                              "left join Booking B on B.BookingNo=PD.Booking_LinkNo and B.Agency_LinkNo=PD.Agency_LinkNo "
                              "left join Invoice I on I.InvoiceNo=B.Invoice_LinkNo and I.Agency_LinkNo=B.Agency_LinkNo ") +
                   categories + PaymentWhere() +
                   QStringLiteral(" group by G.Category_LinkNo order by G.Category_LinkNo"),
               addCount);

    // Sales and cost of sales: credits less debits on the travel types'
    // setup accounts of each kind.
    const QString journalWhere = JournalWhere();
    // Each pass handles one setup type. The GLCategory join supplies the sign rule by account
    // number range, so an account outside all ranges contributes nothing, and one inside two
    // ranges would be summed twice.
    for (int type = 1; type <= 4; ++type)
        ForEachRow(QStringLiteral("select G.Category_LinkNo CategoryNo, cast(sum(-JD.Amount*GC.PostRule) as bigint) "
                                  "Total from JE J join JEDtl JD on J.JERecordNo=JD.JERecord_LinkNo join GL G on "
                                  "G.GLNo=JD.GL_LinkNo and G.Agency_LinkNo=JD.Agency_LinkNo join GLCategory GC on "
                                  "JD.GL_LinkNo between GC.MinGLNo and GC.MaxGLNo and GC.Agency_LinkNo=JD.Agency_LinkNo ") +
                       journalWhere +
                       QStringLiteral(" and JD.GL_LinkNo in (select distinct GS.GL_LinkNo from GLSetup GS where "
                                      "GS.GLSetupType_LinkNo=%1 and GS.Agency_LinkNo=:AgencyNo) group by "
                                      "G.Category_LinkNo order by G.Category_LinkNo")
                           .arg(type),
                   [&revenue, type](TQueryResultDataSet &Row) {
                       if (Row.Fields(0)->IsNull() || !Locate(revenue, Row.Fields(0)->AsInteger()))
                           return;
                       const qint64 total = Row.Fields(1)->AsLargeInt();
                       // Types 1 and 3 are sales, 2 and 4 cost of sales. With a PostRule of 1, an
                       // amount of -800 under type 1 adds 800 to sales; an amount of 500 under
                       // type 2 sums to -500 and is negated again, so cost grows by 500.
                       if (type == 1 || type == 3)
                           AddTo(revenue, QStringLiteral("TotalSales"), total);
                       else
                           AddTo(revenue, QStringLiteral("TotalCostOfSales"), -total);
                   });
    // Expenses are summed with the sign of the journal amount, without PostRule. Grouping by
    // ExpType gives up to two rows per category, one fixed and one variable.
    ForEachRow(QStringLiteral("select G.Category_LinkNo CategoryNo, G.ExpType, cast(sum(JD.Amount) as bigint) Total "
                              "from JE J join JEDtl JD on J.JERecordNo=JD.JERecord_LinkNo join GL G on "
                              "JD.GL_LinkNo=G.GLNo and G.Agency_LinkNo=JD.Agency_LinkNo ") +
                   journalWhere +
                   QStringLiteral(" and G.ExpType in ('F', 'V') group by G.Category_LinkNo, G.ExpType order by "
                                  "G.Category_LinkNo, G.ExpType"),
               [&expense](TQueryResultDataSet &Row) {
                   if (Row.Fields(0)->IsNull() || !Locate(expense, Row.Fields(0)->AsInteger()))
                       return;
                   const qint64 total = Row.Fields(2)->AsLargeInt();
                   // The query admits only 'F' and 'V', so anything but 'F' is variable here. Rows
                   // of 300 fixed and 120 variable leave that category with 420 in TotalExpenses.
                   AddTo(expense,
                         Row.Fields(1)->AsString() == QLatin1String("F") ? QStringLiteral("TotalFixed")
                                                                         : QStringLiteral("TotalVariable"),
                         total);
                   AddTo(expense, QStringLiteral("TotalExpenses"), total);
               });

    DataSet.Edit();
    DataSet.FieldByName(QStringLiteral("InvoiceCount"))->SetAsInteger(int(invoiceCount));
    DataSet.FieldByName(QStringLiteral("AirGrossFare"))->SetAsLargeInt(airFare);
    DataSet.FieldByName(QStringLiteral("AirSegCount"))->SetAsInteger(int(segments));
    // Settings are stored as text, and toInt yields 0 for what is not a whole number: " 12 " gives
    // 12, an empty text or "12.5" gives 0.
    for (const auto &[name, setting] : SizeSettings)
        DataSet.FieldByName(QString::fromLatin1(name))
            ->SetAsInteger(DatabaseDM().GetGlobalSetting(setting).trimmed().toInt());
    DataSet.Post();
    // The lookups left the nested cursors on arbitrary rows, so they are moved back for whoever
    // reads the result from the current position.
    revenue.First();
    expense.First();
    DataSet.First();
}
