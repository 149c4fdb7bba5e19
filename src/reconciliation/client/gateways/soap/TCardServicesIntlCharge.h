/*
 * Declares a gateway that settles a charge in one SOAP call, with the transport and error raising
 * inherited from its base.
 */
#pragma once

#include "reconciliation/client/gateways/soap/TBaseCCMerchSOAPCharge.h"

// Card Services Intl through its EFSnet service.
class TCardServicesIntlCharge : public TBaseCCMerchSOAPCharge
{
public:
    using TBaseCCMerchSOAPCharge::TBaseCCMerchSOAPCharge;

    QString ProcessorName() const override { return ProcessorTypeName(ptCardServicesIntl); }

protected:
    TResult DoCharge(const TCharge &charge) override;
};
