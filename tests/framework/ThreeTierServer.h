#pragma once

// The program's application server in this process on a loopback port,
// serving every server class built into it, and clients that log in to a
// test database through an alias of the server's.

#include "../database/login/LoginFixture.h"

#include "appserver/core/TVeskoAppServer.h"
#include "database/aliases/AppServerAlias.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "platform/RegistryStore.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QUuid>

class TThreeTierServer
{
public:
    // The test's registry files must be set first (RegistryStore::SetRootFile).
    TThreeTierServer()
    {
        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        m_server = std::make_unique<TVeskoAppServer>(options);
        m_server->Start();
    }

    // An alias of the fixture's database for the agency, with a program row
    // for its database user: no test engine checks the database password.
    static QString AddAlias(TLoginFixture &F, int AgencyNo)
    {
        const TLoginRequest base = F.Request({}, {});
        const QString name = base.LoginAliasName + QStringLiteral("_A%1").arg(AgencyNo);
        if (F.Value("select count(*) from UserProfile where LoginName = :L and Agency_LinkNo = :A",
                    {{"L", base.DBUsername.toUpper()}, {"A", AgencyNo}})
                .toInt() == 0)
            AddUser(F, base.DBUsername, DBPassword(), AgencyNo, 2);
        TAppServerAlias a;
        a.DatabasePath = base.DatabasePath;
        a.DBUsername = base.DBUsername;
        a.DBPassword = DBPassword();
        a.DBType = base.DBType;
        a.AdminUserName = base.AdminUserName;
        a.AdminPassword = base.AdminPassword;
        a.AgencyNo = AgencyNo;
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        reg->beginGroup(RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\aliases\\%1").arg(name)));
        a.Write(*reg);
        reg->endGroup();
        reg->sync();
        return name;
    }

    // A user whose password was set today by the system clock, which the
    // server logs in on (the fixture's sessions run on its own clock).
    static qint64 AddUser(TLoginFixture &F, const QString &Login, const QString &Password, int AgencyNo,
                          int Authorization = 1)
    {
        const int daysAgo = int(QDateTime::currentDateTimeUtc().daysTo(F.Clock().Now()));
        return F.AddUser(Login, Password, daysAgo, 1, Authorization, QString(), AgencyNo);
    }

    // A user with the rights of every back-office screen: each area at the
    // deleting level (no card rights). The server refuses what a user's
    // rights do not give.
    static qint64 AddClerk(TLoginFixture &F, const QString &Login, const QString &Password, int AgencyNo,
                           int Authorization = 1)
    {
        return Grant(F, AddUser(F, Login, Password, AgencyNo, Authorization), ClerkRights(), AgencyNo);
    }
    static QList<std::pair<int, int>> ClerkRights()
    {
        return {{5100, 2}, {5101, 2}, {5102, 2}, {5103, 2}};
    }

    // Security items of a user: the area levels 5100 invoices, 5101 payments,
    // 5102 profiles, 5103 ledger (0 view, 1 change, 2 also delete).
    static qint64 Grant(TLoginFixture &F, qint64 User, const QList<std::pair<int, int>> &Items, int AgencyNo = 1)
    {
        for (const auto &[item, value] : Items)
            F.Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                   "values (:U, :I, 0, :V, :A)",
                   {{"U", User}, {"I", item}, {"V", value}, {"A", AgencyNo}});
        return User;
    }

    static void AddAgency(TLoginFixture &F, int AgencyNo)
    {
        F.Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (:N, :NAME, :G)",
               {{"N", AgencyNo},
                {"NAME", QStringLiteral("Agency %1").arg(AgencyNo)},
                {"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
        // Agency 1's card-data key: a PostgreSQL login never makes one.
        if (AgencyNo != 1)
            F.Exec("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                   "select FieldNo, :N, FieldName, FieldStrValue, AppType_LinkNo from Vesko_Settings "
                   "where Agency_LinkNo = 1 and FieldNo in (47, 48)",
                   {{"N", AgencyNo}});
    }

    static QString DBPassword() { return QStringLiteral("Adm1n!pw"); }

    struct TClient
    {
        TDMAppServerClient Connection;
        std::unique_ptr<TDMLocalAppMethods> Methods;
    };

    // A client logged in as User through the alias; raises on a refused login.
    std::unique_ptr<TClient> LogIn(const QString &Alias, const QString &User, const QString &Password)
    {
        auto c = std::make_unique<TClient>();
        c->Connection.Connect(QStringLiteral("127.0.0.1:%1").arg(m_server->Port()));
        c->Methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&c->Connection);
        QString sid, msg;
        const int code = c->Methods->Login(Alias, {}, {}, {}, User, Password, 1, QStringLiteral("ThreeTierTest"), 0, 0,
                                           0, {}, {}, sid, msg, {}, false, {}, {});
        if (code != 0)
            throw Exception(QStringLiteral("Login %1 refused (%2): %3").arg(User).arg(code).arg(msg));
        return c;
    }

    // The test's registry files in Dir; before the server starts.
    static void UseRegistryIn(const QTemporaryDir &Dir)
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, Dir.filePath(QStringLiteral("machine.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, Dir.filePath(QStringLiteral("user.ini")));
    }

    // Pooled connections go before their databases.
    static void ReleasePools()
    {
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
    }

    // Tests that serve classes of their own register them here.
    TVeskoAppServer &Server() { return *m_server; }

private:
    std::unique_ptr<TVeskoAppServer> m_server;
};
