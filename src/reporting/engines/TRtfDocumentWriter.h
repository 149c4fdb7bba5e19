#pragma once

#include "reporting/engines/TPagedDocumentWriter.h"

// RTF a word processor lays out as the report: each printed line a paragraph, its
// texts at tab stops where they stand on the page, the space between lines kept, and
// each report page starting a new page. No frames placed on the page: word processors
// move or pile those up.
class TRtfDocumentWriter : public TPagedDocumentWriter
{
protected:
    void WriteFile(const std::vector<TPage> &pages) override;
};
