/*
 * Tests the entries of a bank transfer rule by rule and returns at the first one broken, with the
 * message and the field it concerns. It works on the given values alone, so the caller must
 * collect them afresh before each check.
 */
#include "payments/ui/TBankTransferEntries.h"

#include "foundation/text/Misc.h"

std::optional<TBankTransferRefusal> BankTransferEntries::Check(const TBankTransferEntries &E)
{
    using F = TBankTransferField;
    // Money cannot move between currencies here: no rate is asked for.
    if (E.FromBankNo >= 0 && E.ToBankNo >= 0 && E.FromCurrency != E.ToCurrency)
        return TBankTransferRefusal{QStringLiteral("The Currency Code In FROM Bank And TO Bank Are Not The Same."),
                                    F::FromBank};
    if (E.Amount == 0)
        return TBankTransferRefusal{QStringLiteral("Transfer Amount Cannot Be Zero"), F::Amount};
    if (!E.Date.isValid())
        return TBankTransferRefusal{
            Misc::FormatTabArgs(QStringLiteral("%1 Must Be Specified"), QStringLiteral("Transfer Date")), F::Date};
    // With no bank selected on either side both numbers are -1, so that case is refused here as
    // well, with this message.
    if (E.FromBankNo == E.ToBankNo)
        return TBankTransferRefusal{QStringLiteral("From And To Accounts Must Be Different."), F::ToGL};
    const QString noGL = QStringLiteral("From and To Bank G/L Accounts Must Be Specified");
    if (E.FromGLNo == 0)
        return TBankTransferRefusal{noGL, F::FromGL};
    if (E.ToGLNo == 0)
        return TBankTransferRefusal{noGL, F::ToGL};
    // Hidden branch lists normally hold -1, which must not block the transfer. While they are
    // shown only negative numbers are refused; branch 0 counts as chosen.
    if (E.GLBranchesShown) {
        const QString noBranch = QStringLiteral("From and To G/L Brances Must Be Specified");
        if (E.FromGLBranchNo < 0)
            return TBankTransferRefusal{noBranch, F::FromGLBranch};
        if (E.ToGLBranchNo < 0)
            return TBankTransferRefusal{noBranch, F::ToGLBranch};
    }
    if (E.ProfileNo <= 0)
        return TBankTransferRefusal{QStringLiteral("Transfer Profile Must Be Specified"), F::Profile};
    if (E.TransferGLNo == 0)
        return TBankTransferRefusal{QStringLiteral("Transfer G/L Account Must Be Specified"), F::TransferGL};
    return std::nullopt;
}
