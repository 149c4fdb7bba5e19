/*
 * Saves one row with a date-time through a server module and reads the table back, checking that
 * date and time of day come out as the client's dataset held them. TdmServerSfwEvent describes the
 * table, a client dataset built from it takes the typed value, and its delta goes as JSON to
 * ApplyUpdatesJSON; Value then reads the result with plain SQL. The databases are shared by the
 * tests of the class, so a test empties the table before it saves.
 */
#include "ServerTestModules.h"
#include "platform/dataset/ClientDataSet.h"
#include "support/ZoneForTest.h"
#include <QtTest>

// Moments saved from a client: a small table with one date-time column.
class TdmServerSfwEvent : public TdmServerBaseUpdateDataset
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SFW_EVENT");
        Defs.TableAlias = QStringLiteral("E");
        Defs.AddGeneratorField(QStringLiteral("EVENTNO"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("NAME"), 40);
        Defs.Add(QStringLiteral("HAPPENED"), ftDateTime);
    }
};

// A date-time saved through a server module is written with the wall clock
// the client's dataset holds, on a new row and on a changed one.
class tst_ServerDateTimeSave : public QObject
{
    Q_OBJECT
    ServerTestTables::TServerTestDatabases m_dbs;

    // Opens a connection and a read-only transaction of its own for each call, apart from the
    // module's session, so it sees what was committed. The transaction is declared last and so
    // ends before its connection.
    QVariant Value(TSqlEngine e, const QString &Sql)
    {
        auto c = m_dbs(e).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(Sql);
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("srvdatetime"));
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.Exec(e, QStringLiteral("create table SFW_EVENT (EVENTNO bigint not null primary key, AGENCY_LINKNO "
                                         "integer not null, NAME varchar(40), HAPPENED timestamp)"));
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void storedAsTyped_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("existing"); // a change of a stored row rather than a new row
        QTest::addColumn<QDateTime>("typed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            for (bool existing : {false, true}) {
                const QByteArray k = n + (existing ? "changed " : "new ");
                QTest::newRow(k + "midnight") << e << existing << QDateTime(QDate(2026, 6, 1), QTime(0, 0));
                QTest::newRow(k + "seconds") << e << existing << QDateTime(QDate(2026, 7, 1), QTime(9, 5, 7));
                QTest::newRow(k + "milliseconds")
                    << e << existing << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 250));
                // On 8 March 2026 clocks in most of the US go from 02:00 to 03:00, so 02:30 does
                // not exist there as local time; in UTC it does.
                QTest::newRow(k + "given in UTC") << e << existing << QDateTime(QDate(2026, 3, 8), QTime(2, 30), Qt::UTC);
            }
        }
    }
    void storedAsTyped()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, existing);
        QFETCH(QDateTime, typed);
        m_dbs.Exec(engine, QStringLiteral("delete from SFW_EVENT"));
        const QDateTime before(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);
        if (existing)
            m_dbs.Exec(engine, QStringLiteral("insert into SFW_EVENT values (5, 1, 'Old', '2020-01-01 12:00:00')"));
        TdmServerSfwEvent m;
        auto session = ServerTestTables::Bind(m_dbs(engine), m);
        auto ds = ServerTestTables::ClientDataset(m);
        ds->Append();
        ds->FieldByName("EVENTNO")->SetAsLargeInt(existing ? 5 : -1);
        ds->FieldByName("NAME")->SetAsString("Old");
        if (existing) {
            // The row as the client read it.
            ds->FieldByName("AGENCY_LINKNO")->SetAsInteger(1);
            ds->FieldByName("HAPPENED")->SetAsDateTime(before);
            ds->Post();
            // Takes the appended row as the baseline. Without it the row would still count as an
            // insert in the change log, and the save would not be the change of stored row 5 that
            // this case is about.
            ds->MergeChangeLog();
            ds->Edit();
        }
        ds->FieldByName("HAPPENED")->SetAsDateTime(typed);
        ds->Post();
        // The expected value is read from the dataset, not taken from typed, so a value given in
        // UTC is judged by the wall clock the field shows for it.
        const QDateTime held = ds->FieldByName("HAPPENED")->AsDateTime();
        m.ApplyUpdatesJSON(ServerTestTables::DeltaJSON(*ds));

        QCOMPARE(Value(engine, QStringLiteral("select count(*) from SFW_EVENT")).toInt(), 1);
        const QDateTime stored = Value(engine, QStringLiteral("select HAPPENED from SFW_EVENT")).toDateTime();
        // Comparing two QDateTime values compares instants and brings in their time zones; date
        // and time apart compare just the wall clock.
        QCOMPARE(stored.date(), held.date());
        QCOMPARE(stored.time(), held.time());
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    // Where the zone is not UTC, a typed local date and time is written as
    // typed, and the client's field still holds what was typed: a date at
    // midnight east of Greenwich must not become the day before.
    void localWallClockKept_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("typed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            // Midnight in Paris on 17 December is 23:00 on the 16th in UTC, so a conversion on the
            // way would change the date.
            QTest::newRow(n + "midnight, east") << e << QByteArray("Europe/Paris")
                                                 << QDateTime(QDate(2026, 12, 17), QTime(0, 0));
            QTest::newRow(n + "summer evening, east")
                << e << QByteArray("Asia/Tokyo") << QDateTime(QDate(2025, 7, 14), QTime(21, 30, 15));
            // 22:45 in Toronto on 20 November is 03:45 on the 21st in UTC: here a conversion would
            // move the date forward.
            QTest::newRow(n + "late evening, west")
                << e << QByteArray("America/Toronto") << QDateTime(QDate(2025, 11, 20), QTime(22, 45));
        }
    }
    void localWallClockKept()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, typed);
        TZoneForTest inZone(zone.constData());
        // typed was made before the zone was switched. Building the value again from its date and
        // time gives the same wall clock in the zone under test, so inZone has to come first.
        const QDateTime local(typed.date(), typed.time());
        m_dbs.Exec(engine, QStringLiteral("delete from SFW_EVENT"));
        TdmServerSfwEvent m;
        auto session = ServerTestTables::Bind(m_dbs(engine), m);
        auto ds = ServerTestTables::ClientDataset(m);
        ds->Append();
        ds->FieldByName("EVENTNO")->SetAsLargeInt(-1);
        ds->FieldByName("NAME")->SetAsString("Typed");
        ds->FieldByName("HAPPENED")->SetAsDateTime(local);
        ds->Post();
        QCOMPARE(ds->FieldByName("HAPPENED")->AsDateTime(), local);
        QCOMPARE(ds->FieldByName("HAPPENED")->AsDateTime().date(), typed.date());
        m.ApplyUpdatesJSON(ServerTestTables::DeltaJSON(*ds));

        const QDateTime stored = Value(engine, QStringLiteral("select HAPPENED from SFW_EVENT")).toDateTime();
        QCOMPARE(stored.date(), typed.date());
        QCOMPARE(stored.time(), typed.time());
        // A filter on the typed day finds the row.
        ds->SetFilter(QStringLiteral("HAPPENED >= '%1'").arg(typed.date().toString(Qt::ISODate)));
        // The filter bound is the start of the typed day. For 2026-12-17 00:00 the row lies
        // exactly on it, and a value moved back by an hour would drop out.
        ds->SetFiltered(true);
        QCOMPARE(ds->RecordCount(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ServerDateTimeSave)
#include "tst_ServerDateTimeSave.moc"
