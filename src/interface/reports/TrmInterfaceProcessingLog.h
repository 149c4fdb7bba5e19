#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

// The processing window's log as one word-wrapped row, under a title band
// of its own (title and subtitle) when the agency has no header layout to
// print them.
class TrmInterfaceProcessingLog : public TrmBaseKDVReport
{
public:
    explicit TrmInterfaceProcessingLog(bool ForPrinting = false);

    QString LogText;

    void DefineTables() override;
    void NewPage(bool PrintHeaderFooter, bool PrintHeadings) override;

private:
    bool m_titlePrinted = false;
};
