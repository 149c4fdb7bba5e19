#pragma once

#include "reporting/reports/TrmBaseReport.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

#include <poppler-qt6.h>

// Report output compared with a golden file under tests/<area>/golden/.
// VESKO_UPDATE_GOLDEN=1 writes the golden file from the output first; a
// missing golden file fails the comparison.
namespace GoldenFile
{
inline QString Path(const QString &Area, const QString &Name)
{
    return qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/") + Area + QStringLiteral("/golden/") + Name;
}

// Empty when Actual equals the golden file, else what differs.
inline QString Compare(const QString &Area, const QString &Name, const QByteArray &Actual)
{
    const QString path = Path(Area, Name);
    if (qEnvironmentVariableIntValue("VESKO_UPDATE_GOLDEN") == 1) {
        QFile g(path);
        if (!g.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write ") + path;
        g.write(Actual);
    }
    QFile expected(path);
    if (!expected.open(QIODevice::ReadOnly))
        return QStringLiteral("golden file missing: ") + path;
    const QByteArray want = expected.readAll();
    if (want == Actual)
        return QString();
    const QList<QByteArray> a = Actual.split('\n'), w = want.split('\n');
    for (qsizetype i = 0; i < qMax(a.size(), w.size()); ++i)
        if (a.value(i) != w.value(i))
            return QStringLiteral("%1 line %2:\n  got:  %3\n  want: %4")
                .arg(Name)
                .arg(i + 1)
                .arg(QString::fromLatin1(a.value(i)), QString::fromLatin1(w.value(i)));
    return Name + QStringLiteral(" differs");
}

// The whole contents of a file; the file is removed when Remove is set.
inline QByteArray Read(const QString &FileName, bool Remove = true)
{
    QFile f(FileName);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    f.close();
    if (Remove)
        QFile::remove(FileName);
    return data;
}

// The text of every page of a PDF, one line break after each page.
inline QString PdfText(const QString &FileName, bool Remove = true)
{
    QString text;
    if (std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(FileName))
        for (int i = 0; i < doc->numPages(); ++i)
            text += doc->page(i)->text(QRectF()) + u'\n';
    if (Remove)
        QFile::remove(FileName);
    return text;
}

// A report printed as text (compared with the golden file) and as PDF (which
// must hold every text of InPdf); Make builds a fresh report for each print.
// Empty when both hold, else what failed.
inline QString CheckReport(const QString &Area, const QString &Golden,
                           const std::function<std::unique_ptr<TrmBaseReport>()> &Make, const QStringList &InPdf)
{
    auto print = [&](TReportOutputFormat Format) {
        std::unique_ptr<TrmBaseReport> r = Make();
        r->SetOutputFormat(Format);
        r->GenerateReport();
        return r->ReportFileName();
    };
    const QString diff = Compare(Area, Golden, Read(print(TReportOutputFormat::ofText)));
    if (!diff.isEmpty())
        return diff;
    const QString pdf = PdfText(print(TReportOutputFormat::ofPDF));
    for (const QString &t : InPdf)
        if (!pdf.contains(t))
            return QStringLiteral("PDF lacks ") + t;
    return QString();
}
} // namespace GoldenFile
