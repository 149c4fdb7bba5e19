/*
 * Collects the ARC bookings that are compared with an IAR for one date range. GetData runs two
 * grouped selects, one for bookings without a resubmit date and one for those resubmitted in the
 * range, and gathers both results in a vector of TRow. The vector is sorted as a whole and only
 * then written to the dataset, because neither query alone could give the common order. Both
 * selects share their column list and base conditions and differ in the date column and its range.
 */
#include "reconciliation/server/TdmServerIARReconciliation.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

VESKO_REGISTER_SERVER_MODULE(TdmServerIARReconciliation)

namespace
{
// One grouped result row, held in memory until the rows of both queries can be sorted together.
struct TRow
{
    QDateTime IssueDate;
    // TicketNo holds the last ten characters of the booking's number, filled with zeros on the
    // left: 12345 becomes 0000012345, and a number of thirteen digits loses its first three. With
    // equal lengths, the text order of digits is also their numeric order.
    QString TicketNo, PaidByCC, InvoiceType, PayStatus;
    qint64 Remit = 0, TotalFare = 0;
    qint64 InvoiceNumber = 0;
    int TicketType = 0;
    // Tells a missing ticket type from a real 0, so that a null in the query can stay null in the
    // dataset.
    bool TicketTypeNull = true;
};

// The fare compared with the file: the face value where the booking has one.
const QString FareColumn =
    QStringLiteral("sum(case when coalesce(b.FaceValue,0)<>0 then b.FaceValue else b.TotalFare end)");
} // namespace

void TdmServerIARReconciliation::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("RemitAmount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ClientPaidByCC"), ftString, 1);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("TicketType_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("TotalFare"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ClientPayStatus_LinkCode"), ftString, 1);
}

void TdmServerIARReconciliation::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("IssueDateFrom"));
    Params.CreateParam(ftDateTime, QStringLiteral("IssueDateTo"));
    Params.CreateParam(ftInteger, QStringLiteral("ARCNo"));
    Params.CreateParam(ftBoolean, QStringLiteral("IsIAR2"));
    Params.CreateParam(ftBoolean, QStringLiteral("IsLTA"));
}

void TdmServerIARReconciliation::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    const QDate from = IsParamNull(QStringLiteral("IssueDateFrom"))
                           ? QDate() : GetParamAsDateTime(QStringLiteral("IssueDateFrom")).date();
    const QDate to = IsParamNull(QStringLiteral("IssueDateTo"))
                         ? QDate() : GetParamAsDateTime(QStringLiteral("IssueDateTo")).date();
    // Both ends of the range are required here. If either is missing or invalid, no query is run
    // and no rows are added.
    if (!from.isValid() || !to.isValid())
        return;
    // A null flag counts as false, which gives the narrower selection: the invoice and ticket type
    // conditions apply, and so does the ARC number.
    const bool iar2 = !IsParamNull(QStringLiteral("IsIAR2")) && GetParamAsBoolean(QStringLiteral("IsIAR2"));
    const bool lta = !IsParamNull(QStringLiteral("IsLTA")) && GetParamAsBoolean(QStringLiteral("IsLTA"));

    QStringList where{QStringLiteral("i.Agency_LinkNo=:AgencyNo")};
    // In SQL a null is never "not in" a list, so this also drops bookings without a ticket type.
    // Rows with a null type can therefore come through only when IsIAR2 is set.
    if (!iar2)
        where << QStringLiteral("i.InvoiceType_LinkCode in ('S','A')")
              << QStringLiteral("b.TicketType_LinkNo not in (2,6)");
    where << QStringLiteral("b.SubmitTo_LinkCode='A'");
    // With IsLTA set, the statement has no ARCNo placeholder, which is why the loop below asks
    // HasParam before it binds one.
    if (!lta)
        where << QStringLiteral("i.ARC_LinkNo=:ARCNo");
    const QString conditions = SQLProcs::WhereClause(where);
    // The date column is put in front of this list by each statement, so it is column 0 and
    // StartingTicketNo is column 1. The loop reads by these positions, up to 8 for the pay status.
    const QString columns = QStringLiteral(
        "b.StartingTicketNo, sum(b.RemitAmount) RemitAmount, b.ClientPaidByCC, i.InvoiceNumber, "
        "i.InvoiceType_LinkCode, b.TicketType_LinkNo, %1 TotalFare, b.ClientPayStatus_LinkCode from Invoice i join "
        "Booking b on b.Invoice_LinkNo=i.InvoiceNo and b.Agency_LinkNo=i.Agency_LinkNo ").arg(FareColumn);
    // Begins with a comma because it follows the date column in the group by. Each column above
    // that is not summed has to be repeated here, or the database rejects the statement.
    const QString groups = QStringLiteral(
        ", b.StartingTicketNo, b.ClientPaidByCC, i.InvoiceNumber, i.InvoiceType_LinkCode, b.TicketType_LinkNo, "
        "b.ClientPayStatus_LinkCode");
    // Issued bookings count in their invoice's week, resubmitted ones in the
    // week they were resubmitted.
    const QString sql[] = {
        QStringLiteral("select i.IssueDate, ") + columns + conditions +
            QStringLiteral(" and i.IssueDate>=:IssueDateFrom and i.IssueDate<=:IssueDateTo and b.ResubmitDate is "
                           "null group by i.IssueDate") + groups,
        QStringLiteral("select b.ResubmitDate, ") + columns + conditions +
            QStringLiteral(" and b.ResubmitDate>=:ResubmitFrom and b.ResubmitDate<:ResubmitBefore group by "
                           "b.ResubmitDate") + groups};
    std::vector<TRow> rows;
    // The two selects cannot return the same booking: the first takes only those whose
    // ResubmitDate is null, and the range test of the second fails on null. A booking issued in
    // the range but resubmitted after it appears in neither.
    for (const QString &text : sql) {
        DetailQuery.SetSQL(ExpandMacros(text));
        SetAgencyParam(DetailQuery);
        if (DetailQuery.HasParam(QStringLiteral("ARCNo")))
            DetailQuery.SetParam(QStringLiteral("ARCNo"), GetParamAsInteger(QStringLiteral("ARCNo")));
        // The presence of this placeholder tells which of the two statements is running, since the
        // second one names its bounds ResubmitFrom and ResubmitBefore.
        if (DetailQuery.HasParam(QStringLiteral("IssueDateFrom"))) {
            DetailQuery.SetParam(QStringLiteral("IssueDateFrom"), from);
            DetailQuery.SetParam(QStringLiteral("IssueDateTo"), to);
        } else {
            // The resubmit range is half open, so times within the last day count. For a range
            // ending on 7 January the upper bound is 8 January at 00:00, and a booking resubmitted
            // on the 7th at 15:30 is included.
            DetailQuery.SetParam(QStringLiteral("ResubmitFrom"), from.startOfDay());
            DetailQuery.SetParam(QStringLiteral("ResubmitBefore"), to.addDays(1).startOfDay());
        }
        OpenQuery(DetailQuery, true);
        for (TQueryResultDataSet *r = DetailQuery.Rows(); r && !r->Eof(); r->Next()) {
            TRow row;
            row.IssueDate = r->Fields(0)->AsDateTime();
            // Ticket numbers are compared as ten digits.
            row.TicketNo = r->Fields(1)->AsString().trimmed().right(10).rightJustified(10, u'0');
            row.Remit = r->Fields(2)->AsLargeInt();
            row.PaidByCC = r->Fields(3)->AsString();
            row.InvoiceNumber = r->Fields(4)->AsLargeInt();
            row.InvoiceType = r->Fields(5)->AsString();
            row.TicketTypeNull = r->Fields(6)->IsNull();
            row.TicketType = r->Fields(6)->AsInteger();
            row.TotalFare = r->Fields(7)->AsLargeInt();
            row.PayStatus = r->Fields(8)->AsString();
            rows.push_back(std::move(row));
        }
        DetailQuery.Close();
    }
    // Brings rows of the same ticket together, earliest date first. The sort is stable, so rows
    // equal in ticket, date and invoice type keep the order they were read in, with those of the
    // first statement ahead.
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) {
        if (a.TicketNo != b.TicketNo)
            return a.TicketNo < b.TicketNo;
        if (a.IssueDate != b.IssueDate)
            return a.IssueDate < b.IssueDate;
        // Descending on purpose of the order described in the header: for the same ticket and
        // date, type S comes before type A.
        return a.InvoiceType > b.InvoiceType;
    });
    for (const TRow &row : rows) {
        DataSet.Append();
        DataSet.FieldByName(QStringLiteral("IssueDate"))->SetAsDateTime(row.IssueDate);
        DataSet.FieldByName(QStringLiteral("StartingTicketNo"))->SetAsString(row.TicketNo);
        DataSet.FieldByName(QStringLiteral("RemitAmount"))->SetAsLargeInt(row.Remit);
        DataSet.FieldByName(QStringLiteral("ClientPaidByCC"))->SetAsString(row.PaidByCC);
        DataSet.FieldByName(QStringLiteral("InvoiceNumber"))->SetAsLargeInt(row.InvoiceNumber);
        DataSet.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->SetAsString(row.InvoiceType);
        // The field is left unset when the query gave null, instead of showing ticket type 0.
        if (!row.TicketTypeNull)
            DataSet.FieldByName(QStringLiteral("TicketType_LinkNo"))->SetAsInteger(row.TicketType);
        DataSet.FieldByName(QStringLiteral("TotalFare"))->SetAsLargeInt(row.TotalFare);
        DataSet.FieldByName(QStringLiteral("ClientPayStatus_LinkCode"))->SetAsString(row.PayStatus);
        DataSet.Post();
    }
    DataSet.First();
}
