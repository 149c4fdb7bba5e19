#pragma once

#include "reconciliation/client/gateways/valuepair/TBaseCCMerchHTTPCharge.h"

// NTC: a numbered command script posted to its value-pair address. The
// object lives for a whole run: it follows the gateway's record numbers and
// sums the approved charges for the settlement sent at the end.
class TNTCCharge : public TBaseCCMerchHTTPCharge
{
public:
    using TBaseCCMerchHTTPCharge::TBaseCCMerchHTTPCharge;

    bool IsRefund = false;
    int SeqNo = 0;
    int NetCount = 0;
    qint64 NetAmount = 0;   // cents, signed
    QString URL;
    QString Username;
    QString Password;

    QString ProcessorName() const override { return ProcessorTypeName(ptNTC); }
    bool NeedsSettle() const override { return NetCount > 0; }
    bool GetResponse(const QString &Body, QString &ErrorCode) override;

    // Sets IsRefund; LogText gets the text with the card masked and no key or terminal.
    QString FormatNavPost(const TCharge &charge, QString *LogText = nullptr);
    QString FormatHybridSettle(const QString &Username, const QString &Password, QString *LogText = nullptr) const;
    static QString ValuePairURL(const QString &host);

protected:
    TResult DoCharge(const TCharge &charge) override;
    TResult DoSettle() override;

private:
    QString Head(const QString &context, const QString &key) const;
};
