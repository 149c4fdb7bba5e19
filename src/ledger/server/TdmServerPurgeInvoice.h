#pragma once

#include "ledger/server/TdmServerBasePurge.h"

// Purges settled invoices issued on or before a date that nothing open or paid
// hangs on; the date must lie before the agency's first end of period.
class TdmServerPurgeInvoice : public TdmServerBasePurge
{
public:
    TdmServerPurgeInvoice();
    QString ClassName() const override { return QStringLiteral("TdmServerPurgeInvoice"); }

protected:
    void SetPurgeParams() override;
    int DoGetPurgeCount(const QDateTime &AsOfDate) override;
    // The invoices' own rows go first, in the same transaction: the database
    // has no rule that takes them with the invoice.
    void DoPurge() override;

private:
    TModuleQuery m_childQuery{QStringLiteral("PurgeInvoiceRows"), true};
};
