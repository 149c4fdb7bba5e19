/*
 * Holds the one session record, built on first use, and copies its title lines, login name and
 * alias into a report's fields.
 */
#include "reporting/dialogs/TReportSessionValues.h"

#include "reporting/reports/TrmBaseKDVReport.h"

TReportSessionValues &TReportSessionValues::Current()
{
    static TReportSessionValues values;
    return values;
}

void TReportSessionValues::FillReportFields(TrmBaseKDVReport &Report) const
{
    Report.RepTitle1 = RepTitles[0];
    Report.RepTitle2 = RepTitles[1];
    Report.RepTitle3 = RepTitles[2];
    Report.RepTitle4 = RepTitles[3];
    Report.RepTitle5 = RepTitles[4];
    Report.GlobalUserName = LoginName;
    Report.GlobalAlias = AliasName;
}
