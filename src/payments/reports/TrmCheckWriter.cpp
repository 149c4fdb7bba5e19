/*
 * Prints checks through the report header section, with an open flag that ties the start of a
 * document to its end.
 */
#include "payments/reports/TrmCheckWriter.h"

#include "payments/reports/TDMLocalCheckWriterChecks.h"
#include "reporting/layout/TSectionDesigner.h"
#include "reporting/reports/TReportClass.h"

#include <algorithm>

VESKO_REGISTER_REPORT_CLASS(TrmCheckWriter)

void TrmCheckWriter::StartDocument()
{
    LeftMargin = TopMargin = RightMargin = BottomMargin = 0;
    InitializeReport();
    m_open = true;
    // The pointer is captured as it stands now, so CheckWriterDM must be set before this call.
    if (TDMLocalCheckWriterChecks *checks = CheckWriterDM)
        ReportHeader().SetOnProcessField(
            [checks](const QString &FieldName, QString &FieldValue) { checks->ProcessField(FieldName, FieldValue); });
}

void TrmCheckWriter::PrintOneCheck()
{
    NewPage(false, false);
    PrintSection(ReportHeader(), 0);
    // The next check starts a page of its own even when this one is blank.
    SetyPos(std::max({CheckHeightInch, ReportHeader().MaxHeightInch(), 0.01}));
}

void TrmCheckWriter::EndDocument()
{
    if (!m_open)
        return;
    // Cleared before finalizing, so a further call does nothing and the file is not listed twice,
    // even if FinalizeReport throws.
    m_open = false;
    FinalizeReport();
    if (!ReportFileName().isEmpty())
        Documents << ReportFileName();
}

void TrmCheckWriter::GenerateReport()
{
    StartDocument();
    try {
        PrintOneCheck();
    } catch (...) {
        EndDocument();
        throw;
    }
    EndDocument();
}
