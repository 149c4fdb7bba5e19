/*
 * Drives the two generations of the activity module directly on a database session, without a
 * server or a window, and then checks the stored rows with SQL. A test starts a new activity or
 * loads one into the module's client dataset, edits and posts the record there, and then has the
 * module apply it to Activity, ActDateTime and ActivityInvoice. SaveNew does this for the first
 * generation and also prepares the rows that the edit, copy and delete tests work on. The
 * databases are shared by the whole run, so tests that count or list rows empty the three tables
 * first.
 */
#include "setup/SetupFixture.h"

#include "platform/dataset/ClientDataSet.h"
#include "profiles/client/TDMLocalActivity.h"
#include "profiles/client/TDMLocalNewActivity.h"

// Activities on both module generations: users split into activities of
// their own, private flags, invoice links, times in UTC, defaults of a new
// reminder and deletes limited to the session's agency.
class tst_Activity : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Deletes before inserting, so there is at most one row for the setting. An empty value leaves
    // it missing, which is a case of its own: the module then falls back to its default.
    void SetAlarmDefault(TSqlEngine e, const QString &Value)
    {
        m_dbs.Exec(e, QStringLiteral("delete from Vesko_Settings where FieldNo=1054"));
        if (!Value.isEmpty())
            m_dbs.Exec(e,
                       QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                      "AppType_LinkNo) values (1054, 1, 'ALARMDEFAULTENABLED', :V, 1)"),
                       {{QStringLiteral("V"), Value}});
    }
    void Clear(TSqlEngine e)
    {
        // Links and time rows refer to an activity, so they are deleted before it.
        for (const char *t : {"ActivityInvoice", "ActDateTime", "Activity"})
            m_dbs.Exec(e, QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    // Texts joins the values of several rows with commas and gives an empty string for no rows; a
    // count is always one row, so it comes back as a plain number in text form.
    QString Count(TSqlEngine e, const char *Table)
    {
        return m_dbs.Texts(e, QStringLiteral("select count(*) from %1").arg(QLatin1String(Table)));
    }
    // A new reminder of the first generation, saved.
    qint64 SaveNew(TSqlEngine e, const QString &Users, const QVariant &Invoice, int Type = 0,
                   const QString &Private = QStringLiteral("0"))
    {
        // The session belongs to agency 1 and ends with this call. Tests that go on with the
        // activity open a session of their own and so work from what was really stored.
        TSetupSession session(m_dbs(e), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(session.Connection.get());
        dm->AppUserName = QStringLiteral("TESTER");
        dm->NewActivity();
        // Refers to the dataset owned by the module and is valid only as long as the module lives.
        TClientDataSet &row = *dm->MainQueryDataset();
        row.FieldByName(QStringLiteral("UserName"))->SetAsString(Users);
        row.FieldByName(QStringLiteral("Subject"))->SetAsString(QStringLiteral("Call back"));
        row.FieldByName(QStringLiteral("ActType_LinkNo"))->SetAsInteger(Type);
        row.FieldByName(QStringLiteral("Private"))->SetAsString(Private);
        row.FieldByName(QStringLiteral("Remarks"))->SetAsString(QStringLiteral("About the cruise"));
        // A null invoice leaves the field untouched, so the activity is stored without an invoice
        // link.
        if (!Invoice.isNull())
            row.FieldByName(QStringLiteral("Invoice_LinkNo"))->SetAsLargeInt(Invoice.toLongLong());
        // Post only completes the record in the client dataset; SaveActivity then writes it to the
        // database. Without the post, the edits would still be pending.
        row.Post();
        dm->SaveActivity();
        return dm->RecNo();
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("activity")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void usersBecomeActivities_data() { EngineRows(); }
    void usersBecomeActivities()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // Two names in one record have to become two activities, each with its own time row and
        // its own link to invoice 7.
        SaveNew(engine, QStringLiteral("ANN,BOB"), 7);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select UserName from Activity order by UserName")),
                 QStringLiteral("ANN,BOB"));
        // The names alone do not prove the split, because a single row holding "ANN,BOB" would
        // read the same. Two time rows on two distinct activities do.
        QCOMPARE(Count(engine, "ActDateTime"), QStringLiteral("2"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(distinct Activity_LinkNo) from ActDateTime")),
                 QStringLiteral("2"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from ActivityInvoice I join Activity A on "
                                                    "A.ActivityNo=I.Activity_LinkNo where I.Invoice_LinkNo=7")),
                 QStringLiteral("2"));
        // The remarks must be copied to both activities, not just to the first.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Activity A join ActDateTime D on "
                                                    "D.Activity_LinkNo=A.ActivityNo where A.Remarks is not null")),
                 QStringLiteral("2"));

        // The newer generation keeps the text whole, as one activity.
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(session.Connection.get());
        dm->NewActivity();
        TClientDataSet &row = *dm->MainQueryDataset();
        row.FieldByName(QStringLiteral("userName"))->SetAsString(QStringLiteral("ANN,BOB"));
        row.FieldByName(QStringLiteral("invoice_LinkNo"))->SetAsLargeInt(7);
        row.Post();
        QVERIFY(dm->ApplyUpdates(QStringLiteral("Reminder")) > 0);
        // Two rows would give this text as well, so it is the single time row and the single link
        // below that show one undivided activity.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select UserName from Activity")), QStringLiteral("ANN,BOB"));
        QCOMPARE(Count(engine, "ActDateTime"), QStringLiteral("1"));
        QCOMPARE(Count(engine, "ActivityInvoice"), QStringLiteral("1"));
    }

    // A new activity whose caller named no creator is stored as created by the
    // session's user, in both generations.
    void creatorIsTheSessionsUser_data() { EngineRows(); }
    void creatorIsTheSessionsUser()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        // Set on the session's database and not on the modules, so it is the fallback that is
        // tested. It is given in lower case and has to be stored as CLERK.
        session.Database->SetAppUserName(QStringLiteral("clerk"));
        {
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(session.Connection.get());
            dm->NewActivity();
            TClientDataSet &row = *dm->MainQueryDataset();
            row.FieldByName(QStringLiteral("UserName"))->SetAsString(QStringLiteral("ANN"));
            row.FieldByName(QStringLiteral("Subject"))->SetAsString(QStringLiteral("Call back"));
            row.Post();
            dm->SaveActivity();
        }
        {
            // Runs in the same session as the first module and therefore with the same user.
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(session.Connection.get());
            dm->NewActivity();
            TClientDataSet &row = *dm->MainQueryDataset();
            row.FieldByName(QStringLiteral("userName"))->SetAsString(QStringLiteral("BOB"));
            row.Post();
            QVERIFY(dm->ApplyUpdates(QStringLiteral("Reminder")) > 0);
        }
        // Name and creator are joined into one text for each row. ANN comes from the first
        // generation and BOB from the newer one, so a failure shows which of them is wrong.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select UserName || ':' || CreateUser from Activity order by 1")),
                 QStringLiteral("ANN:CLERK,BOB:CLERK"));
    }

    void privateFlag_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The activity type decides here: type 2 drops a valid "1" that types 0 and 1 keep.
            QTest::newRow(qPrintable(n + QStringLiteral(": mailer cannot be private"))) << e << 2 << "1" << "0";
            // Anything that is not a known flag is stored as not private, instead of being passed
            // on or refused.
            QTest::newRow(qPrintable(n + QStringLiteral(": unknown value"))) << e << 0 << "X" << "0";
            QTest::newRow(qPrintable(n + QStringLiteral(": private reminder"))) << e << 0 << "1" << "1";
            QTest::newRow(qPrintable(n + QStringLiteral(": private note"))) << e << 1 << "1" << "1";
        }
    }
    void privateFlag()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        QFETCH(QString, given);
        QFETCH(QString, stored);
        Clear(engine);
        SaveNew(engine, QStringLiteral("ANN"), QVariant(), type, given);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Private from Activity")), stored);
    }

    void invoiceLinkMoves_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<QVariant>("after");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool newer : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (newer ? QStringLiteral(" newer") : QString());
                // Three changes are tried on both generations: one invoice to another, an invoice
                // to none, and none to an invoice. They call for the link row to be changed,
                // removed and added.
                QTest::newRow(qPrintable(n + QStringLiteral(": moved"))) << e << newer << QVariant(7) << QVariant(9);
                QTest::newRow(qPrintable(n + QStringLiteral(": cleared"))) << e << newer << QVariant(7) << QVariant();
                QTest::newRow(qPrintable(n + QStringLiteral(": set"))) << e << newer << QVariant() << QVariant(9);
            }
    }
    void invoiceLinkMoves()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, newer);
        QFETCH(QVariant, before);
        QFETCH(QVariant, after);
        Clear(engine);
        // The first generation writes the starting row in every case, so the newer one is also
        // tested on data it did not create.
        SaveNew(engine, QStringLiteral("ANN"), before);
        // One user name makes exactly one activity, so the query needs no condition.
        const qint64 no = m_dbs.Value(engine, QStringLiteral("select ActivityNo from Activity")).toLongLong();
        TSetupSession session(m_dbs(engine), 1);
        // The rest of the test works through the common base class. Only creating and loading need
        // the concrete type, and the spelling of the field names differs between the two.
        std::unique_ptr<TDMBaseLocalDatasnap> dm;
        QString field;
        if (newer) {
            auto n = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(session.Connection.get());
            n->LoadActivity(no);
            dm = std::move(n);
            field = QStringLiteral("invoice_LinkNo");
        } else {
            auto o = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(session.Connection.get());
            o->LoadActivity(no);
            dm = std::move(o);
            field = QStringLiteral("Invoice_LinkNo");
        }
        TClientDataSet &row = *dm->MainQueryDataset();
        QCOMPARE(row.RecordCount(), 1);
        // Checks that loading brings the link along, or leaves it empty if there was none, before
        // it is changed.
        QCOMPARE(row.FieldByName(field)->IsNull(), before.isNull());
        row.Edit();
        if (after.isNull())
            row.FieldByName(field)->Clear();
        else
            row.FieldByName(field)->SetAsLargeInt(after.toLongLong());
        // Changing the subject in the same edit shows that one update reaches both the activity
        // and its link.
        row.FieldByName(newer ? QStringLiteral("subject") : QStringLiteral("Subject"))->SetAsString(QStringLiteral("Moved"));
        row.Post();
        dm->ApplyUpdates(QStringLiteral("Reminder"));
        // Lists the links of the whole table: a move has to leave "9", not "7,9", and a cleared
        // link has to leave no row at all.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Invoice_LinkNo from ActivityInvoice")),
                 after.isNull() ? QString() : after.toString());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Subject from Activity")), QStringLiteral("Moved"));
    }

    void storedTimes()
    {
        const QTimeZone behind(-5 * 3600);
        const QDateTime nine(QDate(2026, 3, 5), QTime(9, 0), behind);
        // An ordinary reminder is converted to UTC: 9:00 in a zone five hours behind is 14:00.
        QCOMPARE(TDMLocalActivity::StoredDateTime(false, nine, behind), QDateTime(QDate(2026, 3, 5), QTime(14, 0), Qt::UTC));
        // With true, as for a to-do, the time of day is dropped and midnight UTC of the local date
        // is stored.
        QCOMPARE(TDMLocalActivity::StoredDateTime(true, nine, behind), QDateTime(QDate(2026, 3, 5), QTime(0, 0), Qt::UTC));
        // 21:30 here is 02:30 UTC on 6 March, so taking the date after the conversion would move
        // the to-do by a day.
        const QDateTime late(QDate(2026, 3, 5), QTime(21, 30), behind);
        // A to-do keeps its local date even when UTC is already the next day.
        QCOMPARE(TDMLocalActivity::StoredDateTime(true, late, behind).date(), QDate(2026, 3, 5));
        // The way back: the value carries no UTC mark, as when it is read from a column, and its
        // digits are still taken as UTC. 14:00 becomes 9:00 again.
        QCOMPARE(TDMLocalActivity::LocalDateTime(false, QDateTime(QDate(2026, 3, 5), QTime(14, 0)), behind).time(),
                 QTime(9, 0));
    }

    void blankUserEntriesMakeNoActivity_data() { EngineRows(); }
    void blankUserEntriesMakeNoActivity()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // Has a blank entry in the middle and an empty one after the last comma. An activity made
        // from either would add an entry to the list of names below.
        SaveNew(engine, QStringLiteral("ANN, ,BOB,"), QVariant());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select UserName from Activity order by UserName")),
                 QStringLiteral("ANN,BOB"));
    }

    void startStoredInUtc_data() { EngineRows(); }
    void startStoredInUtc()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(session.Connection.get());
        // Zone and clock must be set before NewActivity, which works out the default start from
        // them. The clock callback reads the zone from the module, so the two cannot disagree.
        dm->LocalZone = QTimeZone(-5 * 3600);
        dm->LocalNow = [&] { return QDateTime(QDate(2026, 3, 5), QTime(8, 50), dm->LocalZone); };
        dm->NewActivity();
        TClientDataSet &row = *dm->MainQueryDataset();
        row.FieldByName(QStringLiteral("UserName"))->SetAsString(QStringLiteral("ANN"));
        row.Post();
        dm->SaveActivity();
        // The test sets no start itself. From 8:50 local time the next quarter is 9:00, and five
        // hours are added to get UTC.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select ActDateTime from ActDateTime")).toDateTime().time(),
                 QTime(14, 0));
    }

    void defaultStart_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QDateTime>("start");
        const QDate day(2026, 3, 5);
        // A time exactly on a quarter moves on to the next one, so a new reminder does not start
        // at the current moment.
        QTest::newRow("on the hour") << QTime(10, 0) << QDateTime(day, QTime(10, 15), Qt::UTC);
        // The quarter after 10:45 is the next full hour, so the minutes have to carry over: 10:50
        // gives 11:00.
        QTest::newRow("ten to the hour") << QTime(10, 50) << QDateTime(day, QTime(11, 0), Qt::UTC);
        // Here the carry goes past midnight, and the date has to move with it.
        QTest::newRow("after the last quarter is tomorrow") << QTime(23, 50)
                                                           << QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC);
    }
    void defaultStart()
    {
        QFETCH(QTime, now);
        QFETCH(QDateTime, start);
        // Only the clock matters here, so the module gets a bare client object instead of a
        // session on a test database. The client is declared first and so is destroyed after the
        // module that uses it.
        auto dmOwner = std::make_unique<TDMAppServerClient>();
        dmOwner->Connect(QString());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(dmOwner.get());
        // The clock of the agency's zone (UTC here), not the machine's.
        dm->LocalNow = [&] { return QDateTime(QDate(2026, 3, 5), now, QTimeZone::utc()); };
        QCOMPARE(dm->SetDefaultStartTime(), start);
    }

    void alarmDefault_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("alarm");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Only the switched-off value and the missing setting are tried; a missing one has to
            // behave as switched on.
            QTest::newRow(qPrintable(n + QStringLiteral(": switched off"))) << e << QStringLiteral("N") << false;
            QTest::newRow(qPrintable(n + QStringLiteral(": missing is on"))) << e << QString() << true;
        }
    }
    void alarmDefault()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setting);
        QFETCH(bool, alarm);
        SetAlarmDefault(engine, setting);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(session.Connection.get());
        dm->NewActivity();
        TField *offset = dm->MainQueryDataset()->FieldByName(QStringLiteral("AlarmMinOffset"));
        // The alarm is expressed by the offset alone: null means no alarm, and the default is 15
        // minutes before the start.
        QCOMPARE(!offset->IsNull(), alarm);
        if (alarm)
            QCOMPARE(offset->AsInteger(), 15);
        // The alarm time stays empty in the new record even when an alarm is on.
        QVERIFY(dm->MainQueryDataset()->FieldByName(QStringLiteral("AlarmDateTime"))->IsNull());
        // Removes the setting again, so that later tests start from the default.
        SetAlarmDefault(engine, QString());
    }

    void copyTakesContentsOnly_data() { EngineRows(); }
    void copyTakesContentsOnly()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // Stored with invoice 7, so the empty link at the end shows that the copy left it out and
        // not that there was none to take.
        SaveNew(engine, QStringLiteral("ANN"), 7);
        const qint64 no = m_dbs.Value(engine, QStringLiteral("select ActivityNo from Activity")).toLongLong();
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(session.Connection.get());
        dm->NewActivity();
        // NewActivity comes first because the copy fills the record it opened. Nothing is saved
        // here; the checks look at the unsaved record.
        dm->CopyActivity(no);
        TClientDataSet &row = *dm->MainQueryDataset();
        QCOMPARE(row.FieldByName(QStringLiteral("Subject"))->AsString(), QStringLiteral("Call back"));
        QCOMPARE(row.FieldByName(QStringLiteral("UserName"))->AsString(), QStringLiteral("ANN"));
        QCOMPARE(row.FieldByName(QStringLiteral("Remarks"))->AsString(), QStringLiteral("About the cruise"));
        QVERIFY(row.FieldByName(QStringLiteral("Invoice_LinkNo"))->IsNull());
    }

    void deleteStaysInTheAgency_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("newer");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool newer : {false, true})
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + (newer ? QStringLiteral(" newer") : QString())))
                    << e << newer;
    }
    void deleteStaysInTheAgency()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, newer);
        Clear(engine);
        SaveNew(engine, QStringLiteral("ANN"), 7);
        const qint64 no = m_dbs.Value(engine, QStringLiteral("select ActivityNo from Activity")).toLongLong();
        // Opens a session for the given agency and deletes through a module of the chosen
        // generation. Both are gone when the call returns, so nothing is carried over from the
        // first attempt to the second.
        auto deleteAs = [&](int Agency) {
            TSetupSession session(m_dbs(engine), Agency);
            if (newer)
                TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(session.Connection.get())->DeleteRecord(no);
            else
                TDMBaseLocalDatasnap::Create<TDMLocalActivity>(session.Connection.get())->DeleteRecord(no);
        };
        // The activity was saved under agency 1. A delete from agency 2 has to leave it in place,
        // and without raising an error, since that would end the test here.
        deleteAs(2);
        QCOMPARE(Count(engine, "Activity"), QStringLiteral("1"));
        // The same number deleted from its own agency shows that the first attempt failed because
        // of the agency and not because of a wrong number.
        deleteAs(1);
        QCOMPARE(Count(engine, "Activity"), QStringLiteral("0"));
        // The due-time row and the link go with the activity.
        QCOMPARE(Count(engine, "ActDateTime"), QStringLiteral("0"));
        QCOMPARE(Count(engine, "ActivityInvoice"), QStringLiteral("0"));
    }
};

// The modules need no windows, so a main function without a GUI is enough and the tests run
// without a display.
QTEST_GUILESS_MAIN(tst_Activity)
#include "tst_Activity.moc"
