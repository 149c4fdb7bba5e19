/*
 * Checks a payment before it is saved and derives the unapplied amount and submit-to code that go
 * with it. Validate stops at the first thing that is wrong or needs asking; after a "yes" the
 * caller runs it again with that question added to Answered, and the walk starts from the top. The
 * remaining functions are independent of it, except that VendorSubmitTo folds the detail codes
 * through NextSubmitTo. Nothing is kept between calls.
 */
#include "payments/client/PaymentSaveRules.h"

namespace PaymentSaveRules
{
namespace
{
// Question stays None, which is how a caller tells a failure from a question, as both have Ok
// false.
TResult Fail(const QString &Message, TFocus Focus = TFocus::None)
{
    TResult R;
    R.Ok = false;
    R.Message = Message;
    R.Focus = Focus;
    return R;
}

TResult Ask(TQuestion Q)
{
    TResult R;
    R.Ok = false;
    R.Question = Q;
    return R;
}

// True once the list holds both "C" and some other code. An empty or uniform list gives false.
bool QuorvelMixed(const QStringList &Codes)
{
    bool quorvel = false, other = false;
    for (const QString &code : Codes) {
        (code == QLatin1String("C") ? quorvel : other) = true;
        if (quorvel && other)
            return true;
    }
    return false;
}
} // namespace

TResult Validate(const TValues &V, const QList<TQuestion> &Answered)
{
    // Asked before any other check, so the user may confirm a zero amount and still be refused
    // afterwards.
    if (V.IsNew && V.Amount == 0 && !Answered.contains(TQuestion::ZeroAmount))
        return Ask(TQuestion::ZeroAmount);
    if (!V.HasDate)
        return Fail(QStringLiteral("%1 is missing."), TFocus::Date);

    if (V.PayType == 1 || V.PayType == 2) {
        if (!V.IsNew && V.BankCurrencyChanged)
            return Fail(QStringLiteral("Bank Account Currency Must Match Currency Used When Payment Was Created"),
                        TFocus::Bank);
        // When a name was typed but matched no profile, the message is empty and only the focus
        // tells the user where to look.
        if (V.PayeeNo == 0)
            return Fail(V.PayeeText.trimmed().isEmpty() ? QStringLiteral("Name Is Missing.") : QString(),
                        TFocus::Payee);
        // The period and balance checks below apply to new payments of clients, vendors and
        // settlements; editing an old payment does not repeat them.
        const bool ledgerPayee = V.ProfileType == 0 || V.ProfileType == 1 || V.ProfileType == 4;
        if (V.IsNew && ledgerPayee) {
            if (V.InClosedPeriod)
                return Fail(QStringLiteral("Cannot Enter Payment In A Closed Period."), TFocus::Date);
            if (V.PayMethod == 3 && V.TotalUnapplied != 0)
                return Fail(QStringLiteral("Unapplied Balance Not Allowed On Credit Card Payments."));
            // A negative client balance passes only when unapplied client amounts are off and
            // negative client vouchers are allowed.
            if (V.ProfileType == 0 && V.TotalUnapplied < 0 &&
                (V.AllowClientUnapplied || !V.AllowNegativeClientVouchers))
                return Fail(QStringLiteral("Client Balance Is NEGATIVE!"));
            if (V.ProfileType == 4 && V.TotalUnapplied != 0)
                return Fail(QStringLiteral("Unapplied Balance Not Allowed On %STRARC% Settlements"));
        }
        if (V.PayMethod == 3 && (V.ProfileType == 1 || V.ProfileType == 4))
            return Fail(QStringLiteral("No Credit Card Payment For Vendor."));
        const QString number = V.Number.trimmed();
        if (number.isEmpty() && (V.PayMethod == 3 || V.PayMethod == 5))
            return Fail(QStringLiteral("%STRCHECK%/Credit Card Number Is Missing"), TFocus::Number);
        // The number of a check made out must fit an int, so "A12" and 3000000000 both fail. A
        // blank number passes, because the test above demands one for methods 3 and 5 alone.
        if (!number.isEmpty() && V.PayMethod == 2 && V.PayType == 2) {
            bool ok = false;
            number.toInt(&ok);
            if (!ok)
                return Fail(QStringLiteral("Invalid %STRCHECK% Number"), TFocus::Number);
        }
        // An existing payment whose reference was not touched is not asked about again.
        if ((V.IsNew || V.InvoiceRefChanged) && V.InvoiceRefNotEmpty && V.DuplicateRef &&
            !Answered.contains(TQuestion::DuplicateRef))
            return Ask(TQuestion::DuplicateRef);
        if (V.IsNew && V.ProfileType == 1 && V.PayMethod == 4 && V.JEPrompt != QLatin1String("N") &&
            V.ItemsLoaded && QuorvelMixed(V.ClosedSubmitTo) && !Answered.contains(TQuestion::QuorvelAndSupplier))
            return Ask(TQuestion::QuorvelAndSupplier);
    }
    // From here on the checks apply to deposits and withdrawals too.
    if (V.ClearedBeforeDate)
        return Fail(QStringLiteral("Date Cleared cannot be before %1"), TFocus::DateCleared);
    if (V.IsNew && V.BankInactive)
        return Fail(QStringLiteral("Cannot Create A Payment For An Inactive Bank Account"), TFocus::Bank);
    // A receipt total of 0 means there is nothing to compare with.
    if (V.IsNew && V.PayType == 3 && V.ReceiptTotal != 0 && V.ReceiptTotal != V.Amount)
        return Fail(QStringLiteral("Deposit Amount Does Not Match Receipt Total"), TFocus::Amount);
    return {};
}

bool AsksUnapplied(bool IsNew, int PayType, int ProfileType, qint64 TotalUnapplied)
{
    return IsNew && (PayType == 1 || PayType == 2) && (ProfileType == 0 || ProfileType == 1) && TotalUnapplied != 0;
}

bool LeaveUnappliedEnabled(int ProfileType, bool AllowClientUnapplied, bool AllowVendorUnapplied,
                           bool PriorUnappliedShown)
{
    const bool kindAllows = (ProfileType == 0 && AllowClientUnapplied) || (ProfileType == 1 && AllowVendorUnapplied);
    return kindAllows && PriorUnappliedShown;
}

// Total 5000 with 2000 prior stores 3000. With a voucher the result is -2000, as if the total had
// become 0.
qint64 AppExCr(qint64 TotalUnapplied, qint64 PriorUnapplied, bool VoucherCreated)
{
    return VoucherCreated ? -PriorUnapplied : TotalUnapplied - PriorUnapplied;
}

QString NextSubmitTo(const QString &Payment, const QString &Detail)
{
    // The first detail sets the code, but a "V" starts as "S", so in the fold "V" comes about only
    // by mixing "C" with another code.
    if (Payment.isEmpty())
        return Detail == QLatin1String("V") ? QStringLiteral("S") : Detail;
    // "C" then "S" gives "V", which no later detail changes; "S" then "V" has no "C" in it and
    // stays "S".
    if (Detail != Payment && Payment != QLatin1String("V") &&
        (Detail == QLatin1String("C") || Payment == QLatin1String("C")))
        return QStringLiteral("V");
    return Payment;
}

QString VendorSubmitTo(const QStringList &DetailCodes, bool VoucherCreated)
{
    QString code;
    for (const QString &detail : DetailCodes)
        code = NextSubmitTo(code, detail);
    // Has the same effect as folding in a last detail with code "V".
    if (VoucherCreated && code == QLatin1String("C"))
        code = QStringLiteral("V");
    // Reached when there are no details or their codes are all blank.
    if (code.isEmpty())
        code = QStringLiteral("S");
    return code;
}
} // namespace PaymentSaveRules
