/*
 * Answers the payment dialog's questions about access, currency, caption, visibility and locking
 * from values passed in, without touching any controls. CorrectHomeCurrency and BankRate both rest
 * on IsForeignCurrency, so they agree on which accounts use the fixed rate of 10000. The lock
 * functions build on HeaderLocked, except that AmountEditable tests its own conditions. Apart from
 * the values CorrectHomeCurrency adjusts through its references, nothing is changed.
 */
#include "payments/client/PaymentDlgRules.h"

#include "foundation/text/Misc.h"
#include "platform/Exception.h"

#include <cmath>

namespace PaymentDlgRules
{
void CheckLoadPermission(int Level, bool IsNew)
{
    if (IsNew && (Level == 0 || Level == 3))
        throw Exception(QStringLiteral("You Do Not Have Permission To Create Payments"));
    // Level 4 may create payments but not open existing ones, while level 0 is the reverse.
    if (Level == 3 || (!IsNew && Level == 4))
        throw Exception(QStringLiteral("You Do Not Have Permission To View Payments"));
}

bool CanModify(int Level)
{
    return Level != 0 && Level != 4 && Level != 3;
}

bool IsForeignCurrency(const QString &BankCurrency, const QString &HomeCurrency)
{
    // A blank bank currency counts as home, and case and outer spaces are ignored, so "usd "
    // matches "USD".
    return !BankCurrency.trimmed().isEmpty() && BankCurrency.trimmed().compare(HomeCurrency.trimmed(), Qt::CaseInsensitive) != 0;
}

bool CorrectHomeCurrency(const QString &BankCurrency, const QString &HomeCurrency, qint32 &ConvRate, qint64 Amount,
                         qint64 &EquivAmount)
{
    // Foreign accounts and values that are already right are left untouched, so a true result
    // means something was changed.
    if (IsForeignCurrency(BankCurrency, HomeCurrency) || (ConvRate == 10000 && EquivAmount == Amount))
        return false;
    ConvRate = 10000;
    EquivAmount = Amount;
    return true;
}

qint32 BankRate(const QString &BankCurrency, const QString &HomeCurrency, double StoredRate)
{
    // Halves round away from zero: 13524.5 becomes 13525.
    return IsForeignCurrency(BankCurrency, HomeCurrency) ? qint32(std::llround(StoredRate)) : 10000;
}

QString Caption(const QString &Template, int PayType, qint64 PaymentNo, const QString &PayeeName, bool Voided)
{
    QString kind;
    switch (PayType) {
    case 1: kind = QStringLiteral("Payment Received"); break;
    case 2: kind = QStringLiteral("Payment Made"); break;
    case 3: kind = QStringLiteral("Deposit"); break;
    case 4: kind = QStringLiteral("Withdrawal"); break;
    default: break;
    }
    // The arguments travel as one tab-separated string in the order %1, %2, %3. Trimming removes
    // the space left at the end when the payee name is empty.
    const QString caption = Misc::FormatTabArgs(
        Template, kind + QLatin1Char('\t') + QString::number(PaymentNo) + QLatin1Char('\t') + PayeeName).trimmed();
    return Voided ? QStringLiteral("*VOID* ") + caption : caption;
}

TVisibility Visibility(const THeaderState &S)
{
    TVisibility v;
    const bool receivedOrMade = S.PayType == 1 || S.PayType == 2;
    v.PayMethod = v.Payee = receivedOrMade;
    // Pay method 2 counts only for payments made, whereas 5, 6 and 7 count for any pay type. A new
    // payment never shows the cleared date.
    v.DateCleared = !S.IsNew && (S.PayType == 3 || S.PayType == 4 || S.PayMethod == 5 || S.PayMethod == 6 ||
                                 S.PayMethod == 7 || (S.PayMethod == 2 && S.PayType == 2));
    v.Currency = S.ForeignCurrency;
    v.Number = v.PayMethod && S.PayMethod != 1 && S.PayMethod != 4 && S.PayMethod != 0;
    const bool itemProfile = S.ProfileType == 0 || S.ProfileType == 1 || S.ProfileType == 4;
    // A new payment shows its panel at once; a loaded one waits until its items, or receipts for a
    // deposit, have been loaded.
    v.ItemPanel = receivedOrMade && itemProfile && (S.IsNew || S.ItemsLoaded);
    v.DepositPanel = S.PayType == 3 && (S.IsNew || S.ReceiptsLoaded);
    v.Criteria = S.IsNew;
    v.History = !S.IsNew;
    v.PayTypeEnabled = v.PayMethodEnabled = S.IsNew && S.PayeeEnabled;
    // Builds on PayTypeEnabled, so it must be set after the line above.
    v.ProfileTypeEnabled = v.PayTypeEnabled && !S.PayeeReadOnly;
    // Each profile type has its own permission: type 0 reads the client flag and type 1 the vendor
    // flag. Pay method 3 rules it out for both.
    v.PriorUnapplied = S.IsNew && receivedOrMade && S.PayMethod != 3 &&
                       ((S.ProfileType == 0 && S.AllowClientUnapplied) || (S.ProfileType == 1 && S.AllowVendorUnapplied));
    v.AgentAdjVisible = S.IsNew;
    v.AgentAdjEnabled = S.IsNew && S.ProfileType != 0;
    v.DispPymtNoEnabled = S.IsNew;
    return v;
}

bool HeaderLocked(const TLoadedPayment &P)
{
    // A new payment is never locked here, even when CanModify is false.
    return !P.IsNew && (P.Cleared || P.Voided || !P.CanModify);
}

bool PayeeReadOnly(const TLoadedPayment &P)
{
    // The lock is tested before the copy flag, so a copy still marked cleared or voided keeps its
    // payee read-only.
    if (HeaderLocked(P))
        return true;
    if (P.IsNew)
        return false;
    if (P.IsCopy)
        return false;
    return P.PayeeType == QLatin1String("I") || P.PayeeType == QLatin1String("C");
}

bool AmountEditable(const TLoadedPayment &P)
{
    // Returns before the cleared and voided flags are read, so unlike the payee, the amount of
    // such a copy stays editable.
    if (P.IsNew || P.IsCopy)
        return true;
    const bool kind = P.PayType == 3 || P.PayType == 4 ||
                      ((P.PayType == 1 || P.PayType == 2) && P.PayeeType == QLatin1String("O"));
    // Every condition must hold. A deposit that has receipts is refused even when the user may
    // modify it, while a withdrawal is not affected by receipts.
    return !P.Cleared && !P.Voided && kind && P.CanModify && P.AllowModifyOther && !(P.PayType == 3 && P.HasReceipts);
}
} // namespace PaymentDlgRules
