#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

#include <QDateTime>

#include <memory>

// Bank reconciliation on the client: the account's payments in code, check
// number, date and key order, their cleared marks with the cleared and
// uncleared deposit and withdrawal totals, and a refresh that keeps marks.
class TDMLocalBankRec : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalBankRec", "TdmServerBankRec")
public:
    explicit TDMLocalBankRec(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBankRec() override;

    void RunQuery() override;

    qint64 GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo);
    // Rows changed since the query or last save: with a clearing date, without.
    void GetClearedCount(int &ClearedCount, int &UnclearedCount);
    // Codes 1, 2 and 6 are deposits, 3, 4, 5 and 7 withdrawals (as stored,
    // negative); any other code counts nowhere. Keeps the current row.
    void CalculateTotals(qint64 &Deposits, qint64 &UnclearedDeposits, qint64 &Withdrawals,
                         qint64 &UnclearedWithdrawals);
    // Clears the current row's clearing date, or sets it to DateCleared; then
    // the totals from all rows.
    void InvertRecord(const QDateTime &DateCleared, qint64 &Deposits, qint64 &UnclearedDeposits, qint64 &Withdrawals,
                      qint64 &UnclearedWithdrawals);
    // Drops the rows no longer listed, updates amount, check number and names
    // of the others and appends the newly listed ones; marks stay, and a row
    // the user has not marked shows the database's clearing date. Nothing
    // copied counts as a change to save.
    void RefreshAll(const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo, qint32 BankNo);
    // After the payment was edited: re-reads it alone, drops its row when it
    // no longer qualifies (false) or updates amount, check number, names,
    // remarks and date in place, keeping an unsaved mark.
    bool UpdatePayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo,
                       qint32 BankNo);
    // The dataset that re-reads single payments and the whole list, on the
    // same provider and parameters as the main dataset.
    TClientDataSet *RefreshBankRecDataset();
    // Reads one payment alone under the criteria; false when it is no longer
    // listed. The refresh dataset is left on it.
    bool ReadPayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo,
                     qint32 BankNo);

    // Adds the payment as a listed row when it qualifies (false when not);
    // the row counts as fetched, so only a later mark on it is a change.
    bool AddPayment(qint64 PaymentNo, const QDateTime &BankRecDateFrom, const QDateTime &BankRecDateTo,
                    qint32 BankNo);

private:
    void RunRefresh(const QDateTime &From, const QDateTime &To, qint32 BankNo, qint64 PaymentNo);
    std::unique_ptr<TClientDataSet> m_refreshCDS;
};
