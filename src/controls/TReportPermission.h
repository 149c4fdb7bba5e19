#pragma once
// Whether the logged-in user may open a report, by report id. The main window installs its
// menu rules after each login; report dispatch and report batches ask here before a report
// dialog is created, so both refuse the same reports.

#include "platform/Exception.h"

#include <QString>

#include <functional>

VESKO_EXCEPTION(EReportPermission, Exception);

class TReportPermission
{
public:
    // True when the user may open the report.
    using TChecker = std::function<bool(int ReportId)>;

    // Replaces the rule; an empty one lets every report through (no window has logged in).
    static void SetChecker(TChecker Checker);
    static void Clear() { SetChecker({}); }

    static bool Allowed(int ReportId);
    // Raises EReportPermission with DeniedMessage() when the report is not allowed.
    static void Check(int ReportId);
    static QString DeniedMessage();
};
