#pragma once

#include "reporting/engines/TPagedDocumentWriter.h"

// Excel (.xlsx) through libxlsxwriter: one sheet. A report's tables are
// written as tables, a heading row over its columns' values, a row per record
// and totals in labelled rows of their own; the page header of the first page
// stays above them, the footer of the last below, and nothing of the page breaks
// comes between. Other texts get a row per printed line and a column per
// distinct text position (numbers by their right edge, other texts by their
// left edge). Amounts, counts, percentages and dates are typed cells,
// identifiers text.
class TXlsxDocumentWriter : public TPagedDocumentWriter
{
public:
    bool KeepsTables() const override { return true; }

protected:
    void WriteFile(const std::vector<TPage> &pages) override;
};
