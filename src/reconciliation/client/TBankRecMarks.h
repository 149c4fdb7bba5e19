#pragma once

#include <QDateTime>

class TClientDataSet;
class TServerModuleChannel;

// The cleared marks of a bank reconciliation's payment rows (PaymentNo,
// CodeNo, Amount, DateCleared), shared by both generations of its module.
class TBankRecMarks
{
public:
    // Codes 1, 2 and 6 are deposits, 3, 4, 5 and 7 withdrawals (as stored,
    // negative); any other code counts nowhere. Keeps the current row.
    static void CalculateTotals(TClientDataSet &Rows, qint64 &Deposits, qint64 &UnclearedDeposits,
                                qint64 &Withdrawals, qint64 &UnclearedWithdrawals);
    // Rows changed since the query or last save: with a clearing date, without.
    static void GetClearedCount(TClientDataSet &Rows, int &ClearedCount, int &UnclearedCount);
    // Clears the current row's clearing date, or sets it to DateCleared.
    static void Invert(TClientDataSet &Rows, const QDateTime &DateCleared);
    // The server method GetStartingBalance over the transport.
    static qint64 RemoteStartingBalance(TServerModuleChannel &Channel, const QDateTime &AsOfDate, qint32 BankNo);
    static QString RowOrder() { return QStringLiteral("CodeNo;CheckNo;PaymentDate;PaymentNo"); }
};
