/*
 * Decides whether a payment is offered a journal entry, and works out the lines of that entry.
 * Offer looks at the prompt setting and the kind of payment; Propose picks a bank-side account and
 * up to two offset accounts, splits the equivalent amount between the offsets, and then turns them
 * into debit and credit lines. The bank side is debited and the offsets credited, and a payment
 * made keeps that layout with negative amounts. Both work on their arguments alone.
 */
#include "payments/client/PaymentJEProposal.h"

#include "foundation/money/MoneyMath.h"

namespace PaymentJEProposal
{
TOffer Offer(const QString &JEPrompt, bool HasEntry, bool Voided, bool ShowJE, int PayType, int PayMethod,
             int ProfileType)
{
    // An existing entry is settled before anything else, so it can be shown even for a voided
    // payment.
    if (HasEntry)
        return ShowJE ? TOffer::ShowExisting : TOffer::Nothing;
    if (Voided)
        return TOffer::Nothing;
    // "A" proposes for any kind of payment, so it has to come before the needsEntry test.
    if (JEPrompt == QLatin1String("A"))
        return TOffer::Propose;
    // Withdrawals need an entry, as do payments received or made that involve an agent or other
    // profile, or the method Other.
    const bool needsEntry = PayType == 4 || ((PayType == 1 || PayType == 2) &&
                                             (ProfileType == 2 || ProfileType == 3 || PayMethod == 4));
    if (!needsEntry)
        return TOffer::Nothing;
    if (JEPrompt == QLatin1String("P"))
        return TOffer::Ask;
    if (JEPrompt == QLatin1String("R") || JEPrompt == QLatin1String("M"))
        return TOffer::Propose;
    return TOffer::Nothing;
}

namespace
{
void Add(QList<TLine> &Lines, qint32 GL, qint32 Branch, qint64 Debit, qint64 Credit)
{
    // Only a line with both sides 0 is dropped; negative figures are kept.
    if (Debit == 0 && Credit == 0)
        return;
    Lines.append(TLine{GL, Branch, Debit, Credit});
}
} // namespace

TProposal Propose(const TInput &In)
{
    const bool receivedOrMade = In.PayType == 1 || In.PayType == 2;
    qint32 p = In.PrimaryGL;
    // The first branch that is set wins: bank account, payment, then default. Branch 0 counts as
    // set, since -1 stands for none.
    qint32 branch = In.BankGLBranch >= 0 ? In.BankGLBranch
                    : In.PaymentGLBranch >= 0 ? In.PaymentGLBranch
                                              : In.DefaultGLBranch;
    qint64 q = In.Amount;
    const qint64 s = In.EquivAmount;
    qint32 f = 0, f2 = 0, glBranch = -1;
    qint64 a1 = s, a2 = 0;

    // Deposits and withdrawals skip this block, so f and f2 stay 0 and no offset line is made.
    if (receivedOrMade) {
        // These payments have no bank-side line. The sign change of q below therefore reaches only
        // PromptAmount.
        if (In.PayMethod == 4 || (In.PayMethod == 1 && In.PayType == 2)) {
            p = 0;
            branch = -1;
            if (In.PayMethod == 4 && In.PayType == 1)
                q = Money::Negate(q);
        } else if (In.PayMethod == 5) {
            p = In.CCMerchantReceivables;
        }

        // An account given by the caller takes precedence over the one the profile type would
        // give.
        if (In.DefaultToGLNo != 0) {
            f = In.DefaultToGLNo;
            if (In.DefaultTo2GLNo != 0) {
                f2 = In.DefaultTo2GLNo;
                a2 = In.DefaultTo2Amt;
                a1 = Money::Subtract(s, a2);
            }
            glBranch = In.PaymentGLBranch;
        } else {
            switch (In.ProfileType) {
            case 0: f = In.ClientBalances; break;
            case 1:
                if (In.SubmitTo == QLatin1String("S") || In.SubmitTo == QLatin1String("V"))
                    f = In.VendorBalances;
                break;
            case 4: f = In.SettlementBalances; break;
            default:
                f = In.ProfileGL;
                f2 = In.ProfileGL2;
                glBranch = In.ProfileGLBranch;
                if (f2 != 0) {
                    const bool taxAccount = f2 == In.TaxPayable || f2 == In.TaxReceivable;
                    // The tax is taken out of a gross amount: 11000 at a rate of 1000 (10%) gives
                    // 11000 * 10000 / 11000 = 10000 for a1 and 1000 for a2. Taking a2 as the
                    // remainder keeps a1 + a2 equal to s after rounding.
                    if (taxAccount && In.CountryVersionNo >= 2 && In.CountryVersionNo <= 8) {
                        const qint64 rate = In.ProfileGL2Rate > 0 ? In.ProfileGL2Rate : In.AgencyTaxRate;
                        // The amount includes the tax.
                        a1 = Money::MulDiv(s, Money::RateScale, rate + Money::RateScale,
                                           TMoneyRounding::HalfAwayFromZero);
                        a2 = Money::Subtract(s, a1);
                    } else if (In.ProfileGL2Rate > 0) {
                        // Here the rate is a plain share of s: 10000 at 2500 gives 2500 to the
                        // second account and 7500 to the first.
                        a2 = Money::MultiplyByRate(s, In.ProfileGL2Rate, TMoneyRounding::HalfAwayFromZero);
                        a1 = Money::Subtract(s, a2);
                    } else {
                        // No rate to split by: the whole amount stays on the
                        // first account so that the entry balances.
                        f2 = 0;
                    }
                }
                break;
            }
        }
        // Offsets without a branch of their own follow the bank side, or the default when that was
        // cleared.
        if (glBranch < 0)
            glBranch = branch >= 0 ? branch : In.DefaultGLBranch;
    }

    TProposal R;
    R.BankSideGLNo = p;
    if (p != 0 && p == In.PrimaryGL) {
        // The primary account takes the stored amount and the conversion account the difference: q
        // = 13000 and s = 10000 give a debit of 13000 and credits of 3000 and 10000.
        Add(R.Lines, p, branch, q, 0);
        if (q != s && In.ConversionGL != 0)
            Add(R.Lines, In.ConversionGL, branch, 0, Money::Subtract(q, s));
    } else if (p != 0) {
        // Any other bank-side account takes the equivalent amount, so no conversion line is
        // needed.
        Add(R.Lines, p, branch, s, 0);
    }
    if (f != 0)
        Add(R.Lines, f, glBranch, 0, a1);
    if (f2 != 0)
        Add(R.Lines, f2, glBranch, 0, a2);

    const bool noBankCheck = In.PayMethod == 3 || In.PayMethod == 4 || In.PayMethod == 5;
    R.BankGLNo = noBankCheck ? 0 : (p != 0 ? p : f);
    // Without a bank side, a payment made against vendor or client balances flips its sign: a
    // stored -5000 prompts as 5000. Testing f != 0 keeps an unset balance account from matching an
    // unset f.
    if (p != 0)
        R.PromptAmount = q;
    else if (In.PayType == 2 && f != 0 && (f == In.VendorBalances || f == In.ClientBalances))
        R.PromptAmount = Money::Negate(q);
    else
        R.PromptAmount = q;
    R.IsPrompt = In.JEPrompt == QLatin1String("M") ? 2 : 1;
    return R;
}
} // namespace PaymentJEProposal
