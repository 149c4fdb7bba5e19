#pragma once

#include <QString>

// Keeps secrets out of log files: password values become "<XXXX>" and card
// numbers (13 to 19 digits passing the mod-10 check, blanks or dashes
// allowed between them) their masked form "41-XXXX-1111".
namespace LogMasking
{
QString MaskPasswords(const QString &text);
QString MaskCardNumbers(const QString &text);
QString MaskSecrets(const QString &text);
} // namespace LogMasking
