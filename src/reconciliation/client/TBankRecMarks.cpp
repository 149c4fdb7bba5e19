/*
 * Totals the payment rows of a bank reconciliation, counts the ones with pending changes and flips
 * a row's clearing date. The mark is DateCleared itself: null means uncleared, so the methods
 * share no other state than the caller's dataset. The two counting methods walk that same dataset
 * and put its cursor back afterwards, while the starting balance comes from a server call.
 */
#include "reconciliation/client/TBankRecMarks.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/TServerModuleChannel.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

void TBankRecMarks::CalculateTotals(TClientDataSet &Rows, qint64 &Deposits, qint64 &UnclearedDeposits,
                                    qint64 &Withdrawals, qint64 &UnclearedWithdrawals)
{
    Deposits = UnclearedDeposits = Withdrawals = UnclearedWithdrawals = 0;
    // The walk below moves the dataset's own cursor, so the position is noted first; one that is
    // not positive is not restored.
    const int current = Rows.RecNo();
    TField *code = Rows.FieldByName(QStringLiteral("CodeNo"));
    TField *cleared = Rows.FieldByName(QStringLiteral("DateCleared"));
    TField *amount = Rows.FieldByName(QStringLiteral("Amount"));
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        const int c = code->IsNull() ? 0 : code->AsInteger();
        const bool isCleared = !cleared->IsNull();
        // Amounts are added with their stored sign: an uncleared row with code 3 and amount -2500
        // lowers UnclearedWithdrawals by 2500.
        if (c == 1 || c == 2 || c == 6)
            (isCleared ? Deposits : UnclearedDeposits) += amount->AsLargeInt();
        else if (c == 3 || c == 4 || c == 5 || c == 7)
            (isCleared ? Withdrawals : UnclearedWithdrawals) += amount->AsLargeInt();
    }
    if (current > 0)
        Rows.SetRecNo(current);
}

void TBankRecMarks::GetClearedCount(TClientDataSet &Rows, int &ClearedCount, int &UnclearedCount)
{
    ClearedCount = 0;
    UnclearedCount = 0;
    const int current = Rows.RecNo();
    for (Rows.First(); !Rows.Eof(); Rows.Next()) {
        // Rows without a pending edit or insert are passed over, so both counts describe unsaved
        // work and not the whole list.
        const TUpdateStatus status = Rows.UpdateStatus();
        if (status != usModified && status != usInserted)
            continue;
        ++(Rows.FieldByName(QStringLiteral("DateCleared"))->IsNull() ? UnclearedCount : ClearedCount);
    }
    if (current > 0)
        Rows.SetRecNo(current);
}

void TBankRecMarks::Invert(TClientDataSet &Rows, const QDateTime &DateCleared)
{
    Rows.Edit();
    TField *cleared = Rows.FieldByName(QStringLiteral("DateCleared"));
    if (cleared->IsNull())
        cleared->SetAsDateTime(DateCleared);
    else
        cleared->Clear();
    Rows.Post();
}

qint64 TBankRecMarks::RemoteStartingBalance(TServerModuleChannel &Channel, const QDateTime &AsOfDate, qint32 BankNo)
{
    return TransportValues::ToInt64(
        Channel.Call(QStringLiteral("GetStartingBalance"),
                     TTransportValues{TransportValues::FromDateTime(AsOfDate), TransportValues::FromInt32(BankNo)}));
}
