#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

// The processing window's log as one word-wrapped row.
class TrmInterfaceProcessingLog : public TrmBaseKDVReport
{
public:
    explicit TrmInterfaceProcessingLog(bool ForPrinting = false);

    QString LogText;

    void DefineTables() override;
};
