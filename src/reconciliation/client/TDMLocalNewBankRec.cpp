#include "reconciliation/client/TDMLocalNewBankRec.h"

#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "reconciliation/server/TdmServerNewBankRec.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalNewBankRec)

void TDMLocalNewBankRec::RunQuery()
{
    TDMLocalBaseUpdateDataset::RunQuery();
    MainQueryDataset()->SetIndexFieldNames(QStringLiteral("CodeNo;CheckNo;PaymentDate;PaymentNo"));
}

qint64 TDMLocalNewBankRec::GetStartingBalance(const QDateTime &AsOfDate, qint32 BankNo)
{
    return CallServer(QStringLiteral("TdmLocalNewBankRec.GetStartingBalance"), [&] {
        if (auto *server = dynamic_cast<TdmServerNewBankRec *>(LocalAppServer()))
            return server->GetStartingBalance(AsOfDate, BankNo);
        return TransportValues::ToInt64(
            Channel().Call(QStringLiteral("GetStartingBalance"),
                           TTransportValues{TransportValues::FromDateTime(AsOfDate), TransportValues::FromInt32(BankNo)}));
    });
}

void TDMLocalNewBankRec::GetClearedCount(int &ClearedCount, int &UnclearedCount)
{
    ClearedCount = 0;
    UnclearedCount = 0;
    TClientDataSet &rows = *MainQueryDataset();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const TUpdateStatus status = rows.UpdateStatus();
        if (status != usModified && status != usInserted)
            continue;
        if (rows.FieldByName(QStringLiteral("DateCleared"))->IsNull())
            ++UnclearedCount;
        else
            ++ClearedCount;
    }
}

void TDMLocalNewBankRec::CalculateTotals(qint64 &Deposits, qint64 &UnclearedDeposits, qint64 &Withdrawals,
                                         qint64 &UnclearedWithdrawals)
{
    Deposits = UnclearedDeposits = Withdrawals = UnclearedWithdrawals = 0;
    TClientDataSet &rows = *MainQueryDataset();
    const int current = rows.RecNo();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        TField *code = rows.FieldByName(QStringLiteral("CodeNo"));
        if (code->IsNull())
            continue;
        const bool cleared = !rows.FieldByName(QStringLiteral("DateCleared"))->IsNull();
        const qint64 amount = rows.FieldByName(QStringLiteral("Amount"))->AsLargeInt();
        switch (code->AsInteger()) {
        case 1:
        case 2:
        case 6:
            (cleared ? Deposits : UnclearedDeposits) += amount;
            break;
        case 3:
        case 4:
        case 5:
        case 7:
            (cleared ? Withdrawals : UnclearedWithdrawals) += amount;
            break;
        default:
            break;
        }
    }
    if (current > 0)
        rows.SetRecNo(current);
}

void TDMLocalNewBankRec::InvertRecord(const QDateTime &DateCleared, qint64 &Deposits, qint64 &UnclearedDeposits,
                                      qint64 &Withdrawals, qint64 &UnclearedWithdrawals)
{
    TClientDataSet &rows = *MainQueryDataset();
    rows.Edit();
    TField *cleared = rows.FieldByName(QStringLiteral("DateCleared"));
    if (cleared->IsNull())
        cleared->SetAsDateTime(DateCleared);
    else
        cleared->Clear();
    rows.Post();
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
