// The test machine's private PostgreSQL is reachable when VESKO_TEST_PG names it.
#include <QtTest>
#include <libpq-fe.h>

class TestTestDatabases : public QObject
{
    Q_OBJECT
private slots:
    void postgresReachable()
    {
        const QByteArray conninfo = qgetenv("VESKO_TEST_PG");
        if (conninfo.isEmpty())
            QSKIP("VESKO_TEST_PG is not set");
        PGconn *conn = PQconnectdb(conninfo.constData());
        const bool ok = PQstatus(conn) == CONNECTION_OK;
        // Copied because libpq owns this text and PQfinish frees it, while the QVERIFY2 below
        // still needs it.
        const QByteArray err = PQerrorMessage(conn);
        if (ok) {
            PGresult *res = PQexec(conn, "select current_setting('server_version_num')::int");
            QCOMPARE(PQresultStatus(res), PGRES_TUPLES_OK);
            // The number is major * 10000 + minor: 15.0 gives 150000 and passes, 14.9 gives 140009
            // and fails.
            QVERIFY(QByteArray(PQgetvalue(res, 0, 0)).toInt() >= 150000);
            PQclear(res);
        }
        // A failed PQconnectdb still allocates a connection object, so this runs for both
        // outcomes.
        PQfinish(conn);
        QVERIFY2(ok, err.constData());
    }
};

QTEST_GUILESS_MAIN(TestTestDatabases)
#include "tst_TestDatabases.moc"
