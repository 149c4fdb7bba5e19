#pragma once

#include "reporting/reports/TrmBaseReport.h"

// The report base of the business areas: adds the agency's title lines, the
// login and the database alias as merge fields.
class TrmBaseKDVReport : public TrmBaseReport
{
public:
    using TrmBaseReport::TrmBaseReport;

    QString RepTitle1, RepTitle2, RepTitle3, RepTitle4, RepTitle5;
    QString GlobalUserName, GlobalAlias;

    void ProcessField(const QString &FieldName, QString &FieldValue) override;
    QString DocumentAuthor() const override { return RepTitle1; }
};
