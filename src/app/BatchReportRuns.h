#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TfmBatchRep;

// The report batch window of the Reports menu, and the batches run without a user for
// "-PRINTBATCH" and "-EMAILBATCH". Registered as the menu's "TfmBatchRep" and as the
// unattended batch action.
namespace BatchReportRuns
{
// The window opened from the menu while it exists (hidden or not); null otherwise.
TfmBatchRep *BatchReportWindow();

// Shows the menu's window, made on first use: it collects the entries of the report
// dialogs' Batch buttons for as long as it lives.
TfmBatchRep &OpenBatchReportWindow(QWidget *Owner);

// Frees the menu's window (the session ends).
void FreeBatchReportWindow();

// Loads the batches of ReportList (a number or a comma list) into a window of its own
// and prints them, or e-mails them without review to EmailAddress (comma list) when
// that is not empty. Raises when the batches cannot be loaded or an entry failed;
// entries after a failed one still run.
void RunUnattended(QWidget *Owner, const QString &ReportList, const QString &EmailAddress);
} // namespace BatchReportRuns
