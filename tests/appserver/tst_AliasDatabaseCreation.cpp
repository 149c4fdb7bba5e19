/*
 * Runs AliasDatabaseCreation::Create against the PostgreSQL server named by VESKO_TEST_PG and then
 * looks in the catalogs at what it made. A test sets up the administrator role its case calls for,
 * writes an alias into a temporary registry file, calls Create, and compares owners, roles, tables
 * and messages. The set-up and most of the checks go through the connection from VESKO_TEST_PG,
 * while Create works with the logins the alias holds. Role and database names are noted as they
 * are handed out, and cleanupTestCase drops them at the end.
 */
#include "appserver/core/AliasDatabaseCreation.h"
#include "platform/RegistryStore.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// "veskoappserver --create-database" on PostgreSQL with a least-privileged
// administrator: what is missing is made by the alias's administrator and
// the rest as the program's role; what cannot be made is said in the
// program's words, with nothing left behind.
class tst_AliasDatabaseCreation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled by initTestCase from VESKO_TEST_PG. An empty Database in it tells cleanupTestCase
    // that nothing was set up.
    TSqlConnectParams m_pg;
    // Holds the process id, so that two runs on one server do not meet: for process 4711, "prog"
    // becomes "prog_adc4711".
    QString m_suffix;
    // May hold roles that were never made, which is why they are dropped with "if exists".
    QStringList m_roles;
    QStringList m_databases;

    // Stems have to be in lower case: PostgreSQL folds the unquoted name in "create role" to lower
    // case, while the catalog queries compare it as text.
    QString Name(const QString &Stem) const { return Stem + m_suffix; }

    // Each call opens its own connection, so it sees what others have committed. Roles and
    // databases are listed server-wide and can be read from "postgres"; pg_tables and the
    // program's own tables need the Database argument.
    QVariant Value(const QString &Sql, const QString &Database = QStringLiteral("postgres"))
    {
        TSqlConnectParams p = m_pg;
        p.Database = Database;
        auto c = TSqlConnection::Open(p);
        auto t = c->StartTransaction();
        const QVariant v = t->SelectValue(Sql);
        t->Commit();
        return v;
    }

    // Runs Sql inside a transaction. PostgreSQL refuses "create database" there, so the tests make
    // databases through TSqlConnection::CreateDatabase instead.
    void Run(const QString &Sql)
    {
        auto c = TSqlConnection::Open(m_pg);
        auto t = c->StartTransaction();
        t->ExecuteDirect(Sql);
        t->Commit();
    }

    // An administrator role as the IT person makes it.
    QString Admin(const QString &Stem, const QString &Rights)
    {
        // The role gets no password, so its logins need a server whose authentication asks for
        // none.
        const QString role = Name(Stem);
        Run(QStringLiteral("create role %1 login %2").arg(role, Rights));
        m_roles << role;
        return role;
    }

    void WriteAlias(const QString &Alias, const QString &Role, const QString &Database, const QString &AdminRole)
    {
        auto m = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        m->beginGroup(QStringLiteral("Software/vesko/appserver/aliases/") + Alias);
        // As in QSettings, an empty key removes the whole open group, so no AdminUsername of an
        // earlier alias of the same name stays behind.
        m->remove(QString());
        m->setValue(QStringLiteral("DBType"), QStringLiteral("POSTGRESQL"));
        // Gives host/port:database, such as "localhost/5432:agency_adc4711".
        m->setValue(QStringLiteral("DBPath"), QStringLiteral("%1/%2:%3").arg(m_pg.Host).arg(m_pg.Port).arg(Database));
        m->setValue(QStringLiteral("Username"), Role);
        m->setValue(QStringLiteral("Password"), QStringLiteral("Pr0gram-pw"));
        // An empty AdminRole leaves both values out, which is the "no administrator named" case of
        // refusals.
        if (!AdminRole.isEmpty()) {
            m->setValue(QStringLiteral("AdminUsername"), AdminRole);
            m->setValue(QStringLiteral("AdminPassword"), QStringLiteral("Adm1n-pw"));
        }
        m->endGroup();
        // Noted before Create runs, so that whatever a failing test leaves is still dropped.
        m_roles << Role;
        m_databases << Database;
    }

    bool RoleExists(const QString &Role)
    {
        return Value(QStringLiteral("select count(*) from pg_roles where rolname = '%1'").arg(Role)).toInt() > 0;
    }
    bool DatabaseExists(const QString &Database)
    {
        return Value(QStringLiteral("select count(*) from pg_database where datname = '%1'").arg(Database)).toInt() > 0;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase makes Qt skip all tests of the class.
        if (qEnvironmentVariableIsEmpty("VESKO_TEST_PG"))
            QSKIP("needs a PostgreSQL server (VESKO_TEST_PG)");
        m_pg = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
        m_suffix = QStringLiteral("_adc%1").arg(QCoreApplication::applicationPid());
        // Both roots point into the temporary directory, so WriteAlias does not touch the aliases
        // of the computer the tests run on.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath(QStringLiteral("machine.ini")));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
    }

    void cleanupTestCase()
    {
        if (m_pg.Database.isEmpty())
            return;
        // Databases go first: PostgreSQL refuses to drop a role that still owns a database or
        // anything inside one.
        for (const QString &db : std::as_const(m_databases)) {
            TSqlConnectParams p = m_pg;
            p.Database = db;
            TSqlConnection::DropDatabase(p);
        }
        for (const QString &role : std::as_const(m_roles))
            Run(QStringLiteral("drop role if exists %1").arg(role));
    }

    // Only the administrator is made by hand; the program's role, its
    // database and the schema are the program's. A second run changes nothing.
    void leastPrivilegedAdministrator()
    {
        // These two rights and no superuser: the least with which Create can make both the role
        // and the database.
        const QString admin = Admin(QStringLiteral("admin"), QStringLiteral("createrole createdb"));
        const QString role = Name(QStringLiteral("prog"));
        const QString db = Name(QStringLiteral("agency"));
        WriteAlias(QStringLiteral("AGENCY"), role, db, admin);
        QStringList steps;
        // Counts the calls of the first callback; the comma expression there raises the count and
        // then returns the text.
        int asked = 0;
        AliasDatabaseCreation::Create(
            QStringLiteral("AGENCY"), [&] { return ++asked, QStringLiteral("Adm#First1"); },
            [&](const QString &Step) { steps << Step; });
        QCOMPARE(asked, 1);
        QVERIFY2(steps.contains(QStringLiteral("Creating the role %1...").arg(role)), qPrintable(steps.join('\n')));
        QVERIFY(steps.contains(QStringLiteral("Creating the database %1...").arg(db)));
        // datdba holds the owner's number and pg_get_userbyid turns it into a name. The owner must
        // be the program's role, although the administrator made the database.
        QCOMPARE(Value(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname = '%1'").arg(db)).toString(),
                 role);
        // The tables belong to whoever ran the schema, so this shows that the schema was made as
        // the program's role.
        QCOMPARE(Value(QStringLiteral("select tableowner from pg_tables where tablename = 'agency'"), db).toString(), role);
        QCOMPARE(Value(QStringLiteral("select count(*) from userprofile where loginname = 'ADMIN'"), db).toInt(), 1);
        // The "or" is false only when the role holds none of the three rights, so one query checks
        // them all.
        QCOMPARE(Value(QStringLiteral("select rolsuper or rolcreatedb or rolcreaterole from pg_roles where rolname = '%1'")
                           .arg(role)).toBool(),
                 false);
        // The administrator reads the key-encryption key at every login.
        TSqlConnectParams asAdmin = m_pg;
        asAdmin.User = admin;
        asAdmin.Database = db;
        {
            auto c = TSqlConnection::Open(asAdmin);
            auto t = c->StartTransaction();
            QVERIFY(!t->SelectValue(QStringLiteral("select kekval from global_kek where isactive = 'Y'")).toString().isEmpty());
            t->Commit();
        }

        // Emptied so that the check after the second run sees that run's steps alone.
        steps.clear();
        try {
            AliasDatabaseCreation::Create(QStringLiteral("AGENCY"), [&] { return ++asked, QStringLiteral("Adm#Again1"); },
                                          [&](const QString &Step) { steps << Step; });
            QFAIL("a second run went through");
        } catch (const AliasDatabaseCreation::EAliasDatabaseException &e) {
            QCOMPARE(e.Message(), QStringLiteral("The database of alias AGENCY already has an agency; nothing was changed."));
        }
        // Still 1: the second run is refused before it asks for anything.
        QCOMPARE(asked, 1);
        QVERIFY2(steps.isEmpty(), qPrintable(steps.join('\n')));
        QCOMPARE(Value(QStringLiteral("select count(*) from agency"), db).toInt(), 1);
    }

    // The role and its database made by hand, as the README shows: an
    // administrator with no rights to create anything does the rest, and
    // may read the key-encryption key.
    void madeByHand()
    {
        // With empty rights the statement is a plain "create role ... login", a role that may
        // create neither roles nor databases.
        const QString admin = Admin(QStringLiteral("plain"), QString());
        const QString role = Name(QStringLiteral("hand"));
        const QString db = Name(QStringLiteral("handdb"));
        WriteAlias(QStringLiteral("HAND"), role, db, admin);
        // The password has to be the one WriteAlias stores, since Create logs in as this role with
        // the alias's values.
        Run(QStringLiteral("create role %1 login password 'Pr0gram-pw'").arg(role));
        {
            TSqlConnectParams p = m_pg;
            p.Database = db;
            TSqlConnection::CreateDatabase(p);
        }
        {
            TSqlConnectParams p = m_pg;
            p.Database = db;
            auto c = TSqlConnection::Open(p);
            auto t = c->StartTransaction();
            // The database was made by the user of VESKO_TEST_PG and is handed over here. Without
            // this step the test would meet the refusal that the row "database not the role's"
            // expects.
            t->ExecuteDirect(QStringLiteral("alter database %1 owner to %2").arg(db, role));
            t->Commit();
        }
        QStringList steps;
        AliasDatabaseCreation::Create(QStringLiteral("HAND"), [] { return QStringLiteral("Adm#Hand1"); },
                                      [&](const QString &Step) { steps << Step; });
        // filter finds the words anywhere in a step, so no role at all may be reported as created;
        // the database is looked for by its exact step.
        QVERIFY2(steps.filter(QStringLiteral("Creating the role")).isEmpty() &&
                     !steps.contains(QStringLiteral("Creating the database %1...").arg(db)),
                 qPrintable(steps.join('\n')));
        QCOMPARE(Value(QStringLiteral("select tableowner from pg_tables where tablename = 'agency'"), db).toString(), role);
        TSqlConnectParams asAdmin = m_pg;
        asAdmin.User = admin;
        asAdmin.Database = db;
        auto c = TSqlConnection::Open(asAdmin);
        auto t = c->StartTransaction();
        QVERIFY(!t->SelectValue(QStringLiteral("select kekval from global_kek where isactive = 'Y'")).toString().isEmpty());
        t->Commit();
    }

    // Besides the empty value, adminRights may be "-", meaning that the alias names no
    // administrator. In said, %1 stands for the role, %2 for the database, %3 for the
    // administrator and %4 for the alias.
    void refusals_data()
    {
        QTest::addColumn<QString>("adminRights"); // empty: no such administrator role
        QTest::addColumn<bool>("roleMade");       // the program's role made by hand first
        QTest::addColumn<bool>("databaseMade");   // its database made by hand first, owned by the server's superuser
        QTest::addColumn<QString>("said");
        QTest::newRow("administrator cannot log in")
            << QString() << false << false << "The administrator %3 of alias %4 could not log in to PostgreSQL on";
        QTest::newRow("no right to create roles")
            << "createdb" << false << false
            << "The role %1 that alias %4 logs in as does not exist, and the alias's administrator %3 may not create "
               "roles. Create it";
        // This administrator could make the role, yet refusals expects no role afterwards, so a
        // missing right further on must not leave a half-made pair.
        QTest::newRow("no right to create databases")
            << "createrole" << false << false
            << "The database %2 of alias %4 does not exist, and the alias's administrator %3 may not create databases.";
        QTest::newRow("database not the role's")
            << "createrole createdb" << true << true
            << "The role %1 of alias %4 may not create tables in database %2. Make the role the database's owner";
        QTest::newRow("no administrator named") << "-" << false << false << "Alias %4 has no AdminUsername";
    }

    void refusals()
    {
        QFETCH(QString, adminRights);
        QFETCH(bool, roleMade);
        QFETCH(bool, databaseMade);
        QFETCH(QString, said);
        // Gives each row its own names: a hash of 1234567 leaves 34567, so the alias is "R34567"
        // and the role "prog34567" plus the suffix.
        const QString tag = QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())) % 100000);
        const QString alias = QStringLiteral("R") + tag;
        const QString role = Name(QStringLiteral("prog") + tag);
        const QString db = Name(QStringLiteral("db") + tag);
        QString admin = Name(QStringLiteral("admin") + tag);
        // Three cases: "-" names no administrator, an empty value names one that is never made,
        // and anything else makes the role with those rights.
        if (adminRights == QLatin1String("-"))
            admin.clear();
        else if (!adminRights.isEmpty())
            Admin(QStringLiteral("admin") + tag, adminRights);
        WriteAlias(alias, role, db, admin);
        if (roleMade)
            Run(QStringLiteral("create role %1 login password 'Pr0gram-pw'").arg(role));
        if (databaseMade) {
            // The owner is left as it is, unlike in madeByHand, so the program's role may not
            // create tables here.
            TSqlConnectParams p = m_pg;
            p.Database = db;
            TSqlConnection::CreateDatabase(p);
        }
        bool asked = false;
        try {
            AliasDatabaseCreation::Create(alias, [&] { return asked = true, QStringLiteral("Adm#Refused1"); });
            QFAIL("went through");
        } catch (const AliasDatabaseCreation::EAliasDatabaseException &e) {
            // Replaced by name because QString::arg fills the lowest marker present: in a text
            // with only %3 and %4, the first arg would put the role where the administrator
            // belongs.
            const QString expected = QString(said)
                                         .replace(QLatin1String("%1"), role)
                                         .replace(QLatin1String("%2"), db)
                                         .replace(QLatin1String("%3"), admin)
                                         .replace(QLatin1String("%4"), alias);
            // The rows give the beginning of a message; what follows, such as the server's
            // address, is left open.
            QVERIFY2(e.Message().startsWith(expected), qPrintable(e.Message() + "\n---\n" + expected));
        }
        // Refused before anything was made, or before the schema.
        QCOMPARE(RoleExists(role), roleMade);
        QCOMPARE(DatabaseExists(db), databaseMade);
        // The tables can be counted only where there is a database to connect to. None may be
        // there, so the refusal came before the schema.
        if (databaseMade)
            QCOMPARE(Value(QStringLiteral("select count(*) from pg_tables where schemaname = 'public'"), db).toInt(), 0);
        Q_UNUSED(asked);
    }
};

// The guiless main gives a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_AliasDatabaseCreation)
#include "tst_AliasDatabaseCreation.moc"
