#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

#include <QDateTime>

// Bank reconciliation on the client: the selected payments in code, check
// number, date and key order; marking one cleared or uncleared; counts of
// the marked rows; cleared and uncleared deposits and withdrawals. Set the
// request parameters, RunQuery, InvertRecord per payment, then ApplyUpdates
// saves the clearing dates.
class TDMLocalNewBankRec : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalNewBankRec", "TdmServerNewBankRec")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    void RunQuery() override;

    qint64 GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo);
    // The rows changed since the last save: with a clearing date, without one.
    void GetClearedCount(int &ClearedCount, int &UnclearedCount);
    // Code numbers 1, 2 and 6 are deposits, 3, 4, 5 and 7 withdrawals; any
    // other code (or none) counts nowhere. Keeps the current row.
    void CalculateTotals(qint64 &Deposits, qint64 &UnclearedDeposits, qint64 &Withdrawals,
                         qint64 &UnclearedWithdrawals);
    // Clears the current row's clearing date, or sets it to DateCleared when
    // it has none; then the totals.
    void InvertRecord(const QDateTime &DateCleared, qint64 &Deposits, qint64 &UnclearedDeposits, qint64 &Withdrawals,
                      qint64 &UnclearedWithdrawals);
    // Raise "Not Implemented".
    void RefreshAll(const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo, qint32 BankNo);
    TClientDataSet *RefreshBankRecDataset();
};
