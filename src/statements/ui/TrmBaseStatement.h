#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

// The base of the client, vendor and agent statements: header and footer merge
// fields from the current profile row of the main dataset and the agency
// branch, and the remarks printed at the end of each statement.
class TrmBaseStatement : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    QString BaseStmtMsg;
    QString BaseStmtRemarks;
    int StmtFormat = 0;
    bool PrintStmtRemarks = false;
    bool ProfileRemarks = false;
    // Entered in the prompt for the statement being produced; replaces the defaults when set.
    QString StmtRemarks;
    QString StmtProfileType;
    // Several profiles in one report: the profile fields are not served.
    bool GroupFormat = false;

    void ProcessField(const QString &FieldName, QString &FieldValue) override;
    QString FormatStatementRemarks() const;
    void PrintStatementRemarks();

protected:
    QString MasterText(const QString &Name) const;
};
