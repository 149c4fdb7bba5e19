/*
 * Decides, on plain values, whether a payable may be opened and saved, which input fails first,
 * and which journal entry is proposed for it. The functions share no state, so each can be called
 * alone; Validate relies on IsDateExpression for recurring payables. Offer tells whether to
 * propose an entry, ProposeLines builds its credit and debits, and EntryRemarks its text.
 */
#include "payments/client/PayableDlgRules.h"

#include "foundation/money/MoneyMath.h"
#include "platform/Exception.h"

namespace PayableDlgRules
{
void CheckCreatePermission(int Level)
{
    if (Level == 0 || Level == 3)
        throw Exception(QStringLiteral("You Do Not Have Permission To Create Payables."));
}

void CheckViewPermission(int Level)
{
    if (Level == 3)
        throw Exception(QStringLiteral("You Do Not Have Permission To View Payables."));
}

bool CanSave(int Level, bool IsNew)
{
    // Level 4 may save a payable it is creating but not change an existing one.
    return Level == 1 || Level == 2 || (Level == 4 && IsNew);
}

bool IsDateExpression(const QString &Text)
{
    // Trimming comes first, so " = " shrinks to a lone "=" and is refused, while " =X" passes.
    const QString t = Text.trimmed();
    return t.startsWith(QLatin1Char('=')) && t.size() > 1;
}

TFailure Validate(const TInput &In)
{
    if (In.CreationAfterPayable)
        return {QStringLiteral("Date Payable Cannot Be before Date Entered."), TControl::PayableDate};
    if (In.PayeeNo <= 0)
        return {QStringLiteral("Name Is Missing."), TControl::Payee};
    if (In.Amount == 0)
        return {QStringLiteral("Amount Must Be Greater Than Zero."), TControl::Amount};
    if (!In.HasCreationDate)
        return {QStringLiteral("Creation Date Is Missing."), TControl::CreationDate};
    if (!In.HasPayableDate)
        return {QStringLiteral("Payable Date Is Missing."), TControl::PayableDate};
    // These checks follow the date checks, so a recurring payable needs both dates present and
    // both texts written as expressions.
    if (In.Recurring) {
        if (!IsDateExpression(In.CreationText))
            return {QStringLiteral("Creation Date - Please Specify A Date Expression."), TControl::CreationDate};
        if (!IsDateExpression(In.PayableText))
            return {QStringLiteral("Payable Date - Please Specify A Date Expression."), TControl::PayableDate};
    }
    return {};
}

TOffer Offer(const QString &JEPrompt)
{
    // The comparison is case-sensitive: "p" falls through to Nothing.
    if (JEPrompt == QLatin1String("P"))
        return TOffer::Ask;
    if (JEPrompt == QLatin1String("R") || JEPrompt == QLatin1String("M"))
        return TOffer::Propose;
    return TOffer::Nothing;
}

QList<TLine> ProposeLines(const TProposalInput &In)
{
    QList<TLine> lines;
    lines << TLine{In.OperatingPayableGL, In.DefaultGLBranch, 0, In.Amount};
    const qint32 branch = In.PayeeGLBranch == -1 ? In.DefaultGLBranch : In.PayeeGLBranch;
    // Without a second account there is nothing to split, and the first account, if there is one,
    // takes the full debit.
    if (In.GL2 == 0) {
        if (In.GL1 != 0)
            lines << TLine{In.GL1, branch, In.Amount, 0};
        return lines;
    }
    qint64 part1 = In.Amount, part2 = 0;
    const bool taxAccount = In.GL2 == In.TaxPayableGL || In.GL2 == In.TaxReceivableGL;
    // A tax account outside versions 2 to 8 is treated like any other second account, by its own
    // rate.
    if (taxAccount && In.CountryVersionNo >= 2 && In.CountryVersionNo <= 8) {
        // The amount includes the tax.
        const qint64 rate = In.GL2Rate > 0 ? In.GL2Rate : In.AgencyTaxRate;
        // Takes the net out of a tax-inclusive amount. With a rate of one tenth of RateScale,
        // 11000 gives 11000 * 10 / 11 = 10000 net and 1000 tax.
        part1 = Money::MulDiv(In.Amount, Money::RateScale, rate + Money::RateScale, TMoneyRounding::HalfAwayFromZero);
        part2 = Money::Subtract(In.Amount, part1);
    } else if (In.GL2Rate != -1) {
        // Here the rate applies to the whole amount: 25 percent of 10001 rounds to 2500, and the
        // first part becomes 7501. Subtracting instead of rounding twice keeps the two parts equal
        // to the amount.
        part2 = Money::MultiplyByRate(In.Amount, In.GL2Rate, TMoneyRounding::HalfAwayFromZero);
        part1 = Money::Subtract(In.Amount, part2);
    } else {
        // No rate to split by: one account takes it all.
        if (In.GL1 != 0)
            lines << TLine{In.GL1, branch, In.Amount, 0};
        else
            lines << TLine{In.GL2, branch, In.Amount, 0};
        return lines;
    }
    if (In.GL1 != 0)
        lines << TLine{In.GL1, branch, part1, 0};
    lines << TLine{In.GL2, branch, part2, 0};
    return lines;
}

QString EntryRemarks(const QString &Remarks, const QString &PayeeName)
{
    // Remarks are not trimmed, so a text of blanks still counts as remarks.
    if (Remarks.isEmpty())
        return QStringLiteral("Payable ") + PayeeName;
    return Remarks + QStringLiteral(":Payable ") + PayeeName;
}
} // namespace PayableDlgRules
