/*
 * Turns one settlement number and period into a select over the ARCSettlement call, runs it
 * through DetailQuery and copies the result into the client dataset. GetData picks one of two
 * selects by ReportType: bookings grouped and counted, or the same documents joined to airline
 * profiles. CreateFieldDefs declares the columns of both, and rows are copied by field name, so a
 * column that the chosen select does not return stays null. The parameters declared in
 * CreateParams are read back in GetData, where a null number counts as 0 and a null date ends the
 * work early.
 */
#include "statements/server/TdmServerARCBSPReconciliation.h"

#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerARCBSPReconciliation)

namespace
{
// The aliases must equal the money field names in CreateFieldDefs, because GetData copies by name
// and a renamed sum would leave its field null.
const QString kSums = QStringLiteral(
    "sum(a.TotalFare) TotalFare, sum(a.FaceValue) FaceValue, sum(a.Tax1Amt) Tax1Amt, sum(a.Tax2Amt) Tax2Amt, "
    "sum(a.Tax3Amt) Tax3Amt, sum(a.Tax4Amt) Tax4Amt, sum(a.CommAmt) CommAmt, sum(a.GSTAmt) GSTAmt, "
    "sum(a.QSTAmt) QSTAmt, sum(a.RemitAmount) RemitAmount");
// Arguments are positional, so their order matters. The alias a is what both selects and kSums
// refer to.
const QString kCall = QStringLiteral(
    "ARCSettlement(cast(:ARCNo as integer), cast(:FromDate as timestamp), cast(:ToDate as timestamp), "
    "cast(:IncItems as integer), cast(:IncVoids as integer), cast(:AgencyNo as bigint)) a");
} // namespace

void TdmServerARCBSPReconciliation::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("ValidAL"), ftString, 3);
    FieldDefs.Add(QStringLiteral("ClientPaidByCC"), ftString, 1);
    for (const char *money : {"TotalFare", "FaceValue", "Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt", "CommAmt",
                              "GSTAmt", "QSTAmt", "RemitAmount"})
        FieldDefs.Add(QString::fromLatin1(money), ftLargeint);
    FieldDefs.Add(QStringLiteral("BookingStatus_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("PassengerName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("TktCount"), ftInteger);
    FieldDefs.Add(QStringLiteral("BranchNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("IsConj"), ftString, 1);
    // The three airline columns are filled only by the airline select; TktCount, BranchNo and
    // IsConj come only from the standard one.
    FieldDefs.Add(QStringLiteral("AirlineProfileNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("AirlineNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("AirlineName"), ftString, 80);
}

void TdmServerARCBSPReconciliation::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftInteger, QStringLiteral("ARCNo"));
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    for (const char *name : {"IncItems", "IncVoids", "ReportType", "Format"})
        Params.CreateParam(ftInteger, QString::fromLatin1(name));
}

void TdmServerARCBSPReconciliation::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    auto integer = [this](const char *Name) {
        const QString name = QString::fromLatin1(Name);
        return IsParamNull(name) ? 0 : GetParamAsInteger(name);
    };
    // No query runs unless both ends of the period are given.
    if (IsParamNull(QStringLiteral("FromDate")) || IsParamNull(QStringLiteral("ToDate")))
        return;
    const int incItems = integer("IncItems");
    // Every value other than 0 gives the airline form, not just rtByAirline; a null ReportType
    // gives the standard one.
    const bool byAirline = integer("ReportType") != rtStandard;
    QString sql;
    if (!byAirline) {
        // Rows that agree in all grouped columns become one: two bookings with the same ticket,
        // invoice and passenger data give one row with TktCount 2 and added amounts.
        sql = QStringLiteral(
                  "select a.InvoiceType_LinkCode, a.InvoiceNumber, a.StartingTicketNo, a.ValidAL, a.ClientPaidByCC, "
                  "%1, a.BookingStatus_LinkCode, a.PassengerName, count(*) TktCount, a.BranchNo, a.IsConj from %2 "
                  "group by a.InvoiceType_LinkCode, a.InvoiceNumber, a.StartingTicketNo, a.ValidAL, "
                  "a.ClientPaidByCC, a.BookingStatus_LinkCode, a.PassengerName, a.BranchNo, a.IsConj "
                  "order by a.StartingTicketNo, a.InvoiceNumber")
                  .arg(kSums, kCall);
    } else {
        // The item classes are chosen here, on the procedure's rows; documents
        // of no known airline come last on every engine.
        QString items;
        // This has to be a where clause behind the join. Inside the join condition it would only
        // blank the airline of the unwanted rows instead of removing them. Any value but 1 or 2
        // keeps all classes.
        if (incItems == 1)
            items = QStringLiteral(" where a.Inter_LinkCode='D'");
        else if (incItems == 2)
            items = QStringLiteral(" where a.Inter_LinkCode='I'");
        // The outer join keeps documents whose ValidAL matches no profile. The invoice number is
        // not grouped, so a ticket found on invoices 812 and 815 shows 812.
        sql = QStringLiteral(
                  "select p.AirlineNo, p.Name AirlineName, p.ProfileNo AirlineProfileNo, a.InvoiceType_LinkCode, "
                  "min(a.InvoiceNumber) InvoiceNumber, a.SortTicketNo, a.StartingTicketNo, a.ValidAL, "
                  "a.EndingTicketNo, a.ClientPaidByCC, %1, a.BookingStatus_LinkCode, a.PassengerName, "
                  "a.Inter_LinkCode from %2 left outer join Profile p on p.InterfaceID=a.ValidAL and "
                  "p.AirlineNo is not null and p.Agency_LinkNo=:AgencyNo%3 "
                  "group by p.AirlineNo, p.Name, p.ProfileNo, a.InvoiceType_LinkCode, a.SortTicketNo, "
                  "a.StartingTicketNo, a.ValidAL, a.EndingTicketNo, a.ClientPaidByCC, a.BookingStatus_LinkCode, "
                  "a.PassengerName, a.Inter_LinkCode order by case when p.AirlineNo is null then 1 else 0 end, "
                  "p.AirlineNo, p.ProfileNo, a.StartingTicketNo, min(a.InvoiceNumber)")
                  .arg(kSums, QString(kCall), items);
    }
    DetailQuery.SetSQL(ExpandMacros(sql));
    SetAgencyParam(DetailQuery);
    DetailQuery.SetParam(QStringLiteral("ARCNo"), integer("ARCNo"));
    DetailQuery.SetParam(QStringLiteral("FromDate"), GetParamAsDateTime(QStringLiteral("FromDate")).date().startOfDay());
    DetailQuery.SetParam(QStringLiteral("ToDate"), GetParamAsDateTime(QStringLiteral("ToDate")).date().startOfDay());
    // By airline the class filter is already in the SQL text, so the procedure is asked for 0
    // here.
    DetailQuery.SetParam(QStringLiteral("IncItems"), byAirline ? 0 : incItems);
    DetailQuery.SetParam(QStringLiteral("IncVoids"), integer("IncVoids"));
    OpenQuery(DetailQuery, true);
    for (TQueryResultDataSet *r = DetailQuery.Rows(); r && !r->Eof(); r->Next()) {
        DataSet.Append();
        // Columns selected only for grouping or sorting, such as SortTicketNo, find no target
        // field and are dropped.
        for (int k = 0; k < DataSet.FieldCount(); ++k) {
            TField *target = DataSet.Fields(k);
            if (const TField *source = r->FindField(target->FieldName()); source && !source->IsNull())
                target->SetValue(source->Value());
        }
        DataSet.Post();
    }
    DetailQuery.Close();
    DataSet.First();
}
