#pragma once

#include "platform/Exception.h"

// A number or other value in a text that cannot be read; the message names
// the text ("'x1' is not a valid integer value").
VESKO_EXCEPTION(EConvertError, Exception);
