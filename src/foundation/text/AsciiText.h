#pragma once

#include <QString>

// Text for receivers that take plain ASCII only (bank files): letters with
// accents lose them, ligatures and a few special letters are spelled out.
namespace AsciiText
{
// The text in printable ASCII; Ok is false when some character has no ASCII
// spelling (it is left out of the result then).
QString Transliterate(const QString &Text, bool *Ok = nullptr);
} // namespace AsciiText
