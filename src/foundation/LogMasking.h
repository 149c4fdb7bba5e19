#pragma once

#include <QString>

// Keeps secrets out of log files and the change log: password values become
// "<XXXX>" and card numbers their masked form "41-XXXX-1111". A card number
// is 13 to 19 digits passing the mod-10 check, not starting with 0, written
// plain or in groups of at least three digits joined by blanks, "-", "." or
// "/" (mixed too); dates, amounts and zero-padded record numbers stay.
namespace LogMasking
{
QString MaskPasswords(const QString &text);
QString MaskCardNumbers(const QString &text);
QString MaskSecrets(const QString &text);
// MaskSecrets cut to the length of the text, so a masked value still fits
// the column the original was sized for ("VI 42-XXXX-2222" is longer than
// a 13-digit number).
QString MaskSecretsForColumn(const QString &text);
} // namespace LogMasking
