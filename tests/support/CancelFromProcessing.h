#pragma once

#include "controls/TfmReportProcessingDlg.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/Exception.h"
#include "platform/dataset/Params.h"
#include "reporting/preview/TfmRPPPreviewMultiPDF.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>

// Runs Work and presses Cancel on the processing window as soon as it shows
// (once Ready, when given, says so: a window shown before is left alone);
// the text of what Work raised, empty when it raised nothing.
inline QString CancelFromProcessing(const std::function<void()> &Work, const std::function<bool()> &Ready = {})
{
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&watch, &Ready] {
        if (Ready && !Ready())
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfmReportProcessingDlg *>(w); p && p->isVisible()) {
                p->Button1->click();
                watch.stop();
            }
    });
    watch.start(5);
    try {
        Work();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QString();
}

// A preview from report dialog TDlg (on the process's connection) whose query
// the server holds until it is cancelled from the processing window: what
// was raised, and in Reports how many reports reached the preview.
template <class TDlg> QString CancelledPreview(int &Reports)
{
    class TDelayed : public TDlg
    {
    public:
        void PrepareQuery() override
        {
            TDlg::PrepareQuery();
            this->LocalReportDM->ParamByName(QStringLiteral("delay")).SetAsInteger(30);
        }
    };
    TDelayed dlg;
    TfmRPPPreviewMultiPDF preview(nullptr, false);
    dlg.PreviewDlg = &preview;
    const QString raised = CancelFromProcessing([&] { dlg.btnPreview->click(); });
    Reports = preview.ReportComboBox->count();
    return raised;
}
