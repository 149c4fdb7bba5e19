#pragma once

#include "reconciliation/client/gateways/valuepair/TBaseCCMerchHTTPCharge.h"

// PRI: pairs posted to the sale address of its web service; the answer is XML.
class TPRICharge : public TBaseCCMerchHTTPCharge
{
public:
    using TBaseCCMerchHTTPCharge::TBaseCCMerchHTTPCharge;

    bool IsRefund = false;

    QString ProcessorName() const override { return ProcessorTypeName(ptPRI); }
    bool GetResponse(const QString &Body, QString &ErrorCode) override;
    // Sets IsRefund; LogText gets the text with the card masked and no key.
    QString FormatNavPost(const TCharge &charge, QString *LogText = nullptr);
    static QString SaleURL(const QString &host);

protected:
    TResult DoCharge(const TCharge &charge) override;
};
