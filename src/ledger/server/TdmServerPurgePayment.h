#pragma once

#include "ledger/server/TdmServerBasePurge.h"

// Purges cleared deposits, cleared bank-moving payments, other receipts and
// payments made, and paid payables up to a date, none booked by a journal
// entry; each bank's net cleared movement of what goes is put back as one
// cleared opening deposit the day before. The date must lie before the
// agency's first end of period.
class TdmServerPurgePayment : public TdmServerBasePurge
{
public:
    TdmServerPurgePayment();
    QString ClassName() const override { return QStringLiteral("TdmServerPurgePayment"); }

protected:
    void SetPurgeParams() override;
    int DoGetPurgeCount(const QDateTime &AsOfDate) override;
    void DoPurge() override;

private:
    TModuleQuery PurgeDepositQuery{QStringLiteral("PurgeDepositQuery"), true};
    TModuleQuery PurgePaymentQuery{QStringLiteral("PurgePaymentQuery"), true};
    TModuleQuery PurgePayableQuery{QStringLiteral("PurgePayableQuery"), true};
    TModuleQuery BankTotalQuery{QStringLiteral("BankTotalQuery")};
    TModuleQuery InsertDepositQuery{QStringLiteral("InsertDepositQuery"), true};
};
