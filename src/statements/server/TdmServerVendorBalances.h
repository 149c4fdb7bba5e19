#pragma once

#include "statements/server/TdmServerBaseBalances.h"

#include <QDate>
#include <QHash>
#include <QSet>

// What the agency owes vendors: one row per vendor with the open
// remittance of its bookings in four aging buckets and its unapplied amount,
// the bookings beneath; today or as of a past day.
class TdmServerVendorBalances : public TdmServerBaseBalances
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerVendorBalances"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;

    // Agency-wide open remittance and unapplied vendor credit in cents, as
    // of the date (today's when it is not valid); every selection ignored.
    void GetVendorBalanceTotals(const QDateTime &AsOfDate, qint64 &TotalOpen, qint64 &TotalUnapplied);

private:
    QString VendorCondition();
    QString BookingCondition();
    void FoldVendors(const QDate &AsOfDate, int Aging, bool BranchRestricted, const QHash<qint64, qint64> &CreditTaken);
};
