#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

#include <QDateTime>

// Card-merchant payments (pay method 5) with their card type, processor
// setup, payer address and first booking. The list carries masked card
// numbers only: the full number leaves the server one item at a time, for
// the charge of that item (BeginCharge), and every such read is logged.
// A charge is recorded in two steps so that a card is never charged twice:
// the attempt is committed before the gateway is called, and the result,
// the clearing and its change-log row are written together afterwards.
class TdmServerCCMerchantRec : public TdmBaseDSUpdateProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerCCMerchantRec"); }
    QString GetTableName() override { return QStringLiteral("Payment"); }
    QString GetPrimaryKeyFields() override { return QStringLiteral("PaymentNo"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;

    // Server method: records that the item is about to be sent to its
    // gateway (committed at once) and returns its full card text. Refused
    // for a user without the right to see full card numbers, for an item
    // that is no longer an uncleared card-merchant payment, and with
    // "Charge Outcome Unknown" for an item sent before without a recorded
    // result, unless Resend (the user confirmed that it was not charged).
    QString BeginCharge(qint64 PaymentNo, bool Resend);
    // Server method: the gateway's answer for the item begun last, in one
    // transaction: the attempt's outcome, on approval the clearing date and
    // the authorization appended to the card text, and the "Charge" row of
    // the change log. Only this payment is written. Returns the masked card
    // text as now stored.
    QString RecordChargeResult(qint64 PaymentNo, bool Approved, const QString &Message, const QString &ProcessorName,
                            const QDateTime &DateCleared);

    // The card text with "/" and the authorization appended, unless that
    // would exceed the stored 35 characters or the text already ends so.
    static QString CardTextWithApproval(const QString &CardText, const QString &Approval);
    // The authorization (Result 1) or error (Result 2) of a "Charge" change
    // log text; Result 0 and an empty text for anything else.
    static void ParseChargeLog(const QString &Description, int &Result, QString &Message);

private:
    void WriteApprovedCard(qint64 PaymentNo, const QString &Approval);
};
