#pragma once

#include "framework/client/TBatchRepFieldList.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "reporting/dialogs/TfmBatchRep.h"
#include "reporting/engines/TPrintRenderEngine.h"

#include <QApplication>
#include <QPrinter>

#include <memory>
#include <utility>
#include <vector>

// A report batch printed unattended on a printer that writes the PDF File:
// each report's dialog made through the report dispatcher with its saved
// criteria. The batch's failures, and the windows other than the batch
// window that showed while it ran.
struct TBatchPrintRun
{
    QStringList Failed;
    QStringList WindowsShown;
};

using TBatchReports = std::vector<std::pair<int, std::unique_ptr<TBatchRepFieldList>>>;

inline TBatchPrintRun PrintBatchToFile(TDMAppServerClient *Connection, TBatchReports Reports, const QString &File)
{
    const auto savedCreate = TfmBatchRep::CreateReportDialog;
    const auto savedPrinter = TfmBaseReportDlg::PrinterAvailable;
    TfmBatchRep::CreateReportDialog = [](QWidget *, int ReportId, bool Modal) {
        return TReportDialogs::Create(ReportId, nullptr, Modal);
    };
    TfmBaseReportDlg::PrinterAvailable = [] { return true; };
    QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(File);
    TBatchPrintRun run;
    {
        TfmBatchRep w(Connection);
        w.Building = true;
        for (auto &[id, fields] : Reports)
            w.AddReport(QStringLiteral("Batch"), QString::number(id), id,
                        fields ? std::move(fields) : std::make_unique<TBatchRepFieldList>());
        run.Failed = w.PrintReports();
        for (QWidget *t : QApplication::topLevelWidgets())
            if (t->isVisible() && !qobject_cast<TfmBatchRep *>(t))
                run.WindowsShown << t->objectName();
    }
    TfmBatchRep::CreateReportDialog = savedCreate;
    TfmBaseReportDlg::PrinterAvailable = savedPrinter;
    return run;
}
