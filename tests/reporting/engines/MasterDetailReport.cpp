/*
 * Builds a two-level report over in-memory data: clients as the master table, their invoices as
 * the detail. Both datasets are filled in the constructor in client order. The tables are linked
 * by two callbacks that compare CLIENTNO, one moving the invoices to the current client and one
 * ending the detail where the next client starts.
 */
#include "MasterDetailReport.h"

MasterDetailReport::MasterDetailReport(bool forPrinting, int clients, int invoicesEach) : TrmBaseKDVReport(forPrinting)
{
    ReportTitle = QStringLiteral("Invoices by Client");
    Clients.FieldDefs().Add("CLIENTNO", ftInteger);
    Clients.FieldDefs().Add("NAME", ftString, 40);
    Clients.CreateDataSet();
    Invoices.FieldDefs().Add("CLIENTNO", ftInteger);
    Invoices.FieldDefs().Add("INVOICENO", ftInteger);
    Invoices.FieldDefs().Add("DESCRIPTION", ftString, 60);
    Invoices.FieldDefs().Add("AMOUNT", ftLargeint);
    Invoices.CreateDataSet();
    static const char *const kNames[] = {"Harbor Tours", "Blue Lagoon Travel", "Smith & Sons"};
    int invoice = 1000;
    for (int c = 1; c <= clients; ++c) {
        // Names repeat after three clients with the number added: client 4 is "Harbor Tours 4".
        Clients.AppendRecord({c, QString::fromLatin1(kNames[(c - 1) % 3]) + (c > 3 ? QStringLiteral(" %1").arg(c) : QString())});
        // Amounts are predictable: client 2, invoice 1 gives 20000 + 1234 = 21234.
        for (int i = 1; i <= invoicesEach; ++i)
            Invoices.AppendRecord({c, ++invoice, QStringLiteral("Air fare, trip %1").arg(i), qint64(c * 10000 + i * 1234)});
    }
}

void MasterDetailReport::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    Clients.First();
    Invoices.First();
    TReportTable &master = AddTable("Clients", &Clients);
    master.AddColumn("NAME", "Client", 3, {}, TTableColumnJustification::tcjLeft, false, 0, false, ftString, false);
    master.PrintSubTotal = false;
    master.OnBeforePrintRow = [this](TReportTable &) {
        // Invoices follow their client in the dataset.
        const int client = Clients.FieldByName("CLIENTNO")->AsInteger();
        // Skips invoices of earlier clients only, so it relies on ascending CLIENTNO in both
        // datasets.
        while (!Invoices.Eof() && Invoices.FieldByName("CLIENTNO")->AsInteger() < client)
            Invoices.Next();
    };
    TReportTable &detail = AddTable("Detail", &Invoices);
    detail.ParentTable = &master;
    detail.Indent = 0.3;
    detail.PrintHeader = 1;
    detail.PrintGrandTotal = true;
    detail.AddIntegerColumn("INVOICENO", "Invoice", 0.8);
    detail.AddWordWrapColumn("DESCRIPTION", "Description", 3, true);
    detail.AddCurrencyColumn("AMOUNT", "Amount", 1.2, true).PrintGrandTotal = true;
    detail.OnGetTableEOF = [this](TReportTable &) {
        // End of data is tested first; otherwise a change of client ends this detail.
        return Invoices.Eof() ||
               Invoices.FieldByName("CLIENTNO")->AsInteger() != Clients.FieldByName("CLIENTNO")->AsInteger();
    };
}
