/*
 * Declares a gateway with two private paths, one for each service; the card type chooses between
 * them, and both return the same kind of result.
 */
#pragma once

#include "reconciliation/client/gateways/soap/TBaseCCMerchSOAPCharge.h"

// Pinnacle: UATP cards through ATCANWS, other cards through CCWS.
class TPinnacleCharge : public TBaseCCMerchSOAPCharge
{
public:
    using TBaseCCMerchSOAPCharge::TBaseCCMerchSOAPCharge;

    QString ProcessorName() const override { return ProcessorTypeName(ptPinnacle); }

protected:
    TResult DoCharge(const TCharge &charge) override;

private:
    TResult ChargeUATP(const TCharge &charge);
    TResult ChargeCard(const TCharge &charge);
};
