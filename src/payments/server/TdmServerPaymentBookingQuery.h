#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// The items a payment can be applied to: the open bookings and open invoice
// balances of a client, the open bookings of a vendor, the airline-settlement
// items of a period, or the items a payment is already applied to.
class TdmServerPaymentBookingQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPaymentBookingQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    QString PrepareQuery() override;

private:
    bool Has(const QString &Name) { return !IsParamNull(Name); }
    bool HasText(const QString &Name) { return !GetParamAsString(Name).isEmpty(); }
    qint64 Int(const QString &Name);
    void AddCommonWhere(bool VendorList);
    QString ClientStatement();
    QString VendorStatement();
    QString SettlementStatement();
};
