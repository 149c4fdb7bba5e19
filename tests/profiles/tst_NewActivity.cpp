/*
 * Checks what TDMLocalNewActivity puts into a fresh activity: a start on the next quarter hour, an
 * alarm offset that follows a stored setting, and the values a copy takes over or leaves alone.
 * One database per engine is built in initTestCase and shared by the tests, with a single
 * activity, number 500, as the source for copying. A database test opens its own session and
 * creates the client module on that session's connection. Rows in Vesko_Settings outlast a test,
 * so a test that depends on the alarm setting writes it before calling NewActivity.
 */
#include "framework/server/ServerModuleFactory.h"
#include "support/SqlEngineMetaType.h"
#include "profiles/client/TDMLocalNewActivity.h"
#include "support/StandInUpdateModule.h"

#include <QtTest>

// The activity server module's stand-in over the test table SI_ACT.
class TdmStandInNewActivity : public TStandInUpdateModule
{
public:
    // Has to stay the same string that initTestCase passes to Register.
    QString ClassName() const override { return QStringLiteral("TdmServerNewActivity"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SI_ACT");
        // New numbers come from the sequence SI_ACT_GEN, which initTestCase creates together with
        // the table.
        Defs.AddGeneratorField(QStringLiteral("activityNo"), QStringLiteral("SI_ACT_GEN"));
        Defs.AddAgencyLinkNo();
        for (const char *name : {"actType_LinkNo", "priority", "duration", "alarmMinOffset", "status"})
            Defs.Add(QString::fromLatin1(name), ftInteger);
        for (const char *name : {"createDate", "actDateTime", "alarmDateTime"})
            Defs.Add(QString::fromLatin1(name), ftDateTime);
        // Names and sizes mirror the create table statement in initTestCase, for example remarks
        // with 1000 and varchar(1000). A column changed in one place has to be changed in the
        // other too.
        const std::pair<const char *, int> texts[] = {{"createUser", 20}, {"isToDo", 1},       {"userName", 20},
                                                      {"subject", 50},    {"private", 1},      {"subCategory", 25},
                                                      {"remarks", 1000},  {"mailerID", 30},    {"linkDetails", 200}};
        for (const auto &[name, size] : texts)
            Defs.AddString(QString::fromLatin1(name), size);
    }
};

class tst_NewActivity : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // The map key is the engine's integer value. at() throws for an engine without a database,
    // where operator[] would quietly add a null pointer.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    void SetAlarmDefault(TSqlEngine e, const QString &Value)
    {
        // Deleting first leaves at most one row for field 1054, whatever an earlier test stored.
        // With an empty Value nothing is inserted afterwards, so the setting is then absent
        // altogether.
        QStringList sql{QStringLiteral("delete from Vesko_Settings where FieldNo=1054")};
        if (!Value.isEmpty())
            sql << QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                  "AppType_LinkNo) values (1054, 1, 'ALARMDEFAULTENABLED', '%1', 1)")
                       .arg(Value);
        ExecStandIn(Db(e), sql);
    }

private slots:
    void initTestCase()
    {
        // Replaces the real module when the program has it: the test's tables are the stand-in's.
        ServerModuleFactory::Register<TdmStandInNewActivity>(QStringLiteral("TdmServerNewActivity"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("newact"));
            // Activity 500 differs from the defaults of a new one: duration 60 against 15, isToDo
            // Y against N. Its actDateTime and alarm columns stay null, so a copy that took them
            // over would be noticed.
            ExecStandIn(*m_dbs[int(e)],
                        {QStringLiteral("create sequence SI_ACT_GEN"),
                         QStringLiteral("create table SI_ACT (activityNo bigint not null primary key, Agency_LinkNo bigint "
                                        "not null, actType_LinkNo integer, priority integer, duration integer, "
                                        "alarmMinOffset integer, status integer, createDate timestamp, actDateTime "
                                        "timestamp, alarmDateTime timestamp, createUser varchar(20), isToDo varchar(1), "
                                        "userName varchar(20), subject varchar(50), private varchar(1), subCategory "
                                        "varchar(25), remarks varchar(1000), mailerID varchar(30), linkDetails "
                                        "varchar(200))"),
                         QStringLiteral("insert into SI_ACT (activityNo, Agency_LinkNo, actType_LinkNo, priority, duration, "
                                        "status, isToDo, userName, subject, private, remarks) values (500, 1, 4, 2, 60, "
                                        "1, 'Y', 'ANNA', 'Call client', 'N', 'About the cruise')")});
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

    void nextQuarterHour_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QDateTime>("start");
        // Has to be the same date that nextQuarterHour combines with the time, because the rows
        // carry only a QTime as input.
        const QDate day(2026, 1, 20);
        auto at = [&](int h, int m) { return QDateTime(day, QTime(h, m), Qt::UTC); };
        QTest::newRow("on the hour moves on") << QTime(9, 0) << at(9, 15);
        // Seconds must not push the result one quarter too far: 9:14:59 still gives 9:15, while
        // 9:15:00 gives 9:30.
        QTest::newRow("a second before the quarter") << QTime(9, 14, 59) << at(9, 15);
        QTest::newRow("on the quarter moves on") << QTime(9, 15) << at(9, 30);
        QTest::newRow("before three quarters") << QTime(9, 44) << at(9, 45);
        QTest::newRow("last quarter to the next hour") << QTime(9, 45) << at(10, 0);
        // The expected value is a full QDateTime because the date has to roll over as well: 23:50
        // on the 20th gives 0:00 on the 21st.
        QTest::newRow("late evening is midnight of the next day") << QTime(23, 50)
                                                                   << QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC);
    }
    void nextQuarterHour()
    {
        QFETCH(QTime, now);
        QFETCH(QDateTime, start);
        QCOMPARE(TDMLocalNewActivity::NextQuarterHour(QDateTime(QDate(2026, 1, 20), now, Qt::UTC)), start);
    }

    void newActivityAlarm_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("setting");
        // An invalid QVariant means that the field is expected to be null.
        QTest::addColumn<QVariant>("offset");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString name = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(name + QStringLiteral(": alarm off"))) << e << QStringLiteral("N") << QVariant();
            QTest::newRow(qPrintable(name + QStringLiteral(": alarm on"))) << e << QStringLiteral("Y") << QVariant(15);
            // The empty string makes SetAlarmDefault remove the row, and the outcome has to equal
            // that of an explicit Y.
            QTest::newRow(qPrintable(name + QStringLiteral(": no setting is on"))) << e << QString() << QVariant(15);
        }
    }
    void newActivityAlarm()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setting);
        QFETCH(QVariant, offset);
        SetAlarmDefault(engine, setting);
        TStandInSession session(Db(engine));
        auto act = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(session.Connection.get());
        // Set before NewActivity, which fills createUser from it.
        act->AppUserName = QStringLiteral("MARIA");
        // The new record carries the temporary key -2, not a number from the sequence.
        QCOMPARE(act->NewActivity(), qint64(-2));
        TClientDataSet &row = *act->MainQueryDataset();
        TField *f = row.FieldByName(QStringLiteral("alarmMinOffset"));
        // Null is mapped to an invalid QVariant so that having no alarm is told apart from an
        // offset of 0.
        QCOMPARE(f->IsNull() ? QVariant() : QVariant(f->AsInteger()), offset);
        QCOMPARE(row.FieldByName(QStringLiteral("createUser"))->AsString(), QStringLiteral("MARIA"));
        QCOMPARE(row.FieldByName(QStringLiteral("duration"))->AsInteger(), 15);
        QCOMPARE(row.FieldByName(QStringLiteral("priority"))->AsInteger(), 1);
        QCOMPARE(row.FieldByName(QStringLiteral("isToDo"))->AsString(), QStringLiteral("N"));
    }

    void startStoredInUtc()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TStandInSession session(Db(engine));
            auto act = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(session.Connection.get());
            // Five hours behind UTC, whatever the machine's zone.
            act->LocalZone = QTimeZone(-5 * 3600);
            // The zone and the clock are both replaced before NewActivity reads them. Local 9:05
            // moves on to 9:15, which at five hours behind UTC is 14:15 UTC. The lambda refers to
            // act itself, so it may only be called while act exists.
            act->LocalNow = [&] { return QDateTime(QDate(2026, 1, 20), QTime(9, 5), act->LocalZone); };
            act->NewActivity();
            const QDateTime stored =
                act->MainQueryDataset()->FieldByName(QStringLiteral("actDateTime"))->AsDateTime().toUTC();
            QCOMPARE(stored, QDateTime(QDate(2026, 1, 20), QTime(14, 15), Qt::UTC));
        }
    }

    void copyKeepsTheNewStartAndAlarm()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            // Without the setting the alarm is on, which gives the offset of 15 expected after the
            // copy.
            SetAlarmDefault(engine, QString());
            TStandInSession session(Db(engine));
            auto act = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(session.Connection.get());
            act->NewActivity();
            // The reference is taken before CopyActivity and read after it, so the copy has to
            // fill this same record, not open another dataset.
            TClientDataSet &row = *act->MainQueryDataset();
            const QDateTime start = row.FieldByName(QStringLiteral("actDateTime"))->AsDateTime();
            act->CopyActivity(500);
            QCOMPARE(row.FieldByName(QStringLiteral("subject"))->AsString(), QStringLiteral("Call client"));
            QCOMPARE(row.FieldByName(QStringLiteral("duration"))->AsInteger(), 60);
            QCOMPARE(row.FieldByName(QStringLiteral("isToDo"))->AsString(), QStringLiteral("Y"));
            // Activity 500 has type 4, yet the copy must not bring it along.
            QCOMPARE(row.FieldByName(QStringLiteral("actType_LinkNo"))->AsInteger(), 0);
            QCOMPARE(row.FieldByName(QStringLiteral("actDateTime"))->AsDateTime(), start);
            // Still the value from NewActivity: the source row has a null offset, which would read
            // as 0 here.
            QCOMPARE(row.FieldByName(QStringLiteral("alarmMinOffset"))->AsInteger(), 15);
            QVERIFY(row.FieldByName(QStringLiteral("alarmDateTime"))->IsNull());
        }
    }
};

QTEST_GUILESS_MAIN(tst_NewActivity)
#include "tst_NewActivity.moc"
