/*
 * Fills a single master row with three nested tables: the invoices of one date range with their
 * booking lines, the totals by travel type and the totals by submit-to kind. GetData loads
 * invoices and lines through the select from BuildRangeSelect, then walks the loaded lines once to
 * add up all three sets of totals in memory. Only the travel type names take a second query.
 * CreateFieldDefs sets the names that the select's columns and GetData's field lookups rely on, so
 * these change together.
 */
#include "salesreports/server/TdmServerSalesActivity.h"

#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"

#include <map>

VESKO_REGISTER_SERVER_MODULE(TdmServerSalesActivity)

void TdmServerSalesActivity::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    // Amounts are whole numbers here and in the tables below, so GetData can add them in qint64
    // without rounding. The Sum fields belong to the invoice and have no column in the select.
    TFieldDefs &i = FieldDefs.Add(QStringLiteral("InvoiceCDS"), ftDataSet).ChildDefs();
    i.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    i.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    i.Add(QStringLiteral("IssueDate"), ftDateTime);
    i.Add(QStringLiteral("Name"), ftString, 80);
    for (const char *name : {"SumTotalFare", "SumCommAmt", "SumTaxAmt", "SumGSTOnCommAmt"})
        i.Add(QString::fromLatin1(name), ftLargeint);
    // Nested one level deeper: each invoice row carries its own BookingCDS.
    TFieldDefs &b = i.Add(QStringLiteral("BookingCDS"), ftDataSet).ChildDefs();
    b.Add(QStringLiteral("TravelType_LinkNo"), ftInteger);
    b.Add(QStringLiteral("TravelType"), ftString, 40);
    for (const char *name : {"TotalFare", "CommAmt", "TaxAmt", "GSTOnCommAmt"})
        b.Add(QString::fromLatin1(name), ftLargeint);
    b.Add(QStringLiteral("SubmitTo_LinkCode"), ftString, 1);
    TFieldDefs &t = FieldDefs.Add(QStringLiteral("TravelTypeCDS"), ftDataSet).ChildDefs();
    t.Add(QStringLiteral("TravelTypeNo"), ftInteger);
    t.Add(QStringLiteral("TravelType"), ftString, 40);
    for (const char *name : {"TotalFare", "CommAmt", "NetFare", "TaxAmt"})
        t.Add(QString::fromLatin1(name), ftLargeint);
    TFieldDefs &s = FieldDefs.Add(QStringLiteral("SubmitToCDS"), ftDataSet).ChildDefs();
    s.Add(QStringLiteral("SubmitTo_SortNo"), ftInteger);
    s.Add(QStringLiteral("SubmitTo"), ftString, 1);
    for (const char *name : {"BaseFare", "TotalFare", "CommAmt"})
        s.Add(QString::fromLatin1(name), ftLargeint);
}

QString TdmServerSalesActivity::BuildRangeSelect(const QString &FromParamName, const QString &ToParamName)
{
    // The text the base returns is dropped; the call is made for what it sets up before
    // ComposeBranches puts the statement together.
    TdmServerBaseActivity::BuildRangeSelect(FromParamName, ToParamName);
    // The column names and aliases must match the fields of InvoiceCDS and BookingCDS. %1 takes
    // the tax expression from TaxAmtSQL, and coalesce turns a missing GST amount into 0 so that it
    // can be summed.
    const QString list = QStringLiteral("select i.InvoiceNo, i.InvoiceNumber, i.IssueDate, pr.name, b.totalfare, %1 TaxAmt, "
                                        "b.commamt, b.traveltype_linkno, tt.traveltype, coalesce(b.GSTAmt,0) GSTOnCommAmt, "
                                        "b.submitto_linkcode ")
                             .arg(TaxAmtSQL());
    // These arguments follow the client's side: the invoice's client, the client pay status and
    // payment details other than 'V'. The vendor report passes the vendor's counterparts.
    return ComposeBranches(list, QStringLiteral("i.client_linkno"), QStringLiteral("clientpaystatus_linkcode"),
                           QStringLiteral("vendorpaystatus_linkcode"), QStringLiteral("<>'V'"), FromParamName, ToParamName);
}

void TdmServerSalesActivity::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Cleared before the select is built, so no value of an earlier build stays bound and none
    // added by this build is lost.
    GeneratedParams.clear();
    WaitDelay();
    // The master row is posted first because the nested tables belong to a current row.
    DataSet.Append();
    DataSet.Post();
    TClientDataSet &invoices = Nested(DataSet, QStringLiteral("InvoiceCDS"));
    const QString sql = BuildRangeSelect(QStringLiteral("FromDate1"), QStringLiteral("ToDate1"));
    // No submit-to kind asked for: nothing to select.
    if (!sql.isEmpty())
        ProcessMasterDetailQuery(DetailQuery, invoices, ExpandMacros(sql), QStringLiteral("InvoiceNo"),
                                 {QStringLiteral("BookingCDS")},
                                 QStringLiteral("SumTotalFare,SumCommAmt,SumTaxAmt,SumGSTOnCommAmt"), true, true, 0, 0, 0,
                                 nullptr, true);
    // With no invoice the master row goes away again, so the caller gets an empty data set and not
    // a row with three empty tables.
    if (invoices.RecordCount() == 0) {
        DataSet.Delete();
        return;
    }
    // NetFare is the fare less commission. The zero defaults matter: travel[...] creates an entry
    // the first time a number turns up.
    struct TTravelTotals
    {
        qint64 TotalFare = 0, CommAmt = 0, NetFare = 0, TaxAmt = 0;
    };
    // BaseFare is the fare less tax, unlike NetFare above.
    struct TSubmitToTotals
    {
        qint64 TotalFare = 0, CommAmt = 0, BaseFare = 0;
    };
    // Any travel type number gets its own totals.
    std::map<int, TTravelTotals> travel;
    // Slot 0 is A, 1 is S and 2 is the rest, in the same order as codes further down.
    TSubmitToTotals submitTo[3];
    // Without an index, posting the sums below cannot move an invoice within the order being
    // walked.
    invoices.SetIndexFieldNames(QString());
    for (invoices.First(); !invoices.Eof(); invoices.Next()) {
        // Restarted for each invoice, while travel and submitTo run on over all of them. Two lines
        // with fares 10000 and 5000, commissions 1000 and 500 and taxes 800 and 400 give the
        // invoice a fare of 15000, commission of 1500 and tax of 1200. If both share a travel type
        // and a kind, they add 13500 to its NetFare and 13800 to its BaseFare.
        qint64 fare = 0, comm = 0, tax = 0, gst = 0;
        TClientDataSet &lines = Nested(invoices, QStringLiteral("BookingCDS"));
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const qint64 lineFare = lines.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt();
            const qint64 lineComm = lines.FieldByName(QStringLiteral("CommAmt"))->AsLargeInt();
            const qint64 lineTax = lines.FieldByName(QStringLiteral("TaxAmt"))->AsLargeInt();
            fare += lineFare;
            comm += lineComm;
            tax += lineTax;
            gst += lines.FieldByName(QStringLiteral("GSTOnCommAmt"))->AsLargeInt();
            TTravelTotals &t = travel[lines.FieldByName(QStringLiteral("TravelType_LinkNo"))->AsInteger()];
            t.TotalFare += lineFare;
            t.CommAmt += lineComm;
            t.NetFare += lineFare - lineComm;
            t.TaxAmt += lineTax;
            const QString code = lines.FieldByName(QStringLiteral("SubmitTo_LinkCode"))->AsString();
            // Any code other than A and S, a blank one included, is counted in the last slot,
            // which is written out as C.
            TSubmitToTotals &s = submitTo[code == QLatin1String("A") ? 0 : code == QLatin1String("S") ? 1 : 2];
            s.TotalFare += lineFare;
            s.CommAmt += lineComm;
            s.BaseFare += lineFare - lineTax;
        }
        invoices.Edit();
        invoices.FieldByName(QStringLiteral("SumTotalFare"))->SetAsLargeInt(fare);
        invoices.FieldByName(QStringLiteral("SumCommAmt"))->SetAsLargeInt(comm);
        invoices.FieldByName(QStringLiteral("SumTaxAmt"))->SetAsLargeInt(tax);
        invoices.FieldByName(QStringLiteral("SumGSTOnCommAmt"))->SetAsLargeInt(gst);
        invoices.Post();
    }

    // Names are collected by number first, so that the query can be closed before the totals are
    // written.
    std::map<int, QString> names;
    TravelTypeQuery.SetSQL(QStringLiteral("select TravelTypeNo, TravelType from TravelType where Agency_LinkNo=:AgencyNo "
                                          "order By TravelTypeNo"));
    SetAgencyParam(TravelTypeQuery);
    OpenQuery(TravelTypeQuery, true);
    for (TQueryResultDataSet *r = TravelTypeQuery.Rows(); r && !r->Eof(); r->Next())
        names[r->FieldByName(QStringLiteral("TravelTypeNo"))->AsInteger()] =
            r->FieldByName(QStringLiteral("TravelType"))->AsString();
    TravelTypeQuery.Close();
    TClientDataSet &types = Nested(DataSet, QStringLiteral("TravelTypeCDS"));
    // The map is walked in ascending key order, so the rows come out by travel type number.
    for (const auto &[no, t] : travel) {
        // A type is left out when fare and commission both come to zero, as when lines of 10000
        // and -10000 cancel along with their commissions. Its tax is not looked at.
        if (t.TotalFare == 0 && t.CommAmt == 0)
            continue;
        const auto name = names.find(no);
        types.Append();
        types.FieldByName(QStringLiteral("TravelTypeNo"))->SetAsInteger(no);
        // A number without a name of its own shows the number.
        types.FieldByName(QStringLiteral("TravelType"))
            ->SetAsString(name != names.end() && !name->second.trimmed().isEmpty() ? name->second : QString::number(no));
        types.FieldByName(QStringLiteral("TotalFare"))->SetAsLargeInt(t.TotalFare);
        types.FieldByName(QStringLiteral("CommAmt"))->SetAsLargeInt(t.CommAmt);
        types.FieldByName(QStringLiteral("NetFare"))->SetAsLargeInt(t.NetFare);
        types.FieldByName(QStringLiteral("TaxAmt"))->SetAsLargeInt(t.TaxAmt);
        types.Post();
    }
    TClientDataSet &kinds = Nested(DataSet, QStringLiteral("SubmitToCDS"));
    const char *codes[] = {"A", "S", "C"};
    // All three kinds get a row, even with zero totals, unlike the travel types. The sort number
    // is the slot plus one, so S is 2.
    for (int k = 0; k < 3; ++k) {
        kinds.Append();
        kinds.FieldByName(QStringLiteral("SubmitTo_SortNo"))->SetAsInteger(k + 1);
        kinds.FieldByName(QStringLiteral("SubmitTo"))->SetAsString(QString::fromLatin1(codes[k]));
        kinds.FieldByName(QStringLiteral("BaseFare"))->SetAsLargeInt(submitTo[k].BaseFare);
        kinds.FieldByName(QStringLiteral("TotalFare"))->SetAsLargeInt(submitTo[k].TotalFare);
        kinds.FieldByName(QStringLiteral("CommAmt"))->SetAsLargeInt(submitTo[k].CommAmt);
        kinds.Post();
    }
    DataSet.First();
}
