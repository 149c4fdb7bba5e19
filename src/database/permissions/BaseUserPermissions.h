#pragma once

#include "platform/Exception.h"

// Refusals raised by data modules and screens when the session's permission
// set does not allow the action.
VESKO_EXCEPTION(EViewPermissionException, Exception);
VESKO_EXCEPTION(EUpdatePermissionException, Exception);
VESKO_EXCEPTION(EInsertUpdatePermissionException, Exception);
VESKO_EXCEPTION(EDeletePermissionException, Exception);

class TBaseUserPermissions
{
public:
    TBaseUserPermissions() = default;
    virtual ~TBaseUserPermissions() = default;
    TBaseUserPermissions(const TBaseUserPermissions &) = default;
    TBaseUserPermissions &operator=(const TBaseUserPermissions &) = default;

    // Back to the state before the user's security items were read.
    virtual void Reset() {}
};
