/*
 * Lists the card-paid bookings of one vendor group and one settlement number with a union of two
 * selects that share their columns and conditions. The first half goes by the invoice's issue date
 * and takes only bookings without a resubmit date; the second goes by the resubmit date. That
 * split keeps a booking from being listed by both halves. GetData binds the day window and the
 * group through GeneratedParams, while the agency and settlement number are bound under their own
 * names.
 */
#include "salesreports/server/TdmServerTAFP.h"

#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "salesreports/server/ReportDayWindow.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerTAFP)

namespace
{
// Used by both halves, since a union needs the same columns in the same order. The names match
// CreateFieldDefs, and the closing space separates the "from" that follows.
const QString kColumns = QStringLiteral(
    "Select B.ConfirmNo, I.InvoiceNumber, I.IssueDate, B.TotalFare, V.Name VendorName ");
// Every table of the agency; the vendor group over the agency's own marketing
// rows, a vendor with two such rows still listed once.
const QString kConditions = QStringLiteral(
    "I.Agency_LinkNo=:AgencyNo and B.Agency_LinkNo=:AgencyNo and I.PayStatus_LinkCode<>'V' and "
    "B.ClientPayStatus_LinkCode='C' and B.SubmitTo_LinkCode='S' and B.ClientPaidByCC='Y' and "
    "V.Agency_LinkNo=:AgencyNo and V.ProfileType_LinkCode='V' and exists (select 1 from Marketing M where M.Profile_LinkNo=V.ProfileNo and "
    "M.Agency_LinkNo=:AgencyNo and M.MarketingValue=:TAFP_GROUP) and I.ARC_LinkNo=:ARCNo");
} // namespace

void TdmServerTAFP::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("ConfirmNo"), ftString, 80);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("IssueDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("TotalFare"), ftLargeint);
    FieldDefs.Add(QStringLiteral("VendorName"), ftString, 150);
}

void TdmServerTAFP::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftString, QStringLiteral("VendorGroup"));
    Params.CreateParam(ftInteger, QStringLiteral("ARCNo"));
    Params.CreateParam(ftInteger, QStringLiteral("SortBy"));
}

void TdmServerTAFP::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // A date that was not given is passed on as an invalid QDateTime instead of being read from a
    // null parameter.
    auto DateParam = [this](const QString &Name) {
        return IsParamNull(Name) ? QDateTime() : GetParamAsDateTime(Name);
    };
    // Emptied before the window and the group go in. The prefix TAFP has to agree with :TAFP_FROM
    // and :TAFP_TO in the text below.
    GeneratedParams.clear();
    AddReportDayWindow(GeneratedParams, QStringLiteral("TAFP"), DateParam(QStringLiteral("FromDate")),
                       DateParam(QStringLiteral("ToDate")));
    // The group is compared for equality, so it is trimmed and put in upper case first: " air " is
    // looked up as "AIR".
    GeneratedParams.insert(QStringLiteral("TAFP_GROUP"), GetParamAsString(QStringLiteral("VendorGroup")).trimmed().toUpper());
    // A booking issued on 5 March and resubmitted on 10 April is missing from a March report and
    // appears in the April one.
    const QString sql =
        kColumns +
        QStringLiteral("from Invoice I left join Booking B On B.Invoice_LinkNo=I.InvoiceNo "
                       "left join Profile V On V.ProfileNo=B.Vendor_LinkNo "
                       "where I.IssueDate between :TAFP_FROM and :TAFP_TO and B.ResubmitDate is null and ") +
        kConditions + QStringLiteral(" Union All ") + kColumns +
        QStringLiteral("from Booking B left join Invoice I On I.InvoiceNo=B.Invoice_LinkNo "
                       "left join Profile V On V.ProfileNo=B.Vendor_LinkNo "
                       "where B.ResubmitDate between :TAFP_FROM and :TAFP_TO and ") +
        kConditions;
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, true, QString(), sql);
}
