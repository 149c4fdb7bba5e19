#pragma once
// The rights of the logged-in user the profile screens read: the profile permission level
// (0 read only, 1 read/write, 2 read/write/delete, 3 none, 4 create), the right to see full
// card numbers and the authorization (0 manager, 1 user, 2 administrator).

class TDMAppServerClient;

struct TProfileUserRights
{
    int ProfilePermissions = 3;
    bool EnableViewFullCCNo = false;
    int Authorization = 1;

    // The session's rights: in process the login's own set, over the application server
    // the user's profile read again. Connection null: the process's.
    static TProfileUserRights Read(TDMAppServerClient *Connection);
};
