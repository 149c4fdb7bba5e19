/*
 * Turns a list view into a report file and opens the result. The function uses the caller's report
 * or makes one, fills its fields, generates the file while a progress window shows the status, and
 * passes it to a preview or to OpenFile. Session values go in before the font arguments, so the
 * arguments have the last word, and the file name is read only after generating. The registration
 * at the end offers the same function as a shell action fed from a variant map.
 */
#include "reporting/reports/PrintCDSListView.h"

#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "controls/TfmReportProcessingDlg.h"
#include "reporting/dialogs/TReportSessionValues.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "reporting/reports/TrmBaseCDS.h"

#include <memory>

void PrintCDSListView(TCDSListView *ListView, const QString &Title, const QString &SubTitle, const QDateTime &FromDate,
                      const QDateTime &ToDate, bool OnlySelected, QWidget *Owner, TrmBaseCDS *Report,
                      const QVector<int> *SelectedColumns, TReportOutputFormat OutputFormat, const QString &FontName,
                      int FontSize, TPrinterOrientation Orientation, bool WordWrap)
{
    // Holds the report only when it is made here, so a caller's report is not deleted on return.
    std::unique_ptr<TrmBaseCDS> created;
    if (!Report) {
        created = std::make_unique<TrmBaseCDS>(false);
        created->SelectedColumns = SelectedColumns;
        created->Orientation = Orientation;
        created->WordWrap = WordWrap;
        Report = created.get();
    }
    auto progress = std::make_unique<TfmReportProcessingDlg>(Owner);
    progress->SetLabelCaption(QStringLiteral("Generating Report..."));
    progress->show();
    Report->FromDate = FromDate;
    Report->ToDate = ToDate;
    Report->ReportTitle = Title;
    Report->ReportSubTitle = SubTitle;
    Report->GlobalLV = ListView;
    Report->OnlySelected = OnlySelected;
    const TReportSessionValues &s = TReportSessionValues::Current();
    if (s.LoadHeaderFooter)
        s.LoadHeaderFooter(*Report, 0, 0);
    s.FillReportFields(*Report);
    TfmReportProcessingDlg *p = progress.get();
    Report->StatusCallback = [p](const QString &Msg, bool &Cancel) { p->SetLabelCaption(Msg, Cancel); };
    Report->SetOutputFormat(OutputFormat);
    // An empty name or a size of 0 keeps the font the report already has.
    if (!FontName.isEmpty())
        Report->FontName = FontName;
    if (FontSize > 0)
        Report->FontSize = FontSize;
    Report->GenerateReport();
    // The callback points to the progress window, which ends with this function, while a caller's
    // report lives on and must not call it later.
    Report->StatusCallback = nullptr;
    if (OutputFormat == TReportOutputFormat::ofPDF) {
        // Has to outlive this call, so unlike the progress window it is not held by a smart
        // pointer.
        auto *preview = new TfmRPPPreviewMultiPDF(Owner, false);
        preview->AddReport(Report->ReportFileName(), QString(), Report->ReportTitle, QString(), QString(), QString(),
                           QString());
        preview->ShowReport(1);
    } else {
        TfmBaseReportDlg::OpenFile(Report->ReportFileName());
    }
}

VESKO_REGISTER_SHELL_ACTION(PrintCDSListView, TShellActions::PrintListViewName(),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // A missing argument or an object of another type gives null, and
                                // the action then does nothing. Other missing arguments turn into
                                // empty titles, invalid dates and false, and the remaining
                                // parameters keep their defaults, such as PDF output.
                                auto *lv = qobject_cast<TCDSListView *>(Args.value(QStringLiteral("ListView")).value<QObject *>());
                                if (!lv)
                                    return;
                                PrintCDSListView(lv, Args.value(QStringLiteral("Title")).toString(),
                                                 Args.value(QStringLiteral("SubTitle")).toString(),
                                                 Args.value(QStringLiteral("FromDate")).toDateTime(),
                                                 Args.value(QStringLiteral("ToDate")).toDateTime(),
                                                 Args.value(QStringLiteral("OnlySelected")).toBool(), Owner);
                            })
