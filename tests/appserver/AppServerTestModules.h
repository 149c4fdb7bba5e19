#pragma once

#include "database/BaseDatabaseDM.h"
#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/sql/SqlTypes.h"

#include <QMutex>
#include <QUuid>

#include <memory>

// Where the test modules find their database: set once by the test.
struct TAppServerTestDatabase
{
    static TSqlConnectParams &Params()
    {
        static TSqlConnectParams params;
        return params;
    }
};

// The application methods of the tests: a login against two fixed users
// that opens a session database module on the test database.
class TdmTestAppMethods
{
public:
    QString GetVersionStr() { return QStringLiteral("4.10.00.002"); }
    qint32 Login(const QString &AliasName, const QString &, const QString &, const QString &, const QString &,
                 const QString &, const QString &AppUsername, const QString &AppPassword, qint32 AppType,
                 const QString &AppName, qint32, qint32, qint32, QString &SessionId, QString &LoginErrorMsg,
                 const QString &, const QString &, const QString &)
    {
        LoginErrorMsg.clear();
        const bool known = (AppUsername == QLatin1String("alice") && AppPassword == QLatin1String("secret"))
                           || (AppUsername == QLatin1String("bob") && AppPassword == QLatin1String("secret2"));
        if (!known) {
            LoginErrorMsg = QStringLiteral("Invalid Username Or Password");
            return 1;
        }
        const TSqlConnectParams &p = TAppServerTestDatabase::Params();
        auto db = std::make_unique<TBaseDatabaseDataModule>();
        if (p.Engine == TSqlEngine::Firebird)
            db->SetDBInfo(0, AliasName, p.Database, QStringLiteral("SYSDBA"), p.Password, QString(), QString());
        else
            db->SetDBInfo(1, AliasName, QStringLiteral("%1/%2:%3").arg(p.Host).arg(p.Port).arg(p.Database), p.User,
                          p.Password, QString(), QString());
        db->SetAgencyNo(1);
        db->SetAppUserName(AppUsername);
        db->SetAppType(AppType);
        db->SetAppName(AppName);
        SessionId = QUuid::createUuid().toString();
        db->SetSessionID(SessionId);
        m_db = std::move(db);
        return 0;
    }
    void Logout(const QString &) { m_db.reset(); }
    void UpdateSession(const QString &, const QString &) {}
    QString WhoAmI() { return m_db ? m_db->AppUserName() : QString(); }

    bool HasDatabaseDM() const { return m_db != nullptr; }
    TBaseDatabaseDataModule &DatabaseDM() const { return *m_db; }

    void Initialize() {}
    void Finalize() {}
    void GrabDatabaseConnection(const QString &) {}
    void ReleaseDatabaseConnection(const QString &) {}
    qint64 GetNewRecNo() { return 0; }
    QString GetExceptionMsg() const { return {}; }
    qint32 GetExceptionSQLCode() const { return 0; }

private:
    std::unique_ptr<TBaseDatabaseDataModule> m_db;
};

// A small table, read and written through the server framework.
class TdmServerAppTestItem : public TdmServerBaseUpdateDataset
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("APT_ITEM");
        Defs.TableAlias = QStringLiteral("I");
        Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("APT_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("NAME"), 40);
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddParamWhere(QStringLiteral("I.ITEMNO"), QStringLiteral("recNo"), 0);
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql + QStringLiteral(" order by I.ITEMNO");
    }
    qint32 Add(qint32 A, qint32 B) { return A + B; }
};
