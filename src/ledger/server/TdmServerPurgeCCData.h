#pragma once

#include "ledger/server/TdmServerBasePurge.h"

// Strips old card numbers: payments by card dated before a date and
// commission-tracking bookings of invoices issued before it keep only the
// masked number, enciphered in place of the full one, and are marked masked.
// The key never enters a statement: the server enciphers and binds.
class TdmServerPurgeCCData : public TdmServerBasePurge
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerPurgeCCData"); }

protected:
    void SetPurgeParams() override;
    int DoGetPurgeCount(const QDateTime &AsOfDate) override;
    void DoPurge() override;

private:
    // Reads the rows of Select (key, card column), then rewrites each
    // through Update with the masked number and its cipher bound.
    void StripRows(const QString &Select, const QString &Update, const QString &StatusMsg);

    TModuleQuery CardRowsQuery{QStringLiteral("CardRowsQuery")};
    TModuleQuery MaskRowQuery{QStringLiteral("MaskRowQuery"), true};
};
