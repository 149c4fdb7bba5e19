#pragma once

#include "platform/Exception.h"

// The user cancelled the operation at a question; callers end it without
// showing a message.
VESKO_EXCEPTION(EAbortOperation, Exception);
