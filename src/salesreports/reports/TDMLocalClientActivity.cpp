/*
 * Runs the client sales query and shapes its answer for printing. RunQuery releases the range
 * views, lets the base class fetch, orders the profiles by the chosen sort and binds the views
 * again. Summarize then sees the single bookings, and only afterwards does FoldInvoices merge them
 * into one row per invoice. Profiles and range 1 end on their first rows, ready for the report to
 * walk.
 */
#include "salesreports/reports/TDMLocalClientActivity.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/Field.h"
#include "salesreports/reports/ActivityIndexes.h"

#include <QHash>

VESKO_REGISTER_CLIENT_DM(TDMLocalClientActivity, "")

void TDMLocalClientActivity::RunQuery()
{
    // The range views let go of the previous result before the base class replaces its rows.
    UnbindRanges();
    TDMLocalBaseReport::RunQuery();
    TClientDataSet &p = Profiles();
    switch (SortBy()) {
    case 0: // Leisure before Corporate, then by name
        ActivityIndexes::Use(p, QStringLiteral("SalesByClientName"), QStringLiteral("ProfileType_LinkCode;Name;ProfileNo"),
                             QStringLiteral("ProfileType_LinkCode"));
        break;
    case 1:
        ActivityIndexes::Use(p, QStringLiteral("TotalSales"), QStringLiteral("SumTotalFare1"));
        break;
    case 2:
        ActivityIndexes::Use(p, QStringLiteral("TotalSalesByClientType"), QStringLiteral("ProfileType_LinkCode;SumTotalFare1"));
        break;
    case 3:
        ActivityIndexes::Use(p, QStringLiteral("TotalCommission"), QStringLiteral("SumCommAmt1"));
        break;
    case 4:
        ActivityIndexes::Use(p, QStringLiteral("TotalCommissionByClientType"),
                             QStringLiteral("ProfileType_LinkCode;SumCommAmt1"));
        break;
    // Any other sort value sets no index here, so the profiles stay in the order the base query
    // left them.
    default:
        break;
    }
    BindRanges();
    Summarize([](TDataSet &Profile) {
        return Profile.FieldByName(QStringLiteral("ProfileType_LinkCode"))->AsString() == QLatin1String("I") ? 1 : 2;
    });
    // Must follow Summarize: folding moves all amounts of an invoice onto its first booking, and
    // the details of the others are gone afterwards.
    FoldInvoices();
    p.First();
    InvoiceRange1CDS.SetIndexFieldNames(QStringLiteral("InvoiceNumber"));
    InvoiceRange1CDS.First();
}

// Works profile by profile, as range 1 shows the bookings of the current profile. Three bookings
// of one invoice with fares 100, 50 and 25 become a single row with fare 175.
void TDMLocalClientActivity::FoldInvoices()
{
    TClientDataSet &p = Profiles();
    TClientDataSet &rows = InvoiceRange1CDS;
    for (p.First(); !p.Eof(); p.Next()) {
        struct TInvoice
        {
            TClientDataSet::TBookmark First = -1;
            qint64 Fare = 0, Comm = 0, Tax = 0;
        };
        QHash<qint64, TInvoice> invoices;
        // Rows to delete are only noted during the scan, so the loop never removes a row it is
        // standing on.
        QList<TClientDataSet::TBookmark> folded;
        rows.SetIndexFieldNames(QStringLiteral("InvoiceNo"));
        for (rows.First(); !rows.Eof(); rows.Next()) {
            TInvoice &i = invoices[rows.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt()];
            // A bookmark of -1 means that no booking of this invoice has been met yet.
            if (i.First < 0)
                i.First = rows.GetBookmark();
            else
                folded << rows.GetBookmark();
            i.Fare += rows.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt();
            i.Comm += rows.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt();
            i.Tax += rows.FieldByName(QStringLiteral("TaxAmt"))->AsLargeInt();
        }
        // Without a second booking on some invoice the sums equal what the rows already hold, so
        // nothing is written.
        if (folded.isEmpty())
            continue;
        // The first booking of an invoice carries the invoice's amounts.
        for (const TInvoice &i : std::as_const(invoices)) {
            rows.GotoBookmark(i.First);
            rows.Edit();
            rows.FieldByName(QStringLiteral("TotalFare"))->SetAsLargeInt(i.Fare);
            rows.FieldByName(QStringLiteral("CommAmt"))->SetAsLargeInt(i.Comm);
            rows.FieldByName(QStringLiteral("TaxAmt"))->SetAsLargeInt(i.Tax);
            rows.Post();
        }
        for (TClientDataSet::TBookmark b : std::as_const(folded)) {
            rows.GotoBookmark(b);
            rows.Delete();
        }
    }
}
