/*
 * Collects the money movements of one group as a single union of four selects: client payments by
 * method 3, client payments by other methods, vendor payments and payee payments. GetData binds
 * the period and the group name once under GP_ names, and the parts share those parameters. Column
 * order and types must agree across the parts and with CreateFieldDefs, because the union matches
 * columns by position and the final sort names them by number.
 */
#include "salesreports/server/TdmServerGroupProfit.h"

#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "salesreports/server/ReportDayWindow.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerGroupProfit)

namespace
{
// The client payments of the group's invoices of the period; %1 the payment
// method condition, %2 the expense column.
const QString kClientPayments = QStringLiteral(
    "Select P.PaymentDate, P.PaymentNo, C.Name, I.InvoiceNumber, I.InvoiceType_LinkCode, P.Remarks, "
    "Sum(PD.Amount) RevAmount, %2 ExpAmount, PD.ProfileType_LinkCode "
    "from Invoice I Join PayDtl PD On PD.Invoice_LinkNo=I.InvoiceNo And PD.Agency_LinkNo=:AgencyNo "
    "And PD.ProfileType_LinkCode<>'V' "
    "%3 Join Payment P On P.PaymentNo=PD.Payment_LinkNo And P.Agency_LinkNo=:AgencyNo "
    "%3 Join Profile C On C.ProfileNo=P.Profile_LinkNo And C.Agency_LinkNo=:AgencyNo "
    "where I.Agency_LinkNo=:AgencyNo And I.IssueDate between :GP_FROM and :GP_TO And Upper(I.InvoiceGroup)=:GP_GROUP "
    "And %1 "
    "group by P.PaymentDate, P.PaymentNo, C.Name, I.InvoiceNumber, I.InvoiceType_LinkCode, P.Remarks, "
    "PD.ProfileType_LinkCode ");
// Details of type V are the ones kClientPayments leaves out, so no payment detail is read by both.
// The sign is turned: details summing to -8000 give an ExpAmount of 8000. The left joins keep a
// detail without a booking or vendor, with a null Name. Since the vendor comes from the booking
// and its name is grouped, one payment for bookings of two vendors gives a row for each name.
const QString kVendorPayments = QStringLiteral(
    "Select P.PaymentDate, P.PaymentNo, V.Name, I.InvoiceNumber, I.InvoiceType_LinkCode, P.Remarks, "
    "cast(0 as bigint) RevAmount, -Sum(PD.Amount) ExpAmount, PD.ProfileType_LinkCode "
    "from Invoice I Join PayDtl PD On PD.Invoice_LinkNo=I.InvoiceNo And PD.Agency_LinkNo=:AgencyNo "
    "And PD.ProfileType_LinkCode='V' "
    "Join Payment P On P.PaymentNo=PD.Payment_LinkNo And P.Agency_LinkNo=:AgencyNo "
    "Left Join Booking B On B.BookingNo=PD.Booking_LinkNo And B.Agency_LinkNo=:AgencyNo "
    "Left Join Profile V On V.ProfileNo=B.Vendor_LinkNo And V.Agency_LinkNo=:AgencyNo "
    "where I.Agency_LinkNo=:AgencyNo And I.IssueDate between :GP_FROM and :GP_TO And Upper(I.InvoiceGroup)=:GP_GROUP "
    "group by P.PaymentDate, P.PaymentNo, V.Name, I.InvoiceNumber, I.InvoiceType_LinkCode, P.Remarks, "
    "PD.ProfileType_LinkCode ");
// These payments have no invoice to tie them to the group, so PaymentGroup and PaymentDate select
// them, while the other parts go by the invoice's group and issue date. The typed nulls and the
// constant O fill the invoice and profile type columns so that the union still lines up. Nothing
// is summed: each payment is one row.
const QString kPayeePayments = QStringLiteral(
    "Select P.PaymentDate, P.PaymentNo, O.Name, cast(null as bigint) InvoiceNumber, "
    "cast(null as varchar(1)) InvoiceType_LinkCode, P.Remarks, cast(0 as bigint) RevAmount, -P.Amount ExpAmount, "
    "cast('O' as varchar(1)) ProfileType_LinkCode "
    "from Payment P Join Profile O On O.ProfileNo=P.Profile_LinkNo And O.Agency_LinkNo=:AgencyNo "
    "where P.Agency_LinkNo=:AgencyNo And P.PaymentDate between :GP_FROM and :GP_TO And "
    "Upper(P.PaymentGroup)=:GP_GROUP And O.ProfileType_LinkCode='O' ");
} // namespace

void TdmServerGroupProfit::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("PaymentDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Name"), ftString, 80);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 80);
    FieldDefs.Add(QStringLiteral("RevAmount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ExpAmount"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ProfileType_LinkCode"), ftString, 1);
}

void TdmServerGroupProfit::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftString, QStringLiteral("Group"));
}

void TdmServerGroupProfit::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // A date that was not sent becomes an invalid QDateTime instead of being read from a null
    // parameter.
    auto DateParam = [this](const QString &Name) {
        return IsParamNull(Name) ? QDateTime() : GetParamAsDateTime(Name);
    };
    // Cleared first so that no value of an earlier run is bound again; the window and the group
    // are then added under the names used in the SQL.
    GeneratedParams.clear();
    AddReportDayWindow(GeneratedParams, QStringLiteral("GP"), DateParam(QStringLiteral("FromDate")),
                       DateParam(QStringLiteral("ToDate")));
    // The SQL compares with Upper(InvoiceGroup) and Upper(PaymentGroup), so the value must be in
    // upper case too: " Tour a " is bound as "TOUR A".
    GeneratedParams.insert(QStringLiteral("GP_GROUP"), GetParamAsString(QStringLiteral("Group")).trimmed().toUpper());
    // Method 3 counts on both sides: a payment of 10000 gives RevAmount 10000 and ExpAmount 10000,
    // while with another method ExpAmount is 0. The third argument is the join kind; Left keeps a
    // method 3 payment whose client profile is not found, though the condition on P still demands
    // the payment itself. In the sort, 4 is InvoiceNumber, 1 PaymentDate and 9
    // ProfileType_LinkCode.
    const QString sql = kClientPayments.arg(QStringLiteral("P.PayMethod_LinkNo=3"), QStringLiteral("Sum(PD.Amount)"),
                                            QStringLiteral("Left")) +
                        QStringLiteral(" Union All ") +
                        kClientPayments.arg(QStringLiteral("P.PayMethod_LinkNo<>3"), QStringLiteral("cast(0 as bigint)"),
                                            QString()) +
                        QStringLiteral(" Union All ") + kVendorPayments + QStringLiteral(" Union All ") + kPayeePayments +
                        // Payee payments, without an invoice, last on either engine.
                        QStringLiteral(" Order By 4 Nulls Last, 1, 9");
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, true, QString(), sql);
}
