#pragma once
// What both payroll imports write per paycheck: a payment made to the
// employee's profile with its journal entry, through the payment module's
// batch, and the checks they share.

#include <QDate>
#include <QString>

class TDMLocalPayment;

namespace PayrollRecords
{
constexpr int kPayMethodCheck = 2;
constexpr int kPayMethodACH = 7;

struct TPaycheck
{
    qint64 NetPay = 0; // cents
    QDate PayDate;
    int PayMethod = kPayMethodCheck;
    qint64 ProfileNo = 0;
    QString ProfileType; // "A" or "O"
    QString CheckText;   // the check or card number as the file gives it
    qint32 BankNo = 0;
};

// The journal entries of an agency with a balance sheet per branch are
// posted by branch.
bool PostedByBranch();
// The cash account configured for the bank; 0 when none.
qint32 BankCashAccount(qint32 BankNo);
// Opens the batch and adds the payment and its journal entry; returns the
// entry's provisional key.
qint64 StartPaycheck(TDMLocalPayment &Payments, const TPaycheck &Check);
} // namespace PayrollRecords
