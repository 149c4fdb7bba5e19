#pragma once
// The checks of the cards frame, without widgets.

#include <QtCore/QString>

namespace ProfileCardRules
{
// CardType_LinkNo of the two account kinds.
constexpr int CreditCardType = 0;
constexpr int BankAccountType = 6;

// A number as stored for display: only the masked form ("XXXX-") is kept readable.
bool IsMaskedNumber(const QString &Number);
// The mod-10 check on the number's digits (no zero-filled exemption).
bool IsValidCardNumberText(const QString &Number);
// "Bank Account" for any type other than a credit card.
QString AccountTypeCaption(int CardType);
} // namespace ProfileCardRules
