#pragma once
// The tab-delimited payroll files of the payroll services: 8-bit text,
// lines ended by CR LF, fields numbered from 1.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace PayrollFile
{
struct TLine
{
    QByteArray Raw;     // the line as stored, for writing it back unchanged
    QStringList Fields; // decoded, split at TAB
    // Field n counted from 1; empty past the last.
    QString Field(int n) const { return Fields.value(n - 1); }
};

// Every line of the file (an empty one too; a final line end adds none).
// Raises "Unable to read file: <name>" when it cannot be read.
QList<TLine> Read(const QString &FileName);
// The number its digits form; 0 when it has none.
qint32 DigitsNumber(const QString &Text);
// Month/day/year: a year of more than two characters is taken as it is, two
// digits above 78 are 19xx, others 20xx. Raises "Invalid Date: <text>".
QDate MonthDayYear(const QString &Text);
// Lines ended by CR LF, as the payroll services write them.
QByteArray Join(const QList<QByteArray> &Lines);
} // namespace PayrollFile
