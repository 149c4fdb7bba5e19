#pragma once

#include "framework/client/TDMBaseLocalDSProvider.h"

#include <QDateTime>

#include <functional>
#include <memory>

// Card-merchant items on the client: the listed payments with their cleared
// marks and totals, the single-item re-read, and the two steps of charging
// one item (its full card number is fetched only by BeginCharge).
class TDMLocalCCMerchantRec : public TDMBaseLocalDSProvider
{
    VESKO_CLIENT_DM("TDMLocalCCMerchantRec", "TdmServerCCMerchantRec")
public:
    explicit TDMLocalCCMerchantRec(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalCCMerchantRec() override;

    // Receipts (pay type 1) and Disbursements (the others) over the cleared
    // rows, in cents. Keeps the current row.
    void CalculateTotals(qint64 &Receipts, qint64 &Disbursements);
    // Clears the current row's clearing date, or sets it to DateCleared;
    // then the totals. Only the client copy changes.
    void InvertRecord(const QDateTime &DateCleared, qint64 &Receipts, qint64 &Disbursements);
    // Rows changed since the query or last save: with a clearing date, without.
    void GetClearedCount(int &ClearedCount, int &UnclearedCount);
    // The dataset that re-reads single items on the same provider.
    TClientDataSet *RefreshCCMerchantRecDataset();
    // Reads one payment under the main dataset's parameters; false when it
    // no longer qualifies. The refresh dataset is left open on it.
    bool ReadItem(qint64 PaymentNo);
    // Copies the re-read item into the current row as it now stands in the
    // database: the row does not count as changed for saving.
    void TakeReadItem();
    // Changes the current row to what the database now holds: the change is
    // not one of the user's and is never sent back.
    void EditAsSaved(const std::function<void(TClientDataSet &Row)> &Change);

    // The charge of one item: BeginCharge records the attempt and returns
    // the full card text; RecordChargeResult saves the gateway's answer for
    // that payment alone and returns its masked card text as now stored.
    QString BeginCharge(qint64 PaymentNo, bool Resend);
    QString RecordChargeResult(qint64 PaymentNo, bool Approved, const QString &Message, const QString &ProcessorName,
                            const QDateTime &DateCleared);

private:
    std::unique_ptr<TClientDataSet> m_refreshCDS;
};
