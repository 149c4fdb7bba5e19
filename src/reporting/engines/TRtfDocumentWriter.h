#pragma once

#include "reporting/engines/TPagedDocumentWriter.h"

// RTF: every text in a frame placed on the page in twips, a page break
// between pages.
class TRtfDocumentWriter : public TPagedDocumentWriter
{
protected:
    void WriteFile(const std::vector<TPage> &pages) override;
};
