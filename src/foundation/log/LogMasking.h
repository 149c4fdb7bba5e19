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
// MaskSecrets cut to a column's width. Masking comes first, so a number cut
// in half at the width is never stored unmasked, and a masked value longer
// than the original ("VI 42-XXXX-2222" for 13 digits) still fits.
QString MaskSecretsForColumn(const QString &text, qsizetype width);
} // namespace LogMasking
