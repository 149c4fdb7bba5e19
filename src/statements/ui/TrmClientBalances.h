#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

#include <QDate>

class TDMLocalClientBalances;

// What clients owe: one line per client with its open amount (in the four
// aging buckets in a summary with aging), its unapplied credit and balance
// due unless branches narrow the run; in detail its invoices beneath,
// grouped under the aging headings.
class TrmClientBalances : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalClientBalances *LocalClientBalancesDM = nullptr; // not owned
    bool DetailFormat = false;
    int Aging = 0;
    QDate AgedAsOfDate;
    int CurrAgingBucket = 0;
    QString fAgedHeading1, fAgedHeading2, fAgedHeading3, fAgedHeading4;

    void DefineTables() override;
    // The headings of the four buckets for the aging choice as of the day.
    static QStringList AgedHeadings(int Aging, const QDate &AsOfDate);
    // A money column printing a currency field of the dataset in cents.
    static TReportTableColumn &AddCentsColumn(TReportTable &Table, TDataSet &Dataset, const QString &FieldName,
                                              const QString &Heading, double Width, bool SubTotal);

private:
    QString AgedHeading(int Bucket) const;
};
