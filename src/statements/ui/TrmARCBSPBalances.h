#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

#include <QMap>

class TDMLocalARCBSPBalances;

// The settlement bookings still owed, with the net remit of each branch at
// the end.
class TrmARCBSPBalances : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalARCBSPBalances *LocalARCBSPBalancesDM = nullptr; // not owned
    // The sums of the printed rows by branch number, whatever the number.
    QMap<qint64, qint64> BranchRecords;

    void DefineTables() override;
};
