#pragma once

#include "reporting/reports/TReportTable.h"
#include "reporting/reports/TrmBaseReport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

#include <poppler-qt6.h>

// What a report's table rows print, read back from its PDF as a reader's tool sees it:
// every word of every printed cell must be a whole word of the document (a wrapped value
// may go on over lines at its blanks, but no word of it is broken or cut).
namespace PrintedValues
{
// The words of every page of a PDF, as poppler splits them.
inline QSet<QString> PdfWords(const QString &FileName, QString *Text = nullptr)
{
    QSet<QString> words;
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(FileName);
    if (!doc)
        return words;
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        for (const auto &box : page->textList())
            words.insert(box->text());
        if (Text)
            *Text += page->text(QRectF()) + u'\n';
    }
    return words;
}

// The words of an RTF's text runs, as the word processor shows them.
inline QSet<QString> RtfWords(const QString &FileName, QString *Text = nullptr)
{
    QSet<QString> words;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return words;
    const QString rtf = QString::fromLatin1(f.readAll());
    static const QRegularExpression run(QStringLiteral("\\{\\\\f[0-9]+\\\\fs[0-9]+(?:\\\\[a-z]+)* ([^}]*)\\}"));
    for (auto it = run.globalMatch(rtf); it.hasNext();) {
        const QString piece = it.next().captured(1);
        for (const QString &w : piece.split(u' ', Qt::SkipEmptyParts))
            words.insert(w);
        if (Text)
            *Text += piece + u'\n';
    }
    return words;
}

// Records every visible cell value of every table row R prints: call before
// GenerateReport; the values gather in Values.
class TRecorder
{
public:
    explicit TRecorder(TrmBaseReport &R)
    {
        TReportPrintEvent before = R.OnBeforePrintReport;
        R.OnBeforePrintReport = [this, &R, before] {
            for (const auto &t : R.Tables) {
                TTablePrintEvent after = t->OnAfterPrintRow;
                t->OnAfterPrintRow = [this, after](TReportTable &T) {
                    for (const auto &c : T.Columns)
                        if (!c->Hidden && !c->OnColumnPrint && !c->StrValue.trimmed().isEmpty())
                            Values << c->StrValue;
                    if (after)
                        after(T);
                };
            }
            if (before)
                before();
        };
    }
    QStringList Values;
};

// The printed words missing from the PDF's words (an RTF's, for a file named .rtf), ""
// when none is; Expected adds values known from the data, each of whose words must be
// there too.
inline QString Missing(const QStringList &Values, const QString &PdfFile, const QStringList &Expected = {})
{
    QString text;
    const bool rtf = PdfFile.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive);
    const QSet<QString> words = rtf ? RtfWords(PdfFile, &text) : PdfWords(PdfFile, &text);
    if (words.isEmpty())
        return QStringLiteral("no words in ") + PdfFile;
    if (text.contains(QChar(0x2026)) || text.contains(QLatin1String("\\u8230?")))
        return QStringLiteral("a value is cut short: ") + text.left(300);
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    QStringList missing;
    for (const QString &v : Values + Expected)
        for (const QString &w : v.split(blank, Qt::SkipEmptyParts))
            if (!words.contains(w) && !missing.contains(w))
                missing << w;
    return missing.isEmpty() ? QString() : QStringLiteral("not whole in the PDF: ") + missing.join(QStringLiteral(" | "));
}

// R printed as PDF (or as Format: RTF), its rows' values checked as Missing checks them;
// Printed, when given, gets the values. The file is removed.
inline QString PrintAndCheck(TrmBaseReport &R, const QStringList &Expected, QStringList *Printed = nullptr,
    TReportOutputFormat Format = TReportOutputFormat::ofPDF)
{
    TRecorder recorder(R);
    R.SetOutputFormat(Format);
    R.GenerateReport();
    const QString file = R.ReportFileName();
    const QString missing =
        recorder.Values.isEmpty() ? QStringLiteral("no row printed") : Missing(recorder.Values, file, Expected);
    QFile::remove(file);
    if (Printed)
        *Printed = recorder.Values;
    return missing;
}
} // namespace PrintedValues
