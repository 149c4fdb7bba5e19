/*
 * Fills a dataset with one agency's bookings for comparison with a HOT. CreateParams declares the
 * issue date range and agent code, and CreateFieldDefs the result columns. GetData turns the
 * parameters into optional conditions, runs one select and copies the rows across. The select
 * list, the Columns array and the field definitions describe the same thirteen columns, so a
 * change to one has to be carried through to the others.
 */
#include "reconciliation/server/TdmServerHOTReconciliation.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerHOTReconciliation)

namespace
{
// In the order of the select list in GetData: a result column is read by its position and written
// to the field named at the same position here. Inserting a column in only one of the two places
// would shift the values after it into the wrong fields.
const char *const Columns[] = {"IssueDate",  "StartingTicketNo", "EndingTicketNo", "TotalFare",
                               "CommAmt",    "FaceValue",        "ClientPaidByCC", "ClientPayStatus_LinkCode",
                               "InvoiceType_LinkCode", "InvoiceNumber", "RemitAmount", "ARC_LinkNo",
                               "TravelCategory_LinkNo"};
} // namespace

// The types also steer the copy in GetData: ftString fields are copied as trimmed text, and the
// others, apart from IssueDate, as large integers. A new field of another type, such as a second
// date, needs its own branch there.
void TdmServerHOTReconciliation::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("EndingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("TotalFare"), ftLargeint);
    FieldDefs.Add(QStringLiteral("CommAmt"), ftLargeint);
    FieldDefs.Add(QStringLiteral("FaceValue"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ClientPaidByCC"), ftString, 1);
    FieldDefs.Add(QStringLiteral("ClientPayStatus_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("RemitAmount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ARC_LinkNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("TravelCategory_LinkNo"), ftInteger);
}

void TdmServerHOTReconciliation::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("IssueDateFrom"));
    Params.CreateParam(ftDateTime, QStringLiteral("IssueDateTo"));
    Params.CreateParam(ftString, QStringLiteral("IATANo"));
}

void TdmServerHOTReconciliation::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Gives an invalid QDate when the parameter is null, is no real date or lies in 1900 or
    // earlier, and an invalid date leaves that end of the range open. A date of 1899-12-30, for
    // example, adds no condition.
    const auto day = [this](const QString &Name) {
        if (IsParamNull(Name))
            return QDate();
        const QDate d = GetParamAsDateTime(Name).date();
        return d.isValid() && d.year() > 1900 ? d : QDate();
    };
    const QDate from = day(QStringLiteral("IssueDateFrom")), to = day(QStringLiteral("IssueDateTo"));
    bool isNumber = false;
    // A null or non-numeric value leaves isNumber false, so bookings of every ARC number are
    // selected. A value such as " 05512345 " is trimmed and compared as 5512345.
    const int iata =
        IsParamNull(QStringLiteral("IATANo")) ? 0 : GetParamAsString(QStringLiteral("IATANo")).trimmed().toInt(&isNumber);
    QStringList where{QStringLiteral("i.Agency_LinkNo=:AgencyNo")};
    if (from.isValid())
        where << QStringLiteral("i.IssueDate>=:IssueDateFrom");
    if (to.isValid())
        where << QStringLiteral("i.IssueDate<=:IssueDateTo");
    where << QStringLiteral("b.SubmitTo_LinkCode='A'");
    // The same test guards the SetParam call below. The two have to stay alike, so that a value is
    // bound exactly when its placeholder is in the statement; the date conditions are paired in
    // the same way.
    if (isNumber && iata >= 1)
        where << QStringLiteral("i.ARC_LinkNo=:IATANo");
    // Travel type is a left join, so a booking without one is still listed, with a null category.
    // The agency is part of both joins, which keeps equal numbers of different agencies apart.
    DetailQuery.SetSQL(ExpandMacros(
        QStringLiteral("select i.IssueDate, b.StartingTicketNo, b.EndingTicketNo, b.TotalFare, b.CommAmt, b.FaceValue, "
                       "b.ClientPaidByCC, b.ClientPayStatus_LinkCode, i.InvoiceType_LinkCode, i.InvoiceNumber, "
                       "b.RemitAmount, i.ARC_LinkNo, tt.TravelCategory_LinkNo from Invoice i join Booking b on "
                       "b.Invoice_LinkNo=i.InvoiceNo and b.Agency_LinkNo=i.Agency_LinkNo left join TravelType tt on "
                       "tt.TravelTypeNo=b.TravelType_LinkNo and tt.Agency_LinkNo=b.Agency_LinkNo ") +
        SQLProcs::WhereClause(where)));
    SetAgencyParam(DetailQuery);
    if (from.isValid())
        DetailQuery.SetParam(QStringLiteral("IssueDateFrom"), from);
    if (to.isValid())
        DetailQuery.SetParam(QStringLiteral("IssueDateTo"), to);
    if (isNumber && iata >= 1)
        DetailQuery.SetParam(QStringLiteral("IATANo"), iata);
    OpenQuery(DetailQuery, true);
    for (TQueryResultDataSet *r = DetailQuery.Rows(); r && !r->Eof(); r->Next()) {
        DataSet.Append();
        for (int c = 0; c < int(std::size(Columns)); ++c) {
            const TField *from = r->Fields(c);
            TField *to = DataSet.FieldByName(QString::fromLatin1(Columns[c]));
            // A null is skipped, so the field of the new row is left unset rather than given 0 or
            // an empty text.
            if (from->IsNull())
                continue;
            // Column 0 is IssueDate, the only date in the list, so it is told by its position and
            // not by its type.
            if (c == 0)
                to->SetAsDateTime(from->AsDateTime());
            else if (to->DataType() == ftString)
                to->SetAsString(from->AsString().trimmed());
            else
                to->SetAsLargeInt(from->AsLargeInt());
        }
        DataSet.Post();
    }
    DetailQuery.Close();
    DataSet.First();
}
