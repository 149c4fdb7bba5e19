/*
 * Recognises masked card numbers, runs the number check on the digits alone, and gives the caption
 * of an account type.
 */
#include "profiles/ui/ProfileCardRules.h"

#include "foundation/text/CreditCardFuncs.h"

bool ProfileCardRules::IsMaskedNumber(const QString &Number)
{
    return Number.contains(QLatin1String("XXXX-"));
}

bool ProfileCardRules::IsValidCardNumberText(const QString &Number)
{
    return CreditCardFuncs::IsValidCardNumber(CreditCardFuncs::CardDigitsOnly(Number), false);
}

QString ProfileCardRules::AccountTypeCaption(int CardType)
{
    return CardType != CreditCardType ? QStringLiteral("Bank Account") : QStringLiteral("Credit Card");
}
