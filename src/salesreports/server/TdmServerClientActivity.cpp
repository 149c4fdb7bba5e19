/*
 * Adds client filters, distinct invoice counts and sort orders to what TdmServerBaseActivity does.
 * BuildRangeSelect writes the select for one date range, named by its two parameter names, and
 * returns one row per booking rather than per invoice. GetData lets the base fill the client rows
 * and their nested InvoiceRange1CDS to InvoiceRange3CDS first, then counts from those nested rows,
 * so the base call has to stay in front.
 */
#include "salesreports/server/TdmServerClientActivity.h"

#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

#include <QSet>

VESKO_REGISTER_SERVER_MODULE(TdmServerClientActivity)

void TdmServerClientActivity::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmServerBaseActivity::CreateFieldDefs(FieldDefs);
    for (int k = 1; k <= 3; ++k)
        FieldDefs.Add(QStringLiteral("InvoiceCount%1").arg(k), ftInteger);
}

void TdmServerClientActivity::CreateParams(TParams &Params)
{
    TdmServerBaseActivity::CreateParams(Params);
    Params.CreateParam(ftString, QStringLiteral("ClientType"));
}

QString TdmServerClientActivity::BuildRangeSelect(const QString &FromParamName, const QString &ToParamName)
{
    // The returned text is dropped; the base is called for its side effects, before this class
    // adds its own conditions.
    TdmServerBaseActivity::BuildRangeSelect(FromParamName, ToParamName);
    // The profile group and ClientType filters apply just when this returns false, so a ClientType
    // sent along with an accepted ProfileNo has no effect.
    if (!AddParamWhere(QStringLiteral("I.Client_LinkNo"), QStringLiteral("ProfileNo"), 1)) {
        AddProfileGroupWhere(QStringLiteral("I.Client_LinkNo"), QStringLiteral("I.Agency_LinkNo"));
        if (!IsParamNull(QStringLiteral("ClientType")))
            AddOperatorParamWhere(QStringLiteral("PR.ProfileType_LinkCode"), QStringLiteral("ClientType"),
                                  QStringLiteral("="), false);
    }
    const QString list = QStringLiteral("select pr.name, pr.profiletype_linkcode, pr.profileno, i.invoicenumber, "
                                        "i.invoicetype_linkcode, i.issuedate, b.traveltype_linkno, tt.traveltype, "
                                        "b.commamt, i.invoiceno, i.branch_linkno, b.BookingNo, b.totalfare, %1 TaxAmt, "
                                        "pr.InterfaceId, 0 RemitAmt ")
                             .arg(TaxAmtSQL());
    return ComposeBranches(list, QStringLiteral("i.client_linkno"), QStringLiteral("clientpaystatus_linkcode"),
                           QStringLiteral("vendorpaystatus_linkcode"), QStringLiteral("<>'V'"), FromParamName, ToParamName);
}

void TdmServerClientActivity::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmServerBaseActivity::GetData(DataSet, SourceQuery);
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        int counts[3] = {};
        for (int k = 0; k < 3; ++k) {
            // An invoice with several bookings appears in several nested rows, so the set keeps
            // each InvoiceNo once: bookings on invoices 500, 500 and 501 give a count of 2.
            QSet<qint64> invoices;
            TClientDataSet &rows = Nested(DataSet, QStringLiteral("InvoiceRange%1CDS").arg(k + 1));
            for (rows.First(); !rows.Eof(); rows.Next())
                invoices.insert(rows.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt());
            counts[k] = int(invoices.size());
        }
        DataSet.Edit();
        // A range without invoices is skipped, so its count is not written as 0.
        for (int k = 0; k < 3; ++k)
            if (counts[k] > 0)
                DataSet.FieldByName(QStringLiteral("InvoiceCount%1").arg(k + 1))->SetAsInteger(counts[k]);
        DataSet.Post();
    }
    // Runs after the counts are posted. The ByClientType entries name ProfileType_LinkCode ahead
    // of the amount, so the type ranks before the sum.
    PostProcess(DataSet,
                {{QStringLiteral("TotalSales"), QStringLiteral("SumTotalFare1")},
                 {QStringLiteral("TotalSalesByClientType"), QStringLiteral("ProfileType_LinkCode;SumTotalFare1")},
                 {QStringLiteral("TotalCommission"), QStringLiteral("SumCommAmt1")},
                 {QStringLiteral("TotalCommissionByClientType"), QStringLiteral("ProfileType_LinkCode;SumCommAmt1")}},
                QStringLiteral("I"));
}
