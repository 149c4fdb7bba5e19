#pragma once

#include "reporting/reports/TReportTableColumn.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataSet;
class TReportTable;

using TTablePrintEvent = std::function<void(TReportTable &Table)>;
using TTableEOFEvent = std::function<bool(TReportTable &Table)>;
using TTableValidateEvent = std::function<bool(TReportTable &Table)>;

// A table of a report: its columns, where its rows come from and how it
// prints. Owned by the report's table list.
class TReportTable
{
public:
    explicit TReportTable(const QString &name);
    ~TReportTable();
    TReportTable(const TReportTable &) = delete;
    TReportTable &operator=(const TReportTable &) = delete;

    QString Name;
    std::vector<std::unique_ptr<TReportTableColumn>> Columns;
    TDataSet *Dataset = nullptr;
    TReportTable *ParentTable = nullptr;
    bool Hidden = false;
    double Indent = 0;
    int RowsBefore = 0, RowsAfter = 0;
    QString Heading;
    int PrintHeader = 1;
    TFontStyles FontStyle;
    bool PrintSubTotal = true;
    bool PrintGrandTotal = false;
    int RowsPrinted = 0;
    bool PageBreakOnNewRow = false;
    quint32 Shading = 0;

    TTablePrintEvent OnBeforePrintRow, OnAfterPrintRow, OnBeforePrintTable, OnAfterPrintTable, OnNextRecord,
        OnBeforePrintSubTotals, OnPrintSubTotals;
    TTablePrintSetFieldValueEvent OnRowSetFieldValue;
    // Where a row-print event gives columns their text: the same texts for the current
    // record, set as that event sets them but without printing or counting anything. The
    // layout calls it for every record ahead of printing, to size those columns from
    // what they print; it also lets a table whose rows report code steps through be read
    // over its dataset's records.
    TTablePrintEvent OnRowText;
    TTableEOFEvent OnGetTableEOF;
    TTableValidateEvent OnValidateRow;
    TTableValidateEvent OnValidateTable;

    // The table's own font, copied into new columns; null: the engine's.
    const TItemFont *Font() const { return m_font.get(); }
    void SetTableFont(const TItemFont &font);
    // A font kept as long as the table, for columns the layout prints smaller.
    const TItemFont *KeepFont(const TItemFont &font);

    bool Eof() const;
    void Next();
    bool ValidateRow();
    bool DoValidateTable();
    void DoBeforePrintTable();
    void DoBeforePrintRow();
    void DoAfterPrintRow();
    void DoAfterPrintTable();
    void SetFont(TFontStyles FontStyle);
    void SetFontStyle(TFontStyles FontStyle);

    TReportTableColumn &AddColumn(const QString &FieldName, const QString &Heading, double Width,
        const QString &DisplayFormat, TTableColumnJustification Justification, bool WordWrap, double Padding,
        bool Stretch, TFieldType FieldType, bool Print_SubTotal);
    TReportTableColumn &AddIntegerColumn(const QString &FieldName, const QString &Heading, double Width,
        bool Print_SubTotal = false);
    TReportTableColumn &AddDateColumn(const QString &FieldName, const QString &Heading, double Width);
    TReportTableColumn &AddCurrencyColumn(const QString &FieldName, const QString &Heading, double Width,
        bool Print_SubTotal = false);
    TReportTableColumn &AddFloatColumn(const QString &FieldName, const QString &Heading, double Width,
        bool Print_SubTotal = false);
    TReportTableColumn &AddWordWrapColumn(const QString &FieldName, const QString &Heading, double Width,
        bool Stretch = false);
    TReportTableColumn &AddPercentageColumn(const QString &FieldName, const QString &Heading);
    // Raises "Column Not Found: <NAME>".
    TReportTableColumn &FindColumn(const QString &Name) const;

    void SetColumnValue(const QString &Name, const QString &ColValue);
    void SetColumnIntValue(const QString &Name, qint64 ColValue);
    void SetColumnFloatValue(const QString &Name, double ColValue);
    // The current row's value of a column that was not assigned.
    void SetFieldValue(TReportTableColumn &Column);
    QString GetFieldValue(const TReportTableColumn &Column) const { return Column.StrValue; }
    // Sub-totals and grand totals take the row's values.
    void AddToTotals();
    // Each column's widest value and widest word (a run without blanks, which wrapping
    // cannot break) over all of the table's records, under every record of its masters,
    // by Width; a word-wrapped column has no widest value. Texts OnRowText sets are
    // measured as set. 0 for a column whose values report code gives (unless
    // SizeFromValues or set by OnRowText), and for all of a table whose rows report code
    // supplies (unless it has OnRowText) or that has no client dataset. Cursors and
    // column values are put back.
    struct TValueWidths
    {
        std::vector<double> Value, Word;
    };
    TValueWidths WidestValues(const std::function<double(const TReportTableColumn &, const QString &)> &Width);

private:
    std::unique_ptr<TItemFont> m_font;
    std::vector<std::unique_ptr<TItemFont>> m_keptFonts;
};
