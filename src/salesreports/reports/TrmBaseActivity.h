#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

#include <QStringList>

class TDMLocalBaseActivity;

// What the client and vendor activity reports print alike: the columns of
// ranges 2 and 3 under a grey band of date captions, the travel type
// summary of a single range with the lines of the two profile kinds, and
// the four charts.
class TrmBaseActivity : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    bool DetailFormat = false;
    int ChartOptions = 0; // 0 colour charts, 1 none

    void PrintColumnHeadings(TReportTable *ParentTable) override;

protected:
    TDMLocalBaseActivity *m_activity = nullptr; // not owned
    QString m_mainTable;

    bool MultiRange() const;
    // Total fare and commission of range k, sub-totalled.
    void AddRangeColumns(TReportTable &Table, int Range);
    // The range-1 lines under each profile (detail format) with their grand
    // totals; WithRemit adds the net remit.
    TReportTable &AddDetail(TReportTable &Parent, const QString &Name, bool WithRemit);
    // The travel type summary; WithRemit adds the net remit column.
    TReportTable &AddSummary(const QString &Name, bool WithRemit);
    // One line per profile kind under the summary's columns.
    void PrintKindLines(const QString &Summary, const QStringList &Labels, bool WithRemit);
    void PrintCharts(const QStringList &Kinds, const QString &GrossTitle, const QString &CommTitle);
    static QString Word(const char *Name, const char *Default);
};
