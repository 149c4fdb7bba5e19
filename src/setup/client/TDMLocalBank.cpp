/*
 * Reads and stores a bank's check number and guards the saving of the bank list. Check-number
 * calls go directly to the server object when it lives in this process, otherwise over the
 * channel.
 */
#include "setup/client/TDMLocalBank.h"

#include "foundation/datasetjson/TransportValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "setup/client/LoginSettings.h"
#include "setup/server/TdmServerBank.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalBank, "")

int TDMLocalBank::GetNewCheckNo(int BankNo)
{
    return CallServer(QStringLiteral("TDMLocalBank.GetNewCheckNo"), [&] {
        // The cast gives null when there is no such local object, and the channel is used then.
        if (auto *server = dynamic_cast<TdmServerBank *>(LocalAppServer()))
            return server->GetNewCheckNo(BankNo);
        return TransportValues::ToInt32(
            Channel().Call(QStringLiteral("GetNewCheckNo"), {TransportValues::FromInt32(BankNo)}));
    });
}

void TDMLocalBank::UpdateCheckNo(int BankNo, int CheckNo)
{
    CallServerOnce(QStringLiteral("TDMLocalBank.UpdateCheckNo"), [&](const QString &OnceKey) {
        if (auto *server = dynamic_cast<TdmServerBank *>(LocalAppServer())) {
            server->UpdateCheckNo(BankNo, CheckNo);
            return;
        }
        TTransportValues args{TransportValues::FromInt32(BankNo), TransportValues::FromInt32(CheckNo)};
        // The remote call alone carries the key from CallServerOnce.
        Channel().Call(QStringLiteral("UpdateCheckNo"), args, OnceKey);
    });
}

qint64 TDMLocalBank::ApplyUpdates(const QString &FormName)
{
    TClientDataSet &banks = *MainQueryDataset();
    bool anyActive = false;
    // Stops at the first active bank. An empty list has none and is refused as well.
    for (banks.First(); !banks.Eof() && !anyActive; banks.Next())
        anyActive = banks.FieldByName(QStringLiteral("IsActive"))->AsString() == QLatin1String("Y");
    if (!anyActive)
        throw Exception(QStringLiteral("At Least One Bank Account Must Be Active."));
    const qint64 result = TDMLocalBaseUpdateDataset::ApplyUpdates(FormName);
    // Reached only after a save that did not throw, so the list is read from stored rows.
    LoginSettings::RebuildAfterSave(&LoginSettings::BuildBankList);
    return result;
}
