/*
 * Gives the tests a login module and a small dataset class to call through the server. A test
 * first stores its database pointer through TAppServerTestDatabase; a successful login then opens
 * a session module on that database and keeps it until logout or the next successful login. The
 * dataset class describes one table, builds its select from the framework's helpers, and adds
 * calls that exercise an engine error and progress reports with cancelling.
 */
#pragma once

#include "framework/client/ClientTestModules.h"
#include "platform/sql/TSqlTransaction.h"

#include <QMutex>
#include <QUuid>

#include <memory>

// Where the test modules find their database: set by the test.
struct TAppServerTestDatabase
{
    // Returns a reference to the pointer, so a test sets it by assignment: Current() = &db. It
    // does not own the database, which must outlive the sessions opened on it, and it must be
    // non-null before a login with valid credentials, since Login dereferences it.
    static TTestDatabase *&Current()
    {
        // A static local in an inline member function is one object for the whole program, so
        // every source file that includes this header sees the same pointer.
        static TTestDatabase *db = nullptr;
        return db;
    }
};

// The application methods of the tests: a login against two fixed users
// that opens a session database module on the test database.
class TdmTestAppMethods
{
public:
    QString GetVersionStr() { return QStringLiteral("4.10.00.002"); }
    // The unnamed parameters are ignored but keep their places, since the client passes its
    // arguments by position: five strings stand between the alias and the user name.
    qint32 Login(const QString &AliasName, const QString &, const QString &, const QString &, const QString &,
                 const QString &, const QString &AppUsername, const QString &AppPassword, qint32 AppType,
                 const QString &AppName, qint32, qint32, qint32, QString &SessionId, QString &LoginErrorMsg,
                 const QString &, const QString &, const QString &)
    {
        // Cleared first so that a successful login never hands back an error text the caller had
        // in the variable.
        LoginErrorMsg.clear();
        // Both comparisons are case sensitive, and each password belongs to its own user: alice
        // with "secret2" is refused.
        const bool known = (AppUsername == QLatin1String("alice") && AppPassword == QLatin1String("secret"))
                           || (AppUsername == QLatin1String("bob") && AppPassword == QLatin1String("secret2"));
        // A refusal returns before the session is touched: SessionId keeps its value and a module
        // from an earlier login stays open, so WhoAmI would still name the earlier user.
        if (!known) {
            LoginErrorMsg = QStringLiteral("Invalid Username Or Password");
            return 1;
        }
        // Built in a local variable and filled in completely before it replaces m_db, so an
        // exception on the way leaves the previous session as it was.
        auto db = ClientTestTables::Session(*TAppServerTestDatabase::Current());
        db->SetAppUserName(AppUsername);
        db->SetAppType(AppType);
        db->SetAppName(AppName);
        // Must be read before the move below, which leaves db null.
        SessionId = db->SessionID();
        m_db = std::move(db);
        return 0;
    }
    // The argument is ignored: this object holds at most one session module and drops it. Logging
    // out twice is harmless, because resetting an empty pointer does nothing.
    void Logout(const QString &) { m_db.reset(); }
    void UpdateSession(const QString &, const QString &) {}
    // An empty string means nobody is logged in, which is the answer both before Login and after
    // Logout.
    QString WhoAmI() { return m_db ? m_db->AppUserName() : QString(); }

    bool HasDatabaseDM() const { return m_db != nullptr; }
    // Valid only while HasDatabaseDM returns true. The reference must not be kept across a Logout
    // or a new Login, since either destroys the module it refers to.
    TBaseDatabaseDataModule &DatabaseDM() const { return *m_db; }

    void Initialize() {}
    void Finalize() {}
    void GrabDatabaseConnection(const QString &) {}
    void ReleaseDatabaseConnection(const QString &) {}
    qint64 GetNewRecNo() { return 0; }
    QString GetExceptionMsg() const { return {}; }
    qint32 GetExceptionSQLCode() const { return 0; }

private:
    // The only owner of the session module: Login fills it, Logout empties it, and the destructor
    // closes what is left.
    std::unique_ptr<TBaseDatabaseDataModule> m_db;
};

// A small table, read and written through the server framework.
class TdmServerAppTestItem : public TdmServerBaseUpdateDataset
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        // The base class adds its definitions first; the table's own settings below then have the
        // last word.
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("APT_ITEM");
        // PrepareQuery writes this alias into its conditions and its ordering as "I.", so the two
        // must be changed together.
        Defs.TableAlias = QStringLiteral("I");
        Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("APT_GEN"));
        Defs.AddAgencyLinkNo();
        // The 40 limits names written through the framework. StoreNameDirectly does not pass
        // through this definition, so there a longer name gets as far as the engine.
        Defs.AddString(QStringLiteral("NAME"), 40);
    }
    QString PrepareQuery() override
    {
        InitQuery();
        // Conditions are collected before GenerateSelectSQL runs, because that call turns them
        // into the statement; one added afterwards would not be in the text.
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddParamWhere(QStringLiteral("I.ITEMNO"), QStringLiteral("recNo"), 0);
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        // The ordering is appended as text after the generated select, since "order by" has to
        // follow the where clause. It gives the rows a fixed order that tests can compare against.
        return sql + QStringLiteral(" order by I.ITEMNO");
    }
    qint32 Add(qint32 A, qint32 B) { return A + B; }
    // Writes a name straight through the engine, past the framework's own
    // length check: the engine's refusal is what the caller would hear of.
    void StoreNameDirectly(const QString &Name)
    {
        GrabDatabaseConnection(QStringLiteral("StoreNameDirectly"));
        TBaseDatabaseDataModule &db = DatabaseDM();
        // Started outside the try block, so the handler below deals only with failures of the
        // insert and the commit.
        db.StartDBTransaction(true, QStringLiteral("StoreNameDirectly"));
        try {
            // The name travels as a parameter, so quotes in it need no escaping. The key is the
            // fixed value -7, so a second successful call would repeat the same ITEMNO.
            db.ReadWriteTransaction()->Execute(
                QStringLiteral("insert into APT_ITEM (ITEMNO, AGENCY_LINKNO, NAME) values (-7, 1, :NAME)"),
                {{QStringLiteral("NAME"), Name}});
            db.CommitDBTransaction();
        } catch (...) {
            // The exception may come from the insert or from the commit, so whether a transaction
            // is still open has to be asked before rolling back.
            if (db.InTransaction())
                db.RollbackDBTransaction();
            // The rethrow skips the release at the end of the method, so the connection has to be
            // given back here as well.
            ReleaseDatabaseConnection(QStringLiteral("StoreNameDirectly"));
            throw;
        }
        ReleaseDatabaseConnection(QStringLiteral("StoreNameDirectly"));
    }
    // Reports each step to the client; true when the client cancelled.
    bool ReportProgress(qint32 Steps)
    {
        // Steps are numbered from 1. With Steps = 3 and a cancel at the second report, the client
        // gets 1 and 2, the method returns true and 3 is never sent. Zero or a negative count
        // reports nothing and returns false.
        for (int i = 1; i <= Steps; ++i)
            if (NotifyQueryStatus(QStringLiteral("Fetching"), i))
                return true;
        return false;
    }
};

