/*
 * Provides the common part of reports that list profiles with their bookings in up to three date
 * ranges. GetData takes the ranges one after another: BuildRangeSelect resets and fills the
 * condition lists, ComposeBranches can turn them into a union of selects, and FetchRange folds the
 * rows under their profile before the sums are added up. PostProcess then filters, cuts and
 * records the finished rows. The condition lists and GeneratedParams are shared state, so
 * conditions must be added after the reset and before the statement is composed.
 */
#include "salesreports/server/TdmServerBaseActivity.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "salesreports/server/CrossRefInsert.h"

#include <QRegularExpression>
#include <QThread>

namespace
{
// Filled from the nested rows after the fetch, never copied from a query row.
const QString kSumFields = QStringLiteral(
    "SumTotalFare1,SumCommAmt1,SumRemitAmt1,SumTotalFare2,SumCommAmt2,SumRemitAmt2,SumTotalFare3,SumCommAmt3,"
    "SumRemitAmt3,InvoiceCount1,InvoiceCount2,InvoiceCount3");
} // namespace

TdmServerBaseActivity::TdmServerBaseActivity()
{
    // A profile list is kept per login and agency; GenerateCrossRef binds both parameters and
    // replaces the whole list.
    ClearCrossRef.SetSQL(
        QStringLiteral("Delete From ProfileCrossRef Where LoginName=:LoginName and Agency_LinkNo=:Agency_LinkNo"));
    // The agency belongs to the row: the delete above finds the rows by it.
    InsertCrossRef.SetSQL(QStringLiteral("Insert Into ProfileCrossRef(Profile_LinkNo, ProfileType_LinkCode, LoginName, "
                                         "Agency_LinkNo)\nvalues (:ProfileNo, :ProfileType_LinkCode, :LoginName, "
                                         ":Agency_LinkNo)"));
}

TdmServerBaseActivity::~TdmServerBaseActivity() = default;

void TdmServerBaseActivity::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("ProfileNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ProfileType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 80);
    FieldDefs.Add(QStringLiteral("InterfaceID"), ftString, 20);
    for (int k = 1; k <= 3; ++k)
        for (const char *name : {"SumTotalFare%1", "SumCommAmt%1", "SumRemitAmt%1"})
            FieldDefs.Add(QString::fromLatin1(name).arg(k), ftLargeint);
    // FetchRange and GetData build these names from the same pattern, so a renamed field or a
    // fourth range has to be changed there too.
    for (int k = 1; k <= 3; ++k)
        AddInvoiceRangeDef(FieldDefs, QStringLiteral("InvoiceRange%1CDS").arg(k));
}

void TdmServerBaseActivity::AddInvoiceRangeDef(TFieldDefs &FieldDefs, const QString &Name)
{
    TFieldDefs &r = FieldDefs.Add(Name, ftDataSet).ChildDefs();
    r.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    r.Add(QStringLiteral("BookingNo"), ftLargeint);
    r.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    r.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    r.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    r.Add(QStringLiteral("IssueDate"), ftDateTime);
    r.Add(QStringLiteral("TravelType_LinkNo"), ftInteger);
    r.Add(QStringLiteral("TravelType"), ftString, 40);
    // GetData adds up TotalFare, CommAmt and RemitAmt over these rows; TaxAmt is carried without a
    // sum.
    for (const char *name : {"TotalFare", "CommAmt", "TaxAmt", "RemitAmt"})
        r.Add(QString::fromLatin1(name), ftLargeint);
}

void TdmServerBaseActivity::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    for (const char *name : {"Format", "InvoiceStatus", "SortBy", "TopX", "ProfileGroupCond", "delay"})
        Params.CreateParam(ftInteger, QString::fromLatin1(name));
    for (const char *name : {"SubmitToARC", "SubmitToSupplier", "SubmitToQuorvel", "GenXRef"})
        Params.CreateParam(ftBoolean, QString::fromLatin1(name));
    for (const char *name : {"TravelTypeList", "BranchList", "ProfileGroupValue"})
        Params.CreateParam(ftString, QString::fromLatin1(name));
    Params.CreateParam(ftFloat, QStringLiteral("MinTotal"));
    Params.CreateParam(ftFloat, QStringLiteral("MaxTotal"));
    for (int k = 1; k <= 3; ++k) {
        Params.CreateParam(ftDateTime, QStringLiteral("FromDate%1").arg(k));
        Params.CreateParam(ftDateTime, QStringLiteral("ToDate%1").arg(k));
    }
    Params.CreateParam(ftLargeint, QStringLiteral("ProfileNo"));
}

int TdmServerBaseActivity::InvoiceStatus()
{
    return IsParamNull(QStringLiteral("InvoiceStatus")) ? isAll : GetParamAsInteger(QStringLiteral("InvoiceStatus"));
}

bool TdmServerBaseActivity::Flag(const QString &Name)
{
    return !IsParamNull(Name) && GetParamAsBoolean(Name);
}

// One end is enough: a range with a from date and no to date is open-ended and still fetched.
bool TdmServerBaseActivity::RangeSent(int Range)
{
    return !IsParamNull(QStringLiteral("FromDate%1").arg(Range)) || !IsParamNull(QStringLiteral("ToDate%1").arg(Range));
}

// Turns the text of a parameter into a bound list condition on Column. For a BranchList of " Not
// In (1,'2')" the values are 1 and 2, negated, with BRANCHLIST_V as the base of their bound names,
// so the two lists do not overwrite each other. Null or blank text adds nothing, and an item that
// is not a number raises before a condition is added.
void TdmServerBaseActivity::AddListCondition(const QString &Column, const QString &ParamName)
{
    if (IsParamNull(ParamName))
        return;
    // Trimmed first because the pattern below is anchored at both ends, while the sent text may
    // start with a blank.
    QString text = GetParamAsString(ParamName).trimmed();
    if (text.isEmpty())
        return;
    // The check list's condition without a column: " In (1,2)", " Not In
    // (...)", "<>3" (quoted or not), or a plain comma list. Only numbers pass;
    // they are bound, the text never reaches the statement.
    bool negate = false;
    static const QRegularExpression in(QStringLiteral("^(not\\s+)?in\\s*\\((.*)\\)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = in.match(text); m.hasMatch()) {
        negate = !m.captured(1).isEmpty();
        text = m.captured(2);
    } else if (text.startsWith(QLatin1String("<>"))) {
        negate = true;
        text = text.mid(2);
    } else if (text.startsWith(QLatin1Char('='))) {
        text = text.mid(1);
    }
    QVariantList values;
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        // The length check keeps a lone quote from being taken as a pair; it then fails as a
        // number.
        if (item.size() >= 2 && item.startsWith(QLatin1Char('\'')) && item.endsWith(QLatin1Char('\'')))
            item = item.mid(1, item.size() - 2).trimmed();
        bool ok = false;
        const qint64 no = item.toLongLong(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid %1: %2").arg(ParamName, item));
        values << no;
    }
    AddWhere(ServerSQL::BoundInList(Column, ParamName.toUpper() + QStringLiteral("_V"), values, negate,
                                    GeneratedParams));
}

// Collects the conditions common to the ranges and returns no statement, which FetchRange takes as
// nothing to select. Code that builds a full statement has to call this first, since it empties
// the lists, and add its own conditions afterwards.
QString TdmServerBaseActivity::BuildRangeSelect(const QString &FromParamName, const QString &ToParamName)
{
    Q_UNUSED(FromParamName);
    Q_UNUSED(ToParamName);
    // The lists are refilled for each range; without the reset the second range would repeat the
    // conditions of the first.
    SelectSQLList.clear();
    WhereSQL.clear();
    WhereSQL1.clear();
    // Adding 0 makes the column an expression, which keeps a plain index on it out of the query
    // plan.
    AddBranchRestrictionWhere(QStringLiteral("I.Branch_LinkNo+0"));
    AddListCondition(QStringLiteral("I.Branch_LinkNo+0"), QStringLiteral("BranchList"));
    AddListCondition(QStringLiteral("B.TravelType_LinkNo"), QStringLiteral("TravelTypeList"));
    // A null status fails this comparison too, so such bookings are left out as well. The
    // condition also gives ComposeBranches a where clause to which it can append with And.
    AddWhere(QStringLiteral("B.ClientPayStatus_linkcode<>'V'"));
    return QString();
}

// Fills WhereSQL1 with one alternative per wanted submit-to kind and tells whether the invoice
// branch is needed. With the open status the caller's expressions apply, otherwise the kind's code
// alone: with ARC and supplier wanted and status open, the list is OpenARC, OpenSupplier.
bool TdmServerBaseActivity::InvoiceSubmitToConditions(const QString &OpenARC, const QString &OpenSupplier,
                                                      const QString &OpenQuorvel)
{
    WhereSQL1.clear();
    const int status = InvoiceStatus();
    // Closed bookings are selected through their payments, so this status has no invoice branch.
    if (status == isClosed)
        return false;
    const bool open = status == isOpen;
    if (WantsARC())
        WhereSQL1 << (open ? OpenARC : QStringLiteral("b.submitto_linkcode='A'"));
    if (WantsSupplier())
        WhereSQL1 << (open ? OpenSupplier : QStringLiteral("b.submitto_linkcode='S'"));
    // Status 1 takes the commission-tracking bookings by their payments.
    if (WantsQuorvel() && status != isAllClosedQuorvel)
        WhereSQL1 << (open ? OpenQuorvel : QStringLiteral("b.submitto_linkcode='C'"));
    return !WhereSQL1.isEmpty();
}

// Builds the condition for the ends of a range that were sent and puts their dates into
// GeneratedParams; with both ends null the result is empty, and callers then add no And. WholeDays
// compares with the start of a day as a moment, otherwise plain dates are compared with both ends
// included.
QString TdmServerBaseActivity::DateCondition(const QString &Column, const QString &FromParamName,
                                             const QString &ToParamName, bool WholeDays)
{
    QStringList parts;
    if (!IsParamNull(FromParamName)) {
        // The suffix keeps the two forms apart: one statement can use FromDate1 both as the date
        // FROMDATE1_D and as the moment FROMDATE1_P.
        const QString name = FromParamName.toUpper() + (WholeDays ? QStringLiteral("_P") : QStringLiteral("_D"));
        const QDate day = GetParamAsDateTime(FromParamName).date();
        GeneratedParams.insert(name, WholeDays ? QVariant(day.startOfDay()) : QVariant(day));
        parts << QStringLiteral("%1>=:%2").arg(Column, name);
    }
    if (!IsParamNull(ToParamName)) {
        const QDate day = GetParamAsDateTime(ToParamName).date();
        if (WholeDays) {
            // A payment made at any time of the to date counts.
            const QString name = ToParamName.toUpper() + QStringLiteral("_P");
            // For a to date of 31 March the bound is 1 April 00:00, itself excluded, so a payment
            // at 23:59 on the 31st is in.
            GeneratedParams.insert(name, day.addDays(1).startOfDay());
            parts << QStringLiteral("%1<:%2").arg(Column, name);
        } else {
            const QString name = ToParamName.toUpper() + QStringLiteral("_D");
            GeneratedParams.insert(name, day);
            parts << QStringLiteral("%1<=:%2").arg(Column, name);
        }
    }
    return parts.join(QStringLiteral(" And "));
}

QString TdmServerBaseActivity::IssueDateCondition(const QString &FromParamName, const QString &ToParamName)
{
    return DateCondition(QStringLiteral("I.IssueDate"), FromParamName, ToParamName, false);
}

QString TdmServerBaseActivity::PaymentDateCondition(const QString &FromParamName, const QString &ToParamName)
{
    return DateCondition(QStringLiteral("P.PaymentDate"), FromParamName, ToParamName, true);
}

QString TdmServerBaseActivity::WhereText() const
{
    return SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
}

QString TdmServerBaseActivity::TaxAmtSQL()
{
    // The parts need a coalesce of their own, since one null would make the whole sum null.
    return QStringLiteral("coalesce(b.Tax1Amt,0)+coalesce(b.Tax2Amt,0)+coalesce(b.Tax3Amt,0)+coalesce(b.Tax4Amt,0)+"
                          "coalesce(b.ClientGSTAmt,0)");
}

// Joins up to three selects into one statement: bookings by issue date, ARC and supplier bookings
// by payment date, and commission-tracking bookings by payment date. They share SelectList, which
// must end in a blank and can use the aliases i, b, pr and tt; p and pd exist in the payment
// selects alone. If no branch applies, the result is empty.
QString TdmServerBaseActivity::ComposeBranches(const QString &SelectList, const QString &ProfileLink,
                                               const QString &OpenStatusColumn, const QString &OpenQuorvelStatusColumn,
                                               const QString &ClosedDetailSide, const QString &FromParamName,
                                               const QString &ToParamName)
{
    // A booking whose travel type has no row of its own still counts.
    const QString profileAndType =
        QStringLiteral("join profile pr on pr.profileno=%1 "
                       "left join traveltype tt on tt.traveltypeno=b.traveltype_linkno and tt.Agency_LinkNo=b.Agency_LinkNo ")
            .arg(ProfileLink);
    // Taken once for the branches below, so a condition added to WhereSQL after this point is not
    // in the statement.
    const QString where = WhereText();
    auto open = [](const QString &Code, const QString &Column) {
        return QStringLiteral("(b.submitto_linkcode='%1' and b.%2='O')").arg(Code, Column);
    };
    QStringList branches;
    if (InvoiceSubmitToConditions(open(QStringLiteral("A"), OpenStatusColumn), open(QStringLiteral("S"), OpenStatusColumn),
                                  open(QStringLiteral("C"), OpenQuorvelStatusColumn))) {
        QString sql = SelectList + QStringLiteral("from invoice i join booking b on b.invoice_linkno=i.invoiceno ") +
                      profileAndType + where;
        if (const QString date = IssueDateCondition(FromParamName, ToParamName); !date.isEmpty())
            sql += QStringLiteral(" And ") + date;
        // The brackets hold the alternatives together; without them And would bind tighter than OR
        // and let bookings past the other conditions.
        sql += QStringLiteral(" And (") + SQLProcs::JoinConditions(WhereSQL1, QStringLiteral("OR")) +
               QStringLiteral(") And I.Agency_LinkNo=:AgencyNo ");
        branches << sql;
    }
    // The join runs over payment details, so a booking with two matching details gives two joined
    // rows.
    const QString payments = SelectList +
                             QStringLiteral("from payment p join paydtl pd on pd.payment_linkno=p.paymentno "
                                            "join booking b on pd.booking_linkno=b.bookingno "
                                            "join invoice i on b.invoice_linkno=i.invoiceno ") +
                             profileAndType + where + QStringLiteral(" And p.paytype_linkno in (1,2) And p.Agency_LinkNo=:AgencyNo");
    const QString paidDate = PaymentDateCondition(FromParamName, ToParamName);
    if (ClosedPaymentBranch()) {
        QStringList kinds;
        if (WantsARC())
            kinds << QStringLiteral("b.submitto_linkcode='A'");
        if (WantsSupplier())
            kinds << QStringLiteral("b.submitto_linkcode='S'");
        // ClosedDetailSide follows the column name directly and has to bring its own operator,
        // such as ='V'. At least one kind must be wanted when this branch runs, because an empty
        // list would leave empty brackets in the statement.
        QString sql = payments + QStringLiteral(" And pd.profiletype_linkcode") + ClosedDetailSide + QStringLiteral(" And (") +
                      kinds.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
        if (!paidDate.isEmpty())
            sql += QStringLiteral(" And ") + paidDate;
        branches << sql;
    }
    if (ClosedQuorvelBranch()) {
        QString sql = payments + QStringLiteral(" And pd.profiletype_linkcode='V' And p.submitto_linkcode In ('C','V') "
                                                "And b.submitto_linkcode='C'");
        if (!paidDate.isEmpty())
            sql += QStringLiteral(" And ") + paidDate;
        branches << sql;
    }
    SelectSQLList = branches;
    // UNION ALL keeps equal rows from different branches; a plain UNION would merge them.
    return branches.join(QStringLiteral(" UNION ALL "));
}

// Filters profiles by their group entries in Marketing, as chosen by ProfileGroupCond; Column is
// the profile number in the outer select. The tests are subselects and not joins, so a profile
// with several groups is not repeated in the result.
void TdmServerBaseActivity::AddProfileGroupWhere(const QString &Column, const QString &AgencyColumn)
{
    const int cond = IsParamNull(QStringLiteral("ProfileGroupCond")) ? 0
                                                                       : GetParamAsInteger(QStringLiteral("ProfileGroupCond"));
    const QString value = IsParamNull(QStringLiteral("ProfileGroupValue"))
                              ? QString()
                              : GetParamAsString(QStringLiteral("ProfileGroupValue")).trimmed();
    const QString groups = QStringLiteral("(Select Profile_LinkNo from Marketing Where MarketingType_LinkNo=1 And "
                                          "Agency_LinkNo=:AgencyNo And %1)");
    // Only group entries (marketing type 1) make a profile's group blank or not.
    const QString anyGroup = QStringLiteral("Exists (Select MarketingNo From Marketing Where Profile_LinkNo=%1 And "
                                            "Agency_LinkNo=%2 And MarketingType_LinkNo=1)")
                                 .arg(Column, AgencyColumn);
    switch (cond) {
    // The Not stands outside the subselect: a profile with the groups GOLD and VIP is dropped for
    // "not equal GOLD". A negated comparison inside would keep it because of its VIP entry.
    case SQLProcs::scNotEqual:
        AddWhere(Column + QStringLiteral(" Not In ") +
                 groups.arg(QStringLiteral("MarketingValue=Upper(:ProfileGroupValue)")));
        break;
    case SQLProcs::scBlank:
        AddWhere(QStringLiteral("Not ") + anyGroup);
        break;
    case SQLProcs::scNotBlank:
        AddWhere(anyGroup);
        break;
    // Here too the positive list is looked up and then excluded, which is why scIn is passed; an
    // empty value adds no condition.
    case SQLProcs::scNotIn:
        if (!value.isEmpty())
            AddWhere(Column + QStringLiteral(" Not In ") +
                     groups.arg(BuildStringCompareSQL(QStringLiteral("MarketingValue"), QStringLiteral("ProfileGroupValue"),
                                                      false, true, true, SQLProcs::scIn)));
        break;
    case SQLProcs::scEqual:
    case SQLProcs::scStartingWith:
    case SQLProcs::scContains:
    case SQLProcs::scIn:
        if (!value.isEmpty())
            AddWhere(Column + QStringLiteral(" In ") +
                     groups.arg(BuildStringCompareSQL(QStringLiteral("MarketingValue"), QStringLiteral("ProfileGroupValue"),
                                                      false, true, true, cond)));
        break;
    default:
        break;
    }
}

TClientDataSet &TdmServerBaseActivity::Nested(TDataSet &DataSet, const QString &FieldName)
{
    return *static_cast<TDataSetField *>(DataSet.FieldByName(FieldName))->NestedDataSet();
}

void TdmServerBaseActivity::WaitDelay()
{
    if (IsParamNull(QStringLiteral("delay")))
        return;
    // A request holds its worker a minute at the most.
    const int tenths = qBound(0, GetParamAsInteger(QStringLiteral("delay")), 60) * 10;
    // A delay of 5 makes 50 steps of 100 ms, one of 90 is cut to 600 steps and a negative one to
    // none. The short steps let a cancel request take effect during the wait.
    for (int step = 1; step <= tenths; ++step) {
        QThread::msleep(100);
        CheckCancelQuery(step, true, QStringLiteral("Delay"));
    }
}

// Runs the statement of one range and merges its rows into DataSet: ProfileNo is the key of the
// profile row, InvoiceNo and BookingNo are the keys in that range's nested set.
void TdmServerBaseActivity::FetchRange(TClientDataSet &DataSet, int Range)
{
    const QString sql = BuildRangeSelect(QStringLiteral("FromDate%1").arg(Range), QStringLiteral("ToDate%1").arg(Range));
    // No submit-to kind asked for: nothing to select.
    if (sql.isEmpty())
        return;
    ProcessMasterDetailQuery(DetailQuery, DataSet, ExpandMacros(sql), QStringLiteral("ProfileNo"),
                             {QStringLiteral("InvoiceRange%1CDS,InvoiceNo,BookingNo").arg(Range)}, kSumFields, true,
                             true, 0, 0, 0, nullptr, true);
}

void TdmServerBaseActivity::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Cleared once per fetch and not per range: date names carry the range number, and the list
    // conditions bind the same values again.
    GeneratedParams.clear();
    WaitDelay();
    // Range 1 is fetched even without dates and then has no date condition.
    for (int k = 1; k <= 3; ++k)
        if (k == 1 || RangeSent(k))
            FetchRange(DataSet, k);
    // Runs after the last fetch, since a later range can add profiles. A profile without rows in a
    // range gets zeros there.
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        qint64 sums[3][3] = {};
        for (int k = 0; k < 3; ++k) {
            TClientDataSet &rows = Nested(DataSet, QStringLiteral("InvoiceRange%1CDS").arg(k + 1));
            for (rows.First(); !rows.Eof(); rows.Next()) {
                sums[k][0] += rows.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt();
                sums[k][1] += rows.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt();
                sums[k][2] += rows.FieldByName(QStringLiteral("RemitAmt"))->AsLargeInt();
            }
        }
        DataSet.Edit();
        for (int k = 0; k < 3; ++k) {
            DataSet.FieldByName(QStringLiteral("SumTotalFare%1").arg(k + 1))->SetAsLargeInt(sums[k][0]);
            DataSet.FieldByName(QStringLiteral("SumCommAmt%1").arg(k + 1))->SetAsLargeInt(sums[k][1]);
            DataSet.FieldByName(QStringLiteral("SumRemitAmt%1").arg(k + 1))->SetAsLargeInt(sums[k][2]);
        }
        DataSet.Post();
    }
    DataSet.First();
}

// Both bounds are inclusive and are compared in the unit the field is stored in: with MinTotal
// 1000 a row of 999 goes and one of 1000 stays. A missing bound is not tested.
void TdmServerBaseActivity::FilterByTotalRange(TClientDataSet &DataSet, const QString &FieldName)
{
    const bool hasMin = !IsParamNull(QStringLiteral("MinTotal")), hasMax = !IsParamNull(QStringLiteral("MaxTotal"));
    if (!hasMin && !hasMax)
        return;
    const double minTotal = hasMin ? GetParamAsFloat(QStringLiteral("MinTotal")) : 0;
    const double maxTotal = hasMax ? GetParamAsFloat(QStringLiteral("MaxTotal")) : 0;
    DataSet.First();
    while (!DataSet.Eof()) {
        const double v = double(DataSet.FieldByName(FieldName)->AsLargeInt());
        // Delete leaves the cursor on the following row, so calling Next as well would let a row
        // go untested.
        if ((hasMin && v < minTotal) || (hasMax && v > maxTotal))
            DataSet.Delete();
        else
            DataSet.Next();
    }
    DataSet.First();
}

// Keeps the first TopX rows in the order currently set, so the wanted sort has to be active before
// the call.
void TdmServerBaseActivity::KeepTopRows(TClientDataSet &DataSet)
{
    const int top = IsParamNull(QStringLiteral("TopX")) ? 0 : GetParamAsInteger(QStringLiteral("TopX"));
    if (top <= 0 || DataSet.RecordCount() <= top)
        return;
    // Record numbers start at 1. With 10 rows and TopX 3 the cursor goes to row 4, and seven
    // deletes leave three.
    DataSet.SetRecNo(top + 1);
    while (DataSet.RecordCount() > top)
        DataSet.Delete();
    DataSet.First();
}

void TdmServerBaseActivity::SetSortIndex(TClientDataSet &DataSet, const QString &IndexName, const QString &Fields,
                                         const QString &DescFields)
{
    // An index of that name may remain from an earlier call and has to go before it is added
    // again. The loop ends right after the delete because the list it walks has changed.
    for (const TIndexDef &d : DataSet.IndexDefs())
        if (d.Name.compare(IndexName, Qt::CaseInsensitive) == 0) {
            DataSet.DeleteIndex(d.Name);
            break;
        }
    DataSet.AddIndex(IndexName, Fields, {}, DescFields, Fields);
    DataSet.SetIndexName(IndexName);
}

// The order of steps matters: rows outside the total range go first so they take no place in the
// top list, and the cross-reference comes last so it holds the profiles that remain. SortBy counts
// from 1 into Sorts; a value outside the list leaves the rows uncut even with TopX set.
void TdmServerBaseActivity::PostProcess(TClientDataSet &DataSet, const QList<TSortIndex> &Sorts,
                                        const QString &ProfileTypeCode)
{
    FilterByTotalRange(DataSet, QStringLiteral("SumTotalFare1"));
    const int top = IsParamNull(QStringLiteral("TopX")) ? 0 : GetParamAsInteger(QStringLiteral("TopX"));
    const int sort = IsParamNull(QStringLiteral("SortBy")) ? 0 : GetParamAsInteger(QStringLiteral("SortBy"));
    if (top > 0 && top < DataSet.RecordCount() && sort > 0 && sort <= Sorts.size()) {
        const TSortIndex &s = Sorts.at(sort - 1);
        // Fields is passed as the descending list too, so the largest values come first and
        // survive the cut.
        SetSortIndex(DataSet, s.Name, s.Fields, s.Fields);
        KeepTopRows(DataSet);
    }
    if (Flag(QStringLiteral("GenXRef")))
        GenerateCrossRef(DataSet, ProfileTypeCode);
    DataSet.First();
}

// Replaces the user's stored profile list with the profiles in DataSet. Delete and inserts share
// one transaction, so a failure leaves the earlier list in place, and the caller's sort order is
// put back in either case.
void TdmServerBaseActivity::GenerateCrossRef(TClientDataSet &DataSet, const QString &ProfileTypeCode)
{
    const QString action = QStringLiteral("GenerateCrossRef");
    TBaseDatabaseDataModule &dm = DatabaseDM();
    const QString login = dm.AppUserName().toUpper();
    // The order may be set by index name or by field names, so both are noted before the switch to
    // ProfileNo.
    const QString indexName = DataSet.IndexName(), indexFields = DataSet.IndexFieldNames();
    auto restoreOrder = [&] {
        if (!indexName.isEmpty())
            DataSet.SetIndexName(indexName);
        else
            DataSet.SetIndexFieldNames(indexFields);
    };
    // Started outside the try, since a failed start leaves nothing to roll back.
    StartDBTransaction(action);
    try {
        ClearCrossRef.SetParam(QStringLiteral("LoginName"), login);
        ClearCrossRef.SetParam(QStringLiteral("Agency_LinkNo"), dm.AgencyNo());
        ExecuteQuery(ClearCrossRef);
        // Sorting by number brings equal profiles together, so a comparison with the previous
        // number is enough to write 5, 5, 8 as 5 and 8.
        DataSet.SetIndexFieldNames(QStringLiteral("ProfileNo"));
        qint64 previous = 0;
        for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
            const qint64 no = DataSet.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt();
            if (no == previous)
                continue;
            previous = no;
            InsertCrossRef.SetParam(QStringLiteral("ProfileNo"), no);
            InsertCrossRef.SetParam(QStringLiteral("ProfileType_LinkCode"), ProfileTypeCode);
            InsertCrossRef.SetParam(QStringLiteral("LoginName"), login);
            InsertCrossRef.SetParam(QStringLiteral("Agency_LinkNo"), dm.AgencyNo());
            // The insert is handed over as a callback that uses the parameters just set, so they
            // have to be bound first.
            CrossRefInsert::UnlessListed(*dm.ReadWriteTransaction(), [this] { ExecuteQuery(InsertCrossRef); });
        }
        CommitDBTransaction(action);
    } catch (...) {
        // Undoes the delete along with the inserts before the error goes on to the caller.
        RollbackDBTransaction(action);
        restoreOrder();
        throw;
    }
    restoreOrder();
}
