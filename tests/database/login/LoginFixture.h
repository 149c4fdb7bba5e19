#pragma once

// A test database with one agency's card key in place and users in every
// state a login can meet, and session modules that log in to it.

#include "database/session/BaseDatabaseDM.h"
#include "database/login/TDatabaseLogin.h"
#include "platform/TClock.h"
#include "support/TestDatabases.h"

#include <memory>

class TTestSession : public TBaseDatabaseDataModule
{
public:
    TTestSession(TClock *Clock, bool EUA) : TBaseDatabaseDataModule(Clock), m_eua(EUA) {}
    bool GetEUAEnabled() override { return m_eua; }

private:
    bool m_eua;
};

class TLoginFixture
{
public:
    // Alias names are unique per fixture, so pooled settings never cross.
    TLoginFixture(TSqlEngine Engine, const QString &Tag, bool EUA = true);
    ~TLoginFixture();

    TSqlEngine Engine() const { return m_engine; }
    TTestDatabase &Db() { return *m_db; }
    TTestClock &Clock() { return m_clock; }
    const RijndaelCipher::TKeyBlock &Key() const { return m_key; }

    std::unique_ptr<TTestSession> Session();
    // The request of an application user of agency 1 through this alias.
    TLoginRequest Request(const QString &AppUsername, const QString &AppPassword) const;

    // A user of agency 1 with the password (none when empty) changed
    // DaysAgo days before the clock's now; item 5000 = KDVEnabled.
    qint64 AddUser(const QString &Login, const QString &Password, int DaysAgo = 0, int KDVEnabled = 1,
                   int Authorization = 1, const QString &Email = QString(), int Agency = 1);
    // The card key of an agency, made at its first session when needed.
    RijndaelCipher::TKeyBlock KeyOf(int Agency);
    void Exec(const QString &Sql, const QVariantMap &Params = {});
    QVariant Value(const QString &Sql, const QVariantMap &Params = {});
    void SetSetting(int No, const QString &Value);
    // Drops every cached user row, after a test changed rows behind the cache.
    static void DropUserCache();

private:
    // The fixture's own statements share one PostgreSQL connection: a
    // connection a statement was a new server process each time, and most of
    // a login test's time.
    template <typename F>
    auto OnConnection(F &&Work);

    TSqlEngine m_engine;
    QString m_alias;
    std::unique_ptr<TTestDatabase> m_db;
    TTestClock m_clock;
    bool m_eua;
    RijndaelCipher::TKeyBlock m_key{};
    // Closed before the database is dropped.
    std::unique_ptr<TSqlConnection> m_connection;
};
