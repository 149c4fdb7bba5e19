#pragma once

#include "reporting/engines/ReportEngineTypes.h"
#include "reporting/layout/TItemFont.h"

#include <QString>

#include <vector>

// What a cell holds, for writers that keep a report's tables as tables.
enum class TTableCellType { Text, Identifier, Number, Money, Date };

enum class TTableLineKind { Caption, Heading, Data, Total };

struct TTableCell
{
    int Column = 0; // among the table's shown columns
    QString Text;   // the whole value, never cut or wrapped
    TTableCellType Type = TTableCellType::Text;
    TItemFont Font;
    TTableColumnJustification Justification = TTableColumnJustification::tcjLeft;
    QString Caption; // a total's label
};

// One line of a report table with its values whole: a caption, the column
// headings, a record or a line of totals.
class TTableLine
{
public:
    QString Table;
    TTableLineKind Kind = TTableLineKind::Data;
    int ColumnCount = 0;
    std::vector<double> Widths; // inches, of each shown column
    std::vector<TTableCell> Cells;

    // Where each total's label goes: the nearest column left of its value that holds
    // no value, else the first free column; -1 when the line has no free column or an
    // earlier total of the line has the same caption.
    std::vector<int> LabelColumns() const;
    // The cell in Column, or null.
    const TTableCell *CellAt(int Column) const;
};
