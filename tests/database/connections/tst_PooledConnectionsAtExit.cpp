// A program whose first database attachment is made through the connection
// pools must end cleanly: the pooled connections are closed while the
// embedded engine still runs, not after its own tear-down at exit.
#include "database/session/BaseDatabaseDM.h"
#include "platform/sql/TSqlResult.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestDatabases.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace {

const char *const kChildOption = "--pooled-session";

// The child: one session takes a pooled connection, reads through it, gives
// it back and the program ends. Nothing attaches before the pool does.
int PooledSession(const QStringList &Args)
{
    try {
        TBaseDatabaseDataModule session;
        session.SetDBInfo(Args.value(0).toInt(), QStringLiteral("EXITALIAS"), Args.value(1), Args.value(2),
                          Args.value(3), QString(), QString());
        session.SetAgencyNo(1);
        session.SetAppUserName(QStringLiteral("tester"));
        session.GrabDatabaseConnection(QStringLiteral("AtExit"));
        // As sessions do: the module keeps its prepared query and its read
        // transaction open on the pooled connection.
        TSqlResult &r = session.DatabaseConnection()->RunQuery(QStringLiteral("select count(*) from SchemaStep"),
                                                               false, false);
        if (!r.Next() || r.Value(0).toInt() < 1)
            return 2;
        session.ReleaseDatabaseConnection();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

class tst_PooledConnectionsAtExit : public QObject
{
    Q_OBJECT

private slots:
    void programEndsCleanly_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    void programEndsCleanly()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateWithSchema(engine, QStringLiteral("atexit"));
        // Several runs: a heap damaged at exit does not always show at once.
        for (int run = 0; run < 3; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The program runs in a UTF-8 locale; the tests' pinned "C" locale
            // kept the engine's tear-down at exit from tripping over the pools.
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kChildOption), QString::number(db->DBType()), db->DatabasePath(),
                         db->DBUsername(), db->Params().Password});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            const QByteArray ending = (child.exitStatus() == QProcess::NormalExit ? "exit code " : "crashed, signal ")
                                      + QByteArray::number(child.exitCode()) + ": " + output;
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, ending.constData());
            // glibc reports a damaged heap on the terminal, whatever the exit code.
            QVERIFY2(!output.contains("corrupted") && !output.contains("free()"), output.constData());
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], kChildOption) == 0)
        return PooledSession(app.arguments().mid(2));
    tst_PooledConnectionsAtExit t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_PooledConnectionsAtExit.moc"
