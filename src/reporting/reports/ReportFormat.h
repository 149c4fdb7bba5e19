#pragma once

#include <QDateTime>
#include <QString>

// Number, date and mask formatting of report columns, in the format strings
// report modules declare ("#,##0.00", "##0.0%", "mm/dd/yyyy", "000-00-0000").
namespace ReportFormat
{
// "0" and "#" digits, "," grouping, "." decimals; other characters are kept
// as literals ("%" multiplies nothing). An empty format gives the general form.
QString FormatFloat(const QString &format, double value);
// General number form: shortest exact digits, no grouping.
QString GeneralNumber(double value);
// Empty format: the short date, and the time when the value has one.
QString FormatDateTime(const QString &format, const QDateTime &value);
// An edit mask whose blank character is a space.
QString FormatMaskText(const QString &mask, const QString &text);
} // namespace ReportFormat
