/*
 * Formats an amount through the money format current at the call.
 */
#include "controls/FormatCents.h"

#include "foundation/money/TMoneyFormat.h"

QString FormatCents(qint64 Amount)
{
    return TMoneyFormat::Current().Format(Amount);
}
