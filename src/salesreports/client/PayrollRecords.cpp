/*
 * Records one paycheck through the payment module: StartPaycheck opens the batch, adds the payment
 * and ties a journal entry to it, which PostedByBranch flags for branch posting.
 */
#include "salesreports/client/PayrollRecords.h"

#include "framework/client/TGlobalDefaults.h"
#include "payments/client/TDMLocalPayment.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TdmLocalGlobal.h"

namespace PayrollRecords
{
namespace
{
constexpr int kPayTypeMade = 2;
constexpr int kJETypeJournalEntry = 1;
constexpr int kMultipleBalanceSheets = 3;
} // namespace

bool PostedByBranch()
{
    return TGlobalDefaults::Instance().AllowBranch == kMultipleBalanceSheets;
}

qint32 BankCashAccount(qint32 BankNo)
{
    TdmLocalGlobal *global = TdmLocalGlobal::Instance();
    // Without the global module, or for a negative bank number, the setup is not consulted.
    if (!global || BankNo < 0)
        return 0;
    return global->DMLocalGLSetup().GL_BankDefaults.value(BankNo).GLNo;
}

qint64 StartPaycheck(TDMLocalPayment &Payments, const TPaycheck &Check)
{
    Payments.StartTransaction();
    // Net pay goes in negated: 125000 cents become -125000. The returned key links the entry
    // below, so the payment comes first.
    const qint64 payment = Payments.InsertPay(kPayTypeMade, -Check.NetPay, Check.BankNo, Check.PayDate, Check.PayMethod,
                                              Check.ProfileNo, QStringLiteral("Payroll Check"),
                                              Check.CheckText.trimmed(), QString(), Check.ProfileType, QString(), -1);
    return Payments.InsertJE(kJETypeJournalEntry, Check.PayDate, QString(), PostedByBranch(), payment, 0);
}
} // namespace PayrollRecords
