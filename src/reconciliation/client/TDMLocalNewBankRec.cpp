/*
 * Runs the bank reconciliation query, fetches a starting balance and hands marking, counting and
 * totalling to TBankRecMarks. Those three work on the main query dataset, so RunQuery must have
 * filled it first. Only the starting balance makes its own server call here, either directly in
 * process or over the channel.
 */
#include "reconciliation/client/TDMLocalNewBankRec.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "reconciliation/client/TBankRecMarks.h"
#include "reconciliation/server/TdmServerNewBankRec.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewBankRec)

void TDMLocalNewBankRec::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    // Set after the base class has run the query, and again on each run, so the rows are in
    // TBankRecMarks order whenever a caller sees them.
    MainQueryDataset()->SetIndexFieldNames(TBankRecMarks::RowOrder());
}

qint64 TDMLocalNewBankRec::GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo)
{
    return CallServer(QStringLiteral("TdmLocalNewBankRec.GetStartingBalance"), [&] {
        // The cast gives null when there is no in-process server of this type, and the balance is
        // then asked for over the channel.
        if (auto *server = dynamic_cast<TdmServerNewBankRec *>(LocalAppServer()))
            return server->GetStartingBalance(AsOfDate, BankNo);
        return TBankRecMarks::RemoteStartingBalance(Channel(), AsOfDate, BankNo);
    });
}

void TDMLocalNewBankRec::GetClearedCount(int &ClearedCount, int &UnclearedCount)
{
    TBankRecMarks::GetClearedCount(*MainQueryDataset(), ClearedCount, UnclearedCount);
}

void TDMLocalNewBankRec::CalculateTotals(qint64 &Deposits, qint64 &UnclearedDeposits, qint64 &Withdrawals,
                                         qint64 &UnclearedWithdrawals)
{
    TBankRecMarks::CalculateTotals(*MainQueryDataset(), Deposits, UnclearedDeposits, Withdrawals,
                                   UnclearedWithdrawals);
}

void TDMLocalNewBankRec::InvertRecord(const QDateTime &DateCleared, qint64 &Deposits, qint64 &UnclearedDeposits,
                                      qint64 &Withdrawals, qint64 &UnclearedWithdrawals)
{
    TBankRecMarks::Invert(*MainQueryDataset(), DateCleared);
    // Totals are taken after the mark has changed, so the caller's four figures already include
    // the flipped payment.
    CalculateTotals(Deposits, UnclearedDeposits, Withdrawals, UnclearedWithdrawals);
}

void TDMLocalNewBankRec::RefreshAll(const QDateTime &, const QDateTime &, qint32)
{
    throw Exception(QStringLiteral("Not Implemented"));
}

TClientDataSet *TDMLocalNewBankRec::RefreshBankRecDataset()
{
    throw Exception(QStringLiteral("Not Implemented"));
}
