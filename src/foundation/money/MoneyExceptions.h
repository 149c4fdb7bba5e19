#pragma once

#include "platform/Exception.h"

// Failures of the money routines. Each carries the text the user sees.

// A result that does not fit in 64 bits of cents; raised instead of wrapping.
VESKO_EXCEPTION(EMoneyOverflow, Exception);
// A text that is not an amount in the session's format.
VESKO_EXCEPTION(EMoneyFormatError, Exception);
// A call the routines cannot answer: a zero divisor, no parts, negative weights.
VESKO_EXCEPTION(EMoneyArgumentError, Exception);
