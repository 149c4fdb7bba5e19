#pragma once

#include "platform/Exception.h"

// A report column that names no catalogue field, by number or by name.
VESKO_EXCEPTION(ERepGenFieldError, Exception);
