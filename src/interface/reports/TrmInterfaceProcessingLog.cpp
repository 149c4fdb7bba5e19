/*
 * Prints LogText as a single word-wrapped row below a title block. The table has no dataset, so
 * callbacks supply both its text and its end. DefineTables clears m_titlePrinted and NewPage sets
 * it, which gives each run one title, provided that DefineTables runs before the first page.
 */
#include "interface/reports/TrmInterfaceProcessingLog.h"

#include "reporting/layout/TSectionDesigner.h"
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
    m_titlePrinted = false;
    TReportTable &t = AddTable(QStringLiteral("InterfaceProcessingLog"), nullptr);
    // The whole log is one row.
    t.OnGetTableEOF = [](TReportTable &Table) { return Table.RowsPrinted > 0; };
    t.AddWordWrapColumn(QStringLiteral("Text"), QStringLiteral("Text"), 7.5, true);
    // LogText is read when the row prints, so it may still be set after DefineTables.
    t.OnBeforePrintRow = [this](TReportTable &Table) { Table.SetColumnValue(QStringLiteral("Text"), LogText); };
}

void TrmInterfaceProcessingLog::NewPage(bool PrintHeaderFooter, bool PrintHeadings)
{
    // The base is told to leave out the headings, because the title has to come above them; they
    // follow at the end of this method.
    TrmBaseKDVReport::NewPage(PrintHeaderFooter, false);
    // Once, above the first page's headings; a header layout of the agency
    // prints the title through its own fields instead.
    if (PrintHeaderFooter && !m_titlePrinted && PageHeader().IsEmpty() && ReportHeader().IsEmpty()) {
        m_titlePrinted = true;
        PrintTextCentered(ReportTitle, TFontStyle::fsBold);
        if (!ReportSubTitle.isEmpty())
            PrintTextCentered(ReportSubTitle, TFontStyle::fsBold);
        NewLine(1);
    }
    if (PrintHeadings)
        PrintColumnHeadings(nullptr);
}
