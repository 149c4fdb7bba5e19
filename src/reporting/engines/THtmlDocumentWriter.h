#pragma once

#include "reporting/engines/TPagedDocumentWriter.h"

// HTML: each page a box of the paper's size with its texts, lines and boxes
// placed absolutely in inches.
class THtmlDocumentWriter : public TPagedDocumentWriter
{
protected:
    void WriteFile(const std::vector<TPage> &pages) override;
};
