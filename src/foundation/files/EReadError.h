#pragma once

#include "platform/Exception.h"

// A typed value stream that cannot be read: a tag where another value kind
// was expected ("Invalid property value") or data that ends too soon.
VESKO_EXCEPTION(EReadError, Exception);
