#pragma once

#include "reporting/preview/TfmRPPPreviewMultiPDF.h"
#include "support/GoldenFile.h"

#include <QApplication>

// The text of the first report of the preview window now open, that window
// closed; empty when no preview is open.
inline QString TakePreviewPdfText()
{
    TfmRPPPreviewMultiPDF *preview = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<TfmRPPPreviewMultiPDF *>(w))
            preview = p;
    if (!preview)
        return QString();
    const QString text = GoldenFile::PdfText(preview->ReportField(0, 1));
    delete preview;
    return text;
}
