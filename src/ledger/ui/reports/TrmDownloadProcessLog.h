#pragma once

#include "foundation/text/ParseStr.h"
#include "reporting/reports/TrmBaseKDVReport.h"

#include <QStringList>

class TDMLocalInterfaceDownloadProcessLog;

// The download and processing log: each entry's time, source ("Download"
// or "Process"), category name and word-wrapped message, without headings.
class TrmDownloadProcessLog : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalInterfaceDownloadProcessLog *DMLocalLog = nullptr; // not owned
    Misc::ParseStr CategoryItems;

    // The translated category names, by value from 0; the dialog's check
    // list shows the same names.
    static QStringList CategoryNames();

    void DefineTables() override;
};
