#pragma once

#include <QString>
#include <QStringList>

// What the payment dialog checks and decides when a payment is saved, on
// plain values: the order of the checks, the unapplied prompt, the
// unapplied amount kept on the payment and a vendor payment's submit-to
// code.
namespace PaymentSaveRules
{
// Pay types 1 received, 2 made, 3 deposit, 4 withdrawal; pay methods 1 cash,
// 2 check, 3 C/C, 4 other, 5 CC merch, 6 EFT, 7 ACH; profile types 0 client,
// 1 vendor, 2 agent, 3 other, 4 settlement.
enum class TFocus { None, Amount, Date, Bank, Payee, Number, DateCleared };
enum class TQuestion { None, ZeroAmount, DuplicateRef, QuorvelAndSupplier };

struct TValues
{
    bool IsNew = true;
    int PayType = 1;
    int PayMethod = 2;
    int ProfileType = 0;
    qint64 Amount = 0;
    bool HasDate = true;
    bool BankCurrencyChanged = false;
    qint64 PayeeNo = 0;
    QString PayeeText;
    bool InClosedPeriod = false;
    qint64 TotalUnapplied = 0;
    bool AllowClientUnapplied = false;
    bool AllowNegativeClientVouchers = false;
    QString Number;
    bool InvoiceRefChanged = true;
    bool InvoiceRefNotEmpty = false;
    bool DuplicateRef = false;
    QString JEPrompt;
    bool ItemsLoaded = false;
    // Submit-to codes of the closed rows, in list order.
    QStringList ClosedSubmitTo;
    // Date cleared shown and set, and before the payment date.
    bool ClearedBeforeDate = false;
    bool BankInactive = false;
    qint64 ReceiptTotal = 0;
};

// One step of the walk: a question to ask (its "yes" lets the walk go on)
// or a failure with its message (empty: fails silently) and the control.
struct TResult
{
    bool Ok = true;
    TQuestion Question = TQuestion::None;
    QString Message;
    TFocus Focus = TFocus::None;
};

// Walks the checks in order. Answered holds the questions already answered
// "yes" (or OK); the first unanswered question or failure is returned. The
// messages may hold %STRCHECK%/%STRARC% and %1 for the date label.
TResult Validate(const TValues &V, const QList<TQuestion> &Answered = {});

// The unapplied prompt of a new client or vendor payment.
bool AsksUnapplied(bool IsNew, int PayType, int ProfileType, qint64 TotalUnapplied);
bool LeaveUnappliedEnabled(int ProfileType, bool AllowClientUnapplied, bool AllowVendorUnapplied,
                           bool PriorUnappliedShown);

// The unapplied amount stored on a new client/vendor payment while the
// prior unapplied balance is shown.
qint64 AppExCr(qint64 TotalUnapplied, qint64 PriorUnapplied, bool VoucherCreated);

// The payment's submit-to code after a detail with code Detail is added.
QString NextSubmitTo(const QString &Payment, const QString &Detail);
// The code of a vendor payment over the closed rows' codes, with a voucher
// detail last when one was created.
QString VendorSubmitTo(const QStringList &DetailCodes, bool VoucherCreated);
} // namespace PaymentSaveRules
