/*
 * Adds the vendor's criteria and columns to the shared activity report: one vendor or a vendor
 * group, the sign of the remit amount, and preferred vendors only. BuildRangeSelect supplies the
 * statement for a pair of date parameters, and GetData lets the base load the rows before the
 * closing pass over them.
 */
#include "salesreports/server/TdmServerVendorActivity.h"

#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerVendorActivity)

void TdmServerVendorActivity::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmServerBaseActivity::CreateFieldDefs(FieldDefs);
    // Filled from the last column of the select, so the two names must stay the same.
    FieldDefs.Add(QStringLiteral("PreferredVendor"), ftString, 1);
}

void TdmServerVendorActivity::CreateParams(TParams &Params)
{
    TdmServerBaseActivity::CreateParams(Params);
    // Takes the TInvoiceType numbers; left null it means all.
    Params.CreateParam(ftInteger, QStringLiteral("InvoiceType"));
    Params.CreateParam(ftBoolean, QStringLiteral("OnlyPrefVendor"));
}

QString TdmServerVendorActivity::BuildRangeSelect(const QString &FromParamName, const QString &ToParamName)
{
    // Called for its set-up only; the returned text is not used.
    TdmServerBaseActivity::BuildRangeSelect(FromParamName, ToParamName);
    // The group is tried only when AddParamWhere returns false, so a vendor number it takes wins
    // over a group.
    if (!AddParamWhere(QStringLiteral("B.Vendor_LinkNo"), QStringLiteral("ProfileNo"), 1))
        AddProfileGroupWhere(QStringLiteral("B.Vendor_LinkNo"), QStringLiteral("B.Agency_LinkNo"));
    // Type 1 keeps remit amounts such as 250 and 0, type 2 keeps -250. A null amount meets neither
    // test and shows up only when no sign is asked for, which also holds for any other type
    // number.
    const int type = IsParamNull(QStringLiteral("InvoiceType")) ? itAll : GetParamAsInteger(QStringLiteral("InvoiceType"));
    if (type == itIncoming)
        AddWhere(QStringLiteral("B.RemitAmount>=0"));
    else if (type == itOutgoing)
        AddWhere(QStringLiteral("B.RemitAmount<0"));
    if (Flag(QStringLiteral("OnlyPrefVendor")))
        AddWhere(QStringLiteral("PR.PreferredVendor='Y'"));
    const QString list = QStringLiteral("select pr.name, pr.profiletype_linkcode, pr.profileno, i.invoicenumber, "
                                        "i.invoicetype_linkcode, i.issuedate, b.traveltype_linkno, tt.traveltype, "
                                        "b.totalfare, b.commamt, i.invoiceno, i.branch_linkno, b.BookingNo, "
                                        "b.RemitAmount RemitAmt, %1 TaxAmt, pr.InterfaceID, pr.PreferredVendor ")
                             .arg(TaxAmtSQL());
    // Closed means paid to the vendor: the payment details are the vendor's.
    return ComposeBranches(list, QStringLiteral("b.vendor_linkno"), QStringLiteral("vendorpaystatus_linkcode"),
                           QStringLiteral("vendorpaystatus_linkcode"), QStringLiteral("='V'"), FromParamName, ToParamName);
}

void TdmServerVendorActivity::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    // The rows must be loaded before PostProcess works on them. The pairs tie each total to its
    // sum field by name, so a renamed field has to be changed here too.
    TdmServerBaseActivity::GetData(DataSet, SourceQuery);
    PostProcess(DataSet,
                {{QStringLiteral("TotalSales"), QStringLiteral("SumTotalFare1")},
                 {QStringLiteral("TotalCommission"), QStringLiteral("SumCommAmt1")}},
                QStringLiteral("V"));
}
