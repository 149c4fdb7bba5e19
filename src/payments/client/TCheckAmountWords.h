#pragma once

#include <QString>

// The amount of a check in words, as printed on the check's words line:
// English or Spanish, each word followed by one blank, and the digit words
// of the check-protection boxes.
class TCheckAmountWords
{
public:
    // Words of |Cents|: the whole units in words, then "and <cents>/100's "
    // when there are cents ("" for 0).
    static QString English(qint64 Cents);
    // Words of |Cents|: the whole units in words, then always "<cents>/100 ".
    static QString Spanish(qint64 Cents);
    // Language 2 is Spanish, every other value English.
    static QString InLanguage(qint64 Cents, int Language);
    // The English digit word of the whole units at a place value (1, 10,
    // ... 100000): "Zero".."Nine", ten asterisks when the amount has no
    // digit at that place.
    static QString DigitWord(qint64 Cents, qint64 Place);
};
