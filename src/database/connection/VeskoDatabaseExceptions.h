#pragma once

#include "platform/Exception.h"

VESKO_EXCEPTION(EVeskoDatabaseException, Exception);
VESKO_EXCEPTION(EVeskoDatabaseConnectException, EVeskoDatabaseException);
// A bad login is never retried.
VESKO_EXCEPTION(EVeskoDatabaseConnectInvalidUserNamePasswordException, EVeskoDatabaseConnectException);
