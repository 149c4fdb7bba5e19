/*
 * Keeps a column's lookup list and turns its numbers into text, scaling cents and fractions before
 * the display format applies.
 */
#include "reporting/reports/TReportTableColumn.h"

#include "reporting/reports/ReportFormat.h"

void TReportTableColumn::SetLookupString(const QString &value)
{
    if (value.isEmpty())
        return;
    m_lookup = std::make_unique<QStringList>(
        QString(value).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n'));
    // A closing line break leaves an empty last piece, which is no entry.
    if (m_lookup->size() > 1 && m_lookup->last().isEmpty())
        m_lookup->removeLast();
    m_lookupIndex = 1;
}

void TReportTableColumn::ClearValue()
{
    StrValue.clear();
    IntValue = 0;
    FloatValue = 0;
    ValueAssigned = false;
}

QString TReportTableColumn::FormatIntValue(qint64 value) const
{
    if (DisplayFormat.isEmpty())
        return QString::number(value);
    // Cents become units first: 123456 is formatted as 1234.56.
    if (FieldType == ftCurrency)
        return ReportFormat::FormatFloat(DisplayFormat, double(value) / 100.0);
    return ReportFormat::FormatFloat(DisplayFormat, double(value));
}

QString TReportTableColumn::FormatAssignedFloat(double value) const
{
    // With a format 0.25 is formatted as 25, without one as 0.25.
    return DisplayFormat.isEmpty() ? ReportFormat::GeneralNumber(value)
                                   : ReportFormat::FormatFloat(DisplayFormat, value * 100);
}
