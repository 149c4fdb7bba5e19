/*
 * Reads tab-delimited payroll files into lines and fields, converts the numbers and dates in them,
 * and joins lines back into file bytes. Read drops the line end from Raw and Join puts CR LF back,
 * so the two fit together.
 */
#include "salesreports/client/PayrollFile.h"

#include "foundation/text/AnsiCodec.h"
#include "platform/Exception.h"

#include <QFile>

namespace PayrollFile
{
QList<TLine> Read(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to read file: ") + FileName);
    const QByteArray bytes = file.readAll();
    QList<TLine> lines;
    qsizetype start = 0;
    // A last line without LF ends at the end of the bytes; an empty file gives no lines.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes.at(stop - 1) == '\r')
            --stop;
        TLine line;
        line.Raw = bytes.mid(start, stop - start);
        line.Fields = AnsiCodec::FromAnsi(line.Raw).split(QLatin1Char('\t'));
        lines << line;
        start = next;
    }
    return lines;
}

qint32 DigitsNumber(const QString &Text)
{
    // Digits are joined across other characters: "12-345" gives 12345. An eleven-digit 12345678901
    // keeps its last nine, 345678901.
    qint64 n = 0;
    for (QChar c : Text)
        if (c.isDigit()) {
            n = n * 10 + c.digitValue();
            // Numbers of checks fit in 32 bits; longer digit runs keep their tail.
            n %= 1000000000;
        }
    return qint32(n);
}

QDate MonthDayYear(const QString &Text)
{
    const QStringList parts = Text.trimmed().split(QLatin1Char('/'));
    bool okM = false, okD = false, okY = false;
    const int month = parts.value(0).toInt(&okM);
    const int day = parts.value(1).toInt(&okD);
    const QString yearText = parts.value(2).trimmed();
    int year = yearText.toInt(&okY);
    // 79 becomes 1979, 78 becomes 2078.
    if (okY && yearText.size() <= 2)
        year += year > 78 ? 1900 : 2000;
    // Missing parts read as empty text and fail here with the other checks.
    const QDate date(year, month, day);
    if (parts.size() != 3 || !okM || !okD || !okY || !date.isValid())
        throw Exception(QStringLiteral("Invalid Date: ") + Text);
    return date;
}

QByteArray Join(const QList<QByteArray> &Lines)
{
    QByteArray text;
    for (const QByteArray &l : Lines)
        text += l + "\r\n";
    return text;
}
} // namespace PayrollFile
