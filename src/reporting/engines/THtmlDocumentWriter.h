#pragma once

#include "reporting/engines/TPagedDocumentWriter.h"

// HTML: each page in turn, its printed lines as paragraphs and a report's
// tables as tables with their headings, values whole in their cells.
class THtmlDocumentWriter : public TPagedDocumentWriter
{
public:
    bool KeepsTables() const override { return true; }

protected:
    void WriteFile(const std::vector<TPage> &pages) override;
};
