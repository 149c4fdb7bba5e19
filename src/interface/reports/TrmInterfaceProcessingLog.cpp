#include "interface/reports/TrmInterfaceProcessingLog.h"

#include "reporting/reports/TReportClass.h"
#include "reporting/reports/TReportTable.h"

VESKO_REGISTER_REPORT_CLASS(TrmInterfaceProcessingLog)

TrmInterfaceProcessingLog::TrmInterfaceProcessingLog(bool ForPrinting) : TrmBaseKDVReport(ForPrinting)
{
    ReportTitle = QStringLiteral("Interface Processing Error Log");
}

void TrmInterfaceProcessingLog::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    TReportTable &t = AddTable(QStringLiteral("InterfaceProcessingLog"), nullptr);
    // The whole log is one row.
    t.OnGetTableEOF = [](TReportTable &Table) { return Table.RowsPrinted > 0; };
    t.AddWordWrapColumn(QStringLiteral("Text"), QStringLiteral("Text"), 7.5, true);
    t.OnBeforePrintRow = [this](TReportTable &Table) { Table.SetColumnValue(QStringLiteral("Text"), LogText); };
}
