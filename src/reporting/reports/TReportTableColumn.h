#pragma once

#include "platform/dataset/DataSetTypes.h"
#include "reporting/engines/ReportEngineTypes.h"
#include "reporting/layout/TItemFont.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TReportTable;
class TReportTableColumn;
class TTranslationLookupList;

using TReportTableColumnPrintEvent = std::function<void(TReportTable &Table, TReportTableColumn &Column)>;
using TTablePrintSetFieldValueEvent =
    std::function<void(TReportTable &Table, TReportTableColumn &Column, QString &Value)>;
using TTablePrintSetFieldIntValueEvent =
    std::function<void(TReportTable &Table, TReportTableColumn &Column, qint64 &Value)>;
using TTablePrintSetFieldFloatValueEvent =
    std::function<void(TReportTable &Table, TReportTableColumn &Column, double &Value)>;

// One column of a report table: where its text comes from, its fitted
// place on the page and its totals. Integer and currency values are 64-bit,
// currency in cents.
class TReportTableColumn
{
public:
    QString Name;
    QString Heading;
    QString FieldName;
    QString DisplayFormat;
    double Position = 0;
    double DesiredWidth = 0;
    double ActualWidth = 0;
    double Padding = 0.1;
    TTableColumnJustification Justification = TTableColumnJustification::tcjLeft;
    const TItemFont *Font = nullptr; // the table's
    // Set where the layout gave a column without a font a smaller one: its style still
    // follows FontStyle.
    bool FontFollowsStyle = false;
    TFontStyles FontStyle;
    bool Hidden = false;
    bool WordWrap = false;
    bool ValueAssigned = false;
    bool Stretch = false;
    bool Shrink = true;
    bool PrintSubTotal = false;
    bool PrintGrandTotal = false;
    QString StrValue;
    qint64 IntValue = 0;
    double FloatValue = 0;
    TFieldType FieldType = ftString;
    qint64 SubTotal = 0, GrandTotal = 0;
    double SubTotalFloat = 0, GrandTotalFloat = 0;
    bool BlankZero = false;
    bool BlankNull = false;
    TReportTableColumnPrintEvent OnColumnPrint;
    TTablePrintSetFieldValueEvent OnColumnSetFieldValue;
    TTablePrintSetFieldIntValueEvent OnColumnSetFieldIntValue;
    TTablePrintSetFieldFloatValueEvent OnColumnSetFieldFloatValue;
    // Set where the value events only read the current records: the layout may then
    // call them for every record before printing, to size the column from its values.
    bool SizeFromValues = false;

    // Lines of a non-empty text become the lookup list, first code 1.
    void SetLookupString(const QString &value);
    const QStringList *LookupStringList() const { return m_lookup.get(); }
    void SetLookupStringIndex(int value) { m_lookupIndex = value; }
    int LookupStringIndex() const { return m_lookupIndex; }
    void SetLookupDictionary(const TTranslationLookupList *value) { m_dictionary = value; }
    const TTranslationLookupList *LookupDictionary() const { return m_dictionary; }

    bool IsIntegral() const { return FieldType == ftInteger || FieldType == ftCurrency; }
    bool IsNumeric() const { return IsIntegral() || FieldType == ftFloat; }
    // Text, values and ValueAssigned cleared.
    void ClearValue();
    // Integer value as text: plain, or by the display format (currency in cents).
    QString FormatIntValue(qint64 value) const;
    // A fraction from report code: times 100 under a display format.
    QString FormatAssignedFloat(double value) const;

private:
    std::unique_ptr<QStringList> m_lookup;
    int m_lookupIndex = 0;
    const TTranslationLookupList *m_dictionary = nullptr;
};
