#pragma once

#include "reconciliation/client/gateways/valuepair/TBaseCCMerchHTTPCharge.h"

// Caledon: a query with the airline data appended to the processor URL of
// the setup, fetched without a body.
class TCaledonCharge : public TBaseCCMerchHTTPCharge
{
public:
    using TBaseCCMerchHTTPCharge::TBaseCCMerchHTTPCharge;

    QString ProcessorName() const override { return ProcessorTypeName(ptCaledon); }
    bool GetResponse(const QString &Body, QString &ErrorCode) override;
    // The query; LogText gets the same with the card masked and no password.
    static QString FormatNavPostLevel2(const TCharge &charge, QString *LogText = nullptr);

protected:
    TResult DoCharge(const TCharge &charge) override;
};
