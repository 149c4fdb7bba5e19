#pragma once

#include "reconciliation/client/gateways/soap/TBaseCCMerchSOAPCharge.h"

// Pinnacle PPS: UATP cards through the UATP transaction service, other cards through SmartPayments.
class TPinnaclePPSCharge : public TBaseCCMerchSOAPCharge
{
public:
    using TBaseCCMerchSOAPCharge::TBaseCCMerchSOAPCharge;

    QString ProcessorName() const override { return ProcessorTypeName(ptPinnaclePPS); }

protected:
    TResult DoCharge(const TCharge &charge) override;

private:
    TResult ChargeUATP(const TCharge &charge);
    TResult ChargeCard(const TCharge &charge);
};
