#include "ServerTestModules.h"
#include "foundation/log/DebugLog.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include <QtTest>


using namespace ServerTestTables;

// Card numbers never reach the change log or the debug log in full: the
// session module masks every change-log text it writes (texts from
// clients, system events, ad-hoc query texts, old and new values), and
// dates, amounts and record numbers in the same texts stay as they are.
class tst_ChangeLogMasking : public QObject
{
    Q_OBJECT
    TServerTestDatabases Db;
    // Description, old and new value of the newest row of the action.
    QStringList Row(TSqlEngine e, const QString &Action)
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        const QList<QVariantList> rows = t->SelectRows(
            QStringLiteral("select DESCRIPTION, OLDVALUE, NEWVALUE from ChangeLog where LOGACTION = :A order by CHANGELOGNO desc"),
            {{QStringLiteral("A"), Action}});
        if (rows.isEmpty())
            return {};
        return {rows[0].value(0).toString(), rows[0].value(1).toString(), rows[0].value(2).toString()};
    }
    static std::unique_ptr<TBaseDatabaseDataModule> LoggedInSession(TTestDatabase &Db)
    {
        auto s = Session(Db);
        s->SetLoggedIn(true);
        s->SetUserAuthorization(2);
        return s;
    }
    // No recent debug-log line holds one of the numbers in full.
    static QString UnmaskedInDebugLog(const QStringList &Numbers)
    {
        const QString log = DebugLog().LogList();
        for (const QString &n : Numbers)
            if (log.contains(n))
                return n;
        return QString();
    }

private slots:
    void initTestCase() { Db.Create(QStringLiteral("srvchglog")); }
    void cleanupTestCase() { Db.Clear(); }

    void rowTexts_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " dots") << e << "Paid with 4111.1111.1111.1111" << "Paid with 41-XXXX-1111";
            QTest::newRow(n + " slashes and expiry") << e << "card 4111/1111/1111/1111 exp 12/25"
                                                      << "card 41-XXXX-1111 exp 12/25";
            QTest::newRow(n + " blanks, 15 digits") << e << "Amex 3782 822463 10005" << "Amex 37-XXXX-0005";
            QTest::newRow(n + " dashes, 19 digits") << e << "6011-0009-9013-9424-009" << "60-XXXX-4009";
            QTest::newRow(n + " 13 digits") << e << "4222222222222" << "42-XXXX-2222";
            QTest::newRow(n + " date, amount, record") << e << "Invoice 2026/12/13 total 1234.56 RecNo 21474836481"
                                                        << "Invoice 2026/12/13 total 1234.56 RecNo 21474836481";
        }
    }
    void rowTexts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, text);
        QFETCH(QString, stored);
        auto session = LoggedInSession(Db(engine));
        // A row the server writes itself, old and new value included.
        session->LogMsg(QStringLiteral("SFW_CARD"), QStringLiteral("Edit"), 7, text, QStringLiteral("CCNO"), text, text,
                        QString());
        QCOMPARE(Row(engine, QStringLiteral("Edit")), QStringList({stored, stored, stored}));
        // A system event.
        session->LogSystemEvent(QStringLiteral("Event"), text, -1, QString());
        QCOMPARE(Row(engine, QStringLiteral("Event")).value(0), stored);
        // A row a client sends.
        TVeskoAppServerMethods methods(session.get());
        methods.LogMsg(QStringLiteral("SFW_CARD"), QStringLiteral("Client"), 7, text, QStringLiteral("CCNO"), text);
        QCOMPARE(Row(engine, QStringLiteral("Client")).mid(0, 2), QStringList({stored, stored}));
    }

    void adHocQueryText()
    {
        TTestDatabase &db = Db(TSqlEngine::Firebird);
        auto session = LoggedInSession(db);
        TVeskoAppServerMethods m(session.get());
        m.SetDatabaseAdministrator(true);
        m.AdHocQueryJSON(QStringLiteral("select CODE from SFW_ITEM where NAME = '4111 1111 1111 1111'"), QString());
        QCOMPARE(Row(TSqlEngine::Firebird, QStringLiteral("AdHocQuery")).value(0),
                 QStringLiteral("select CODE from SFW_ITEM where NAME = '41-XXXX-1111'"));
        // A number across the column's end is masked before the text is cut.
        const QString head = QStringLiteral("select CODE from SFW_ITEM where CODE <> '%1' and NAME = '")
                                 .arg(QString(190, QLatin1Char('z')));
        m.AdHocQueryJSON(head + QStringLiteral("5500.0000.0000.0004' and GRP = 1"), QString());
        const QString stored = Row(TSqlEngine::Firebird, QStringLiteral("AdHocQuery")).value(0);
        QCOMPARE(stored, (head + QStringLiteral("55-XXXX-0004' and GRP = 1")).left(255));
        QCOMPARE(UnmaskedInDebugLog({QStringLiteral("4111 1111 1111 1111"), QStringLiteral("5500.0000.0000.0004")}),
                 QString());
    }
};

QTEST_GUILESS_MAIN(tst_ChangeLogMasking)
#include "tst_ChangeLogMasking.moc"
