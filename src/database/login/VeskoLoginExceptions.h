#pragma once

#include "database/connection/VeskoDatabaseExceptions.h"

// Refusals of a login, told apart by class: the application server turns each
// into its own result code for the client.
VESKO_EXCEPTION(EVeskoDatabaseLoginException, EVeskoDatabaseException);
VESKO_EXCEPTION(EVeskoDatabaseLoginInvalidLoginException, EVeskoDatabaseLoginException);
VESKO_EXCEPTION(EVeskoDatabaseLoginUserDisabledException, EVeskoDatabaseLoginException);
VESKO_EXCEPTION(EVeskoDatabaseLoginPasswordExpiredException, EVeskoDatabaseLoginException);
VESKO_EXCEPTION(EVeskoDatabaseLoginUserAccountLockedException, EVeskoDatabaseLoginException);
VESKO_EXCEPTION(EVeskoDatabaseAliasNotFoundException, EVeskoDatabaseLoginException);
// A new password broke a rule; nothing was changed.
VESKO_EXCEPTION(EVeskoDatabasePasswordChangeException, EVeskoDatabaseException);
// A server method called before the session logged in, or by a session
// without the right to it.
VESKO_EXCEPTION(EVeskoNotLoggedInException, EVeskoDatabaseException);
