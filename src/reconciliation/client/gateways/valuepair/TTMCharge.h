#pragma once

#include "reconciliation/client/gateways/valuepair/TBaseCCMerchHTTPCharge.h"

// TicketMaster: fixed-width pairs posted to the processor URL of the setup.
class TTMCharge : public TBaseCCMerchHTTPCharge
{
public:
    using TBaseCCMerchHTTPCharge::TBaseCCMerchHTTPCharge;

    QString ProcessorName() const override { return ProcessorTypeName(ptTicketMaster); }
    bool GetResponse(const QString &Body, QString &ErrorCode) override;
    // The post text; LogText gets the same with the card masked and no password.
    static QString FormatNavPost(const TCharge &charge, QString *LogText = nullptr);

protected:
    TResult DoCharge(const TCharge &charge) override;
};
