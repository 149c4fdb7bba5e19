/*
 * Fetches the sales activity of a range, binds the nested invoice, booking and total views, and
 * adds up the fares and commissions. The booking view hangs on the invoice view, so it follows the
 * current invoice, and the adding loop relies on that. Views are bound from the outside in and
 * released in the opposite order. The totals are public fields that hold the result of the last
 * RunQuery.
 */
#include "salesreports/reports/TDMLocalSalesActivity.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/Field.h"
#include "salesreports/reports/ActivityIndexes.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalSalesActivity, "")

TDMLocalSalesActivity::TDMLocalSalesActivity(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient)
{
}

TDMLocalSalesActivity::~TDMLocalSalesActivity()
{
    // The nested views are detached before the base class destructor runs.
    Unbind();
}

void TDMLocalSalesActivity::Unbind()
{
    // The booking lines first: they hang on the invoices.
    for (TClientDataSet *ds : {&BookingCDS, &InvoiceCDS, &TravelTypeCDS, &SubmitToCDS})
        ds->SetDataSetField(nullptr);
}

void TDMLocalSalesActivity::RunQuery()
{
    Unbind();
    TDMLocalBaseReport::RunQuery();
    // Reset before the test for an empty result, so that a run without rows leaves zeros and not
    // the totals of the run before.
    SubmitToTotals = {};
    GrandTotalFare = GrandTotalComm = 0;
    TClientDataSet &master = *GetMainQueryDataset();
    master.First();
    if (master.RecordCount() == 0)
        return;
    auto nested = [](TDataSet &Ds, const char *Name) {
        return static_cast<TDataSetField *>(Ds.FieldByName(QString::fromLatin1(Name)));
    };
    InvoiceCDS.SetDataSetField(nested(master, "InvoiceCDS"));
    // Nested in InvoiceCDS, not in the main row, so the invoice view has to be bound first.
    BookingCDS.SetDataSetField(nested(InvoiceCDS, "BookingCDS"));
    TravelTypeCDS.SetDataSetField(nested(master, "TravelTypeCDS"));
    SubmitToCDS.SetDataSetField(nested(master, "SubmitToCDS"));
    for (InvoiceCDS.First(); !InvoiceCDS.Eof(); InvoiceCDS.Next())
        for (BookingCDS.First(); !BookingCDS.Eof(); BookingCDS.Next()) {
            const QString code = BookingCDS.FieldByName(QStringLiteral("SubmitTo_LinkCode"))->AsString();
            const qint64 fare = BookingCDS.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt();
            const qint64 comm = BookingCDS.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt();
            // "A" counts in slot 1 and "S" in slot 2; every other code, an empty one included,
            // goes to slot 3.
            TSubmitToTotal &t = SubmitToTotals[code == QLatin1String("A") ? 1 : code == QLatin1String("S") ? 2 : 3];
            GrandTotalFare += fare;
            GrandTotalComm += comm;
            t.TotalFare += fare;
            t.CommAmt += comm;
            // A fare of 500 with 80 tax adds 420 to the base fare.
            t.BaseFare += fare - BookingCDS.FieldByName(QStringLiteral("TaxAmt"))->AsLargeInt();
        }
    // The print order is set after the adding up, which gives the same sums in any order.
    InvoiceCDS.SetIndexFieldNames(QStringLiteral("InvoiceNumber;InvoiceNo;IssueDate"));
    InvoiceCDS.First();
    // Comes after the move to the first invoice, as the booking view shows that invoice's lines.
    BookingCDS.First();
    ActivityIndexes::Set(TravelTypeCDS, QStringLiteral("TotalFare"), QStringLiteral("TotalFare"));
    ActivityIndexes::Set(TravelTypeCDS, QStringLiteral("CommAmt"), QStringLiteral("CommAmt"));
    // Set after the two indexes above, so the view starts out in travel type order.
    TravelTypeCDS.SetIndexFieldNames(QStringLiteral("TravelTypeNo"));
    TravelTypeCDS.First();
}
