/*
 * Lists the rows of one dataset and flags breaks in the invoice numbering while printing. The flag
 * rests on state carried from row to row: InitializeReport resets the three Last fields, the
 * DupeFlag handler compares the current row with them, and the after-row handler then stores the
 * current row for the next comparison. The rows must therefore arrive grouped by branch and type
 * and in number order, or the flags mean nothing.
 */
#include "salesreports/reports/TrmInvoiceAnalysis.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"
#include "salesreports/reports/TDMLocalInvoiceAnalysis.h"

VESKO_REGISTER_REPORT_CLASS(TrmInvoiceAnalysis)

void TrmInvoiceAnalysis::InitializeReport()
{
    TrmBaseKDVReport::InitializeReport();
    // Resets the state for each run, so that a second printing does not compare its first row with
    // the last row of the one before.
    LastInvoiceNo = -1;
    LastInvoiceType = QStringLiteral(" ");
    LastBranchNo = -1;
}

void TrmInvoiceAnalysis::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!DMLocalInvoiceAnalysis)
        return;
    TClientDataSet *rows = DMLocalInvoiceAnalysis->GetMainQueryDataset();
    auto field = [rows](const char *Name) { return rows->FieldByName(QString::fromLatin1(Name)); };
    TReportTable &t = AddTable(QStringLiteral("InvoiceAnalysis"), rows);
    t.OnBeforePrintTable = [rows](TReportTable &) { rows->First(); };
    t.AddColumn(QStringLiteral("DupeFlag"), QString(), 0.1, {}, TTableColumnJustification::tcjLeft, false, 0.1, false,
                ftString, false)
        .OnColumnSetFieldValue = [this, field](TReportTable &, TReportTableColumn &, QString &Value) {
        // After 1001 and 1002 a row 1004 is flagged, because 1003 was expected, and so is a second
        // 1002. A change of branch or type starts a new run without a flag.
        const bool sameRun = field("BranchNo")->AsInteger() == LastBranchNo &&
                             field("InvoiceType")->AsString() == LastInvoiceType;
        Value = sameRun && field("InvoiceNumber")->AsLargeInt() != LastInvoiceNo + 1 ? QStringLiteral("*") : QString();
    };
    t.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice"), 1);
    t.AddColumn(QStringLiteral("InvoiceType"), QStringLiteral("Type"), 0.6, {}, TTableColumnJustification::tcjLeft, false,
                0.1, false, ftString, false)
        .OnColumnSetFieldValue = [field](TReportTable &, TReportTableColumn &, QString &Value) {
        // Type S prints as blank, so that the other types stand out.
        const QString type = field("InvoiceType")->AsString();
        Value = type == QLatin1String("S") ? QString() : type;
    };
    t.AddIntegerColumn(QStringLiteral("InvoiceNo"), QStringLiteral("Rec No"), 0.8);
    t.AddDateColumn(QStringLiteral("IssueDate"), QStringLiteral("Issue Dt"), 1);
    t.AddWordWrapColumn(QStringLiteral("ClientName"), QStringLiteral("Client"), 1.9, true).OnColumnSetFieldValue =
        [field](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = field("PayStatus")->AsString() == QLatin1String("V") ? QStringLiteral("** VOID **")
                                                                         : field("ClientName")->AsString();
        };
    t.AddCurrencyColumn(QStringLiteral("TotalFare"), QStringLiteral("Total Fare"), 1, true);
    t.AddCurrencyColumn(QStringLiteral("CommAmt"), QStringLiteral("Commission"), 1, true);
    // Storing these values before the flag is worked out would compare each row with itself.
    t.OnAfterPrintRow = [this, field](TReportTable &) {
        LastBranchNo = field("BranchNo")->AsInteger();
        LastInvoiceType = field("InvoiceType")->AsString();
        LastInvoiceNo = field("InvoiceNumber")->AsLargeInt();
    };
}
