#pragma once

#include "appserver/core/TServerModuleStore.h"
#include "platform/transport/TTransportSession.h"

#include <QString>

class TBaseDatabaseDataModule;

// Who a session is once its login succeeded: kept in the session until
// logout or the end of the connection.
class TAppServerLogin : public TTransportSessionItem
{
public:
    static QString Key() { return QStringLiteral("login"); }

    QString SessionName; // the id the login handed to the client
    QString UserName;
    TServerModuleStore::TDatabaseRef Database;
    // Taken over with a resume key: it ends when its login logs out on any
    // server, which the session asks the database at each call.
    bool Resumed = false;

    static std::shared_ptr<TAppServerLogin> Of(const TTransportSession &Session)
    {
        return Session.ItemAs<TAppServerLogin>(Key());
    }
};

// The database module a login module holds after a successful login, or null.
template <class T> TBaseDatabaseDataModule *LoginDatabaseOf(T &Module)
{
    if constexpr (requires(T &m) { m.HasDatabaseDM(); m.DatabaseDM(); }) {
        return Module.HasDatabaseDM() ? &Module.DatabaseDM() : nullptr;
    } else if constexpr (requires(T &m) { { m.DatabaseDM() } -> std::convertible_to<TBaseDatabaseDataModule *>; }) {
        return Module.DatabaseDM();
    } else {
        return nullptr;
    }
}
