#pragma once

#include <QString>

#include <functional>

class TDMLocalAppMethods;

// How another connection of the program logs in as the logged-in user, the way the
// session itself did: the same application server or database, the same credentials
// and database user. The shell sets it when the session module is made and clears it
// when that goes; unset, a caller logs in by alias or path on its own. Main thread only.
class TSecondLogin
{
public:
    // Logs Methods (already connected like the session) in with the application type
    // and name; returns the login result code (0 success) and the error text.
    using TLogin = std::function<int(TDMLocalAppMethods &Methods, int AppType, const QString &AppName,
                                     QString &SessionId, QString &LoginError)>;

    static TLogin &Current();
};
