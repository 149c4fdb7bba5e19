#pragma once

#include <QString>

// Text forms shared by the reservation card and its parsers.
namespace PnrText
{
// NEW YORK -> New York, ST. LOUIS -> St. Louis, 3RD -> 3Rd: an ASCII letter
// that starts the text or follows anything but a letter is upper-cased,
// every other ASCII letter lower-cased.
QString CapitalizeWords(const QString &S);
} // namespace PnrText
