#pragma once

#include "reporting/reports/TrmBaseKDVReport.h"

class TDMLocalARCBSPReconciliation;

// The settlement documents in ticket order with a mark on each ticket that
// breaks the sequence ("*"), repeats the one before ("#") or stands for
// several bookings ("+"); cash and card totals at the end, or the documents
// under their validating airline.
class TrmARCBSPReconciliation : public TrmBaseKDVReport
{
public:
    using TrmBaseKDVReport::TrmBaseKDVReport;

    TDMLocalARCBSPReconciliation *LocalReconciliationDM = nullptr; // not owned

    // Values of the current row.
    qint64 GrossFare = 0, CommAmt = 0, NetRemit = 0, BaseFare = 0;
    double Rate = 0;
    // Running sums and class totals; a voided document counts in none.
    qint64 TotalGross = 0, TotalComm = 0, TotalRemit = 0;
    qint64 CashSales = 0, CashRefunds = 0, ARCAdj = 0, CreditSales = 0, CreditRefunds = 0;
    QString LastTicketNo, LastRecType;
    qint64 LastAirline = 0;
    bool IsWide = false, IsConj = false, IsAdj = false, IsVoid = false, ByAirline = false;
    int TktCount = 0;

    // Landscape with the passenger column.
    void SetWide(bool Wide);
    void DefineTables() override;
    // The mark in front of the current row's ticket number.
    QString Marker();

private:
    void RowHook();
    void PrintTotals();
};
