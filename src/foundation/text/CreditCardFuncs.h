#pragma once

#include <QString>
#include <QStringList>

// Card and account numbers: digits, the mod-10 check, expiry and the masked
// display shown instead of the full number.
namespace CreditCardFuncs
{
// One card type: its code and the two-digit prefix it stands for.
struct TCardType
{
    QString Code;
    int Prefix = 0;
};
using TCardTypeList = QList<TCardType>;

// Digits from the first digit on, passing blanks and "-", up to the first other character.
QString ExtractCardDigits(const QString &s);
QString CardDigitsOnly(const QString &s);
// Luhn; with allowZeroFilled a stored number whose middle was blanked with zeros passes.
bool IsValidCardNumber(const QString &digits, bool allowZeroFilled);
// "MMYY" or empty.
QString ParseCardExpiry(const QString &s);
// "VI 41-XXXX-1111"; the code only when a card-type list knows the prefix.
QString MaskCardNumber(const QString &digits, const TCardTypeList *cardTypes = nullptr);
QString MaskCardText(const QString &s, bool isCC, const TCardTypeList *cardTypes = nullptr);

// The process-wide card-type list, filled when a session loads the agency
// settings; when set it is used instead of the list a caller passes.
void SetCardTypes(const TCardTypeList &types);
void ClearCardTypes();
} // namespace CreditCardFuncs
