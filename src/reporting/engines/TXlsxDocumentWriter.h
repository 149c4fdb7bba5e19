#pragma once

#include "reporting/engines/TPagedDocumentWriter.h"

// Excel (.xlsx) through libxlsxwriter: one sheet, a row per printed line of
// every page in order, a column per distinct text position (numbers by their
// right edge, other texts by their left edge); numbers become number cells.
class TXlsxDocumentWriter : public TPagedDocumentWriter
{
protected:
    void WriteFile(const std::vector<TPage> &pages) override;
};
