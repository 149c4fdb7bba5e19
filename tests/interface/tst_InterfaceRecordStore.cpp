/*
 * Drives TDMLocalInterfaceRecord end to end against real databases and checks both what the store
 * returns and what direct SQL finds in Interface_Text and Interface_Msg. A typical test empties
 * the tables, opens a session, imports text through one store, then loads, cancels, saves or
 * removes the record through another. A successful load claims the record, so cancel, save or
 * removal has to follow before another session can load it. Most tests are data driven: the slot
 * ending in _data supplies the rows, and QtTest runs the test once per row, usually at least once
 * per engine. The databases are created once and shared, so tests begin by clearing what earlier
 * ones left.
 */
#include "../setup/SetupFixture.h"

#include "database/connection/TDMBaseDatabaseConnection.h"
#include "database/permissions/KDVUserPermissions.h"
#include "platform/sql/TSqlTransaction.h"
#include "foundation/text/AnsiCodec.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <thread>

// Interface records stored from files and strings, read back deciphered,
// held under a row lock by one workstation at a time, with their messages,
// on both engines.
class tst_InterfaceRecordStore : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Needs VESKO_SOURCE_DIR to name the source root. The file is opened without the Text flag, so
    // CR LF pairs arrive unchanged and can be compared byte for byte. A missing file ends the
    // whole run through qFatal instead of failing one test.
    static QByteArray Golden(const char *Name)
    {
        QFile f(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/interface/golden/") + QLatin1String(Name));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("golden file %s missing", Name);
        return f.readAll();
    }

    // Both card rights are on by default because loading a record deciphers it and is denied
    // unless both are set. Two calls with the same agency act as two workstations; different
    // agency numbers test the separation between agencies.
    std::unique_ptr<TSetupSession> Session(TSqlEngine E, int Agency = 1, bool Rights = true)
    {
        auto s = std::make_unique<TSetupSession>(m_dbs(E), Agency);
        s->Database->KDVUserPermissions().EnableViewFullCCNo = Rights;
        s->Database->KDVUserPermissions().EnableCCReportGenerator = Rights;
        return s;
    }

    // The store gets a raw pointer to the session's connection, so it must be destroyed before the
    // session. Declaring the session first gives that order when a test ends; tests that reset by
    // hand have to keep it themselves.
    static std::unique_ptr<TDMLocalInterfaceRecord> Store(TSetupSession &S)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalInterfaceRecord>(S.Connection.get());
    }

    // IFKeep goes first because its rows reference Interface_Text and would block the last delete.
    // Tests call this at their start and not at their end, since a failing QCOMPARE or QVERIFY
    // returns at once and would skip any cleanup placed after it.
    void Clear(TSqlEngine E)
    {
        m_dbs.ExecAll(E, {QStringLiteral("delete from IFKeep"), QStringLiteral("delete from Interface_Msg"),
                          QStringLiteral("delete from Interface_Text")});
    }

    // Keys in IndexNo order, which within one import is the order of the records in the text, so
    // value(0) is the key of the first record imported.
    QList<qint64> RecNos(TSqlEngine E)
    {
        QList<qint64> list;
        // Texts joins the rows with commas. An empty table gives an empty string, which without
        // SkipEmptyParts would split into one empty part and be listed as key 0.
        for (const QString &s : m_dbs.Texts(E, QStringLiteral("select RecNo from Interface_Text order by IndexNo"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts))
            list << s.toLongLong();
        return list;
    }

    // The stored text of a record as the processing window gets it.
    static QByteArray Loaded(TSetupSession &S, qint64 RecNo)
    {
        // Reading goes through a real claim and needs both card rights. The marker returned on
        // failure keeps a refused load from looking like a record with empty text.
        auto store = Store(S);
        QString text;
        if (!store->LoadInterfaceRecord(RecNo, QDateTime(), text))
            return "<not loaded>";
        // Gives the record back so that a later load can claim it. Cancelling also stamps the
        // record as set aside, so the row is not quite as it was before the call.
        store->CancelInterfaceRecord();
        return AnsiCodec::ToAnsi(text);
    }

    // Every field of every row, nested rows included, as text.
    static QStringList RowTexts(TClientDataSet &Rows)
    {
        QStringList list;
        // Moves the dataset's cursor and leaves it at the end; a caller that goes on reading must
        // position it again.
        for (Rows.First(); !Rows.Eof(); Rows.Next()) {
            QStringList row;
            for (int i = 0; i < Rows.FieldCount(); ++i) {
                TField *f = Rows.Fields(i);
                // The field type is checked before the cast: only a field of type ftDataSet is
                // treated as a TDataSetField. The recursion then reads the rows nested under the
                // current outer row.
                if (f->DataType() == ftDataSet) {
                    QStringList nested = RowTexts(*static_cast<TDataSetField *>(f)->NestedDataSet());
                    // Nested rows are sorted, so two listings are equal even if they hold the same
                    // messages in a different order. Outer rows keep their order.
                    nested.sort();
                    row << f->FieldName() + QStringLiteral("=[") + nested.join(QStringLiteral(" | ")) + u']';
                } else {
                    // Null is written out as <null>, so that a null field and an empty string do
                    // not compare as equal.
                    row << f->FieldName() + u'=' + (f->IsNull() ? QStringLiteral("<null>") : f->AsString());
                }
            }
            list << row.join(u';');
        }
        return list;
    }

private slots:
    // QtTest runs this once before the first test. The additions to the schema stay for the whole
    // run, and other tests pass through them unnoticed as long as IFKeep is empty and no message
    // reads 'Refused Message'.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("ifrecords"));
        // A row elsewhere that may still need a record; made before any
        // session holds the table.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.Exec(e, QStringLiteral("create table IFKeep (RecNo bigint references Interface_Text (RecNo))"));
        // A message text the database refuses.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.Exec(e, QStringLiteral("alter table Interface_Msg add constraint CK_IFMsg_Refused check (Msg <> "
                                         "'Refused Message')"));
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void importSplitsIntoRecords_data() { EngineRows(); }
    void importSplitsIntoRecords()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        const QByteArray record0 = Golden("ImportRecord0.txt");
        const QByteArray record1 = Golden("ImportRecord1.txt");
        // The last line lacks its line end, as files often do.
        QCOMPARE(Store(*s)->ImportFromString(record0 + record1.chopped(2)), 2);

        // One import numbers its records from 0 and hands out ascending keys, so the second key
        // must be greater than the first.
        const QList<qint64> keys = RecNos(engine);
        QCOMPARE(keys.size(), 2);
        QVERIFY(keys[0] > 0 && keys[1] > keys[0]);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select max(RecNo) from Interface_Text")).toLongLong(),
                 std::max(keys[0], keys[1]));
        // The coalesce calls make nulls visible, and are needed because concatenating a null would
        // turn the whole row's text into null. -7 stands for a missing number: the second record,
        // with neither invoice nor ARC number, reads 1/1/0/-1/-7/-7/9 before its locator.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select IndexNo || '/' || IF_Type || '/' || CRS || '/' || "
                                                    "Source_RecNo || '/' || coalesce(InvoiceNo, -7) || '/' || "
                                                    "coalesce(ARCNo, -7) || '/' || InvoiceType || '/[' || RecLoc || "
                                                    "']/' || coalesce(GDSSeqNo, 'null') || '/' || "
                                                    "coalesce(AgentID, '') from Interface_Text order by IndexNo")),
                 QStringLiteral("0/1/0/-1/1001/12345678/0/[ABC123]/null/,1/1/0/-1/-7/-7/9/[LONGLO]/null/"));
        // Never stored in clear.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Interface_Text where Text_Encrypt is null"))
                     .toInt(),
                 0);
        QCOMPARE(Loaded(*s, keys[0]), record0);
        // This record went in two bytes short, yet is compared with the whole golden text: the
        // import has to supply the missing CR LF.
        QCOMPARE(Loaded(*s, keys[1]), record1);
    }

    // Headers are TAB separated and start with 0. Counting from 0, the cases vary column 1
    // (invoice number), column 7 (locator), column 8 (ARC number), column 11 (a type digit) and
    // column 14 (a letter), and state the InvoiceType that results.
    void headerFields_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("stored"); // InvoiceType/[RecLoc]
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // V in column 14 with column 11 empty stays type 0; the next row has 3 in column 11
            // and the same V, and becomes 9. The letter alone does not decide. The plain literal
            // fits the QString column because QtTest converts it.
            QTest::newRow(n + " void without type") << e << QByteArray("0\t\t\t\t\t\t\tAB\t\t\t\t\t\t\tV") << "0/[AB]";
            QTest::newRow(n + " void") << e << QByteArray("0\t\t\t\t\t\t\tAB\t\t\t\t3\t\t\tV") << "9/[AB]";
            QTest::newRow(n + " update") << e << QByteArray("0\t\t\t\t\t\t\tAB\t\t\t\t0\t\t\tU") << "8/[AB]";
            QTest::newRow(n + " e-ticket refund") << e << QByteArray("0\t\t\t\t\t\t\tAB\t\t\t\t1\t\t\tE") << "4/[AB]";
            // Column 14 is absent here, so the 3 in column 11 is stored as it stands. The blanks
            // around 7 and 9 also show that numbers are accepted with spaces on either side.
            QTest::newRow(n + " exchange refund") << e << QByteArray("0\t 7 \t\t\t\t\t\tAB\t 9 \t\t\t3") << "3/[AB]";
            // The line ends after column 1. Missing columns are allowed, and the missing locator
            // is stored as a single blank, not as null or an empty string.
            QTest::newRow(n + " no locator") << e << QByteArray("0\t1") << "0/[ ]";
        }
    }
    void headerFields()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, header);
        QFETCH(QString, stored);
        Clear(engine);
        auto s = Session(engine);
        // The line starting with 1 belongs to the record its header opened, so the count returned
        // is 1, not 2.
        QCOMPARE(Store(*s)->ImportFromString(header + "\r\n1\t0\r\n"), 1);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceType || '/[' || RecLoc || ']' from Interface_Text")),
                 stored);
    }

    void everyByteRoundTrips_data() { EngineRows(); }
    void everyByteRoundTrips()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        // Every byte but the separators inside a field; the separators
        // themselves (TAB, CR, LF) between fields and lines.
        QByteArray field;
        // The counter is an int: an unsigned char could never exceed 0xFF and the loop would not
        // end. The field gets 252 bytes, 1 to 255 less the three separators; byte 0 is not
        // covered.
        for (int b = 1; b <= 0xFF; ++b)
            if (b != '\t' && b != '\r' && b != '\n')
                field += char(b);
        // The field is placed in the header line and in a following line, so both have to survive
        // conversion, enciphering and the way back unchanged.
        const QByteArray text = "0\t1\t" + field + "\r\n1\t0\t" + field + "\tX\r\n";
        QCOMPARE(Store(*s)->ImportFromString(text), 1);
        QCOMPARE(Loaded(*s, RecNos(engine).value(0)), text);
    }

    // A record begins only at a line whose first field is 0. The second case has lines starting
    // with P, 1 and T, so there is nothing to attach them to: the import returns 0 and raises
    // nothing.
    void nothingWithoutHeader_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("text");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " empty") << e << QByteArray();
            QTest::newRow(n + " no header line") << e << QByteArray("P\tX\r\n1\t0\r\nT\tXG\t1\r\n");
        }
    }
    void nothingWithoutHeader()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, text);
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString(text), 0);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Interface_Text")).toInt(), 0);
    }

    // The cases put a value that is not a number into column 1, 8 or 11 in turn, the header
    // columns read as integers.
    void badHeaderNumberStoresNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("header");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " invoice number") << e << QByteArray("0\t12A");
            QTest::newRow(n + " ARC number") << e << QByteArray("0\t1\t\t\t\t\t\tAB\tX1");
            QTest::newRow(n + " transaction type") << e << QByteArray("0\t1\t\t\t\t\t\tAB\t\t\t\tS");
        }
    }
    void badHeaderNumberStoresNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, header);
        Clear(engine);
        auto s = Session(engine);
        // A good record first: the bad one later keeps it out too.
        const QByteArray text = "0\t5\r\n1\t0\r\n" + header + "\r\n1\t0\r\n";
        // The import is all or nothing: the header with invoice number 5 is valid, yet the count
        // below is 0, so no record may be committed before the whole text has been read.
        QVERIFY(RaisedText([&] { Store(*s)->ImportFromString(text); }).contains(QLatin1String("not a valid integer")));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Interface_Text")).toInt(), 0);
    }

    void rowLockHoldsOffSecondWorkstation_data() { EngineRows(); }
    void rowLockHoldsOffSecondWorkstation()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        // Same agency, separate connections: the lock is what keeps them apart, not the agency
        // filter.
        auto a = Session(engine);
        auto b = Session(engine);
        QCOMPARE(Store(*a)->ImportFromString("0\t1\r\n1\t0\r\n"), 1);
        const qint64 recNo = RecNos(engine).value(0);
        QString text;

        // Has to stay alive and loaded during the attempt below, as it holds the claim the second
        // session runs into.
        auto storeA = Store(*a);
        QVERIFY(storeA->LoadInterfaceRecord(recNo, QDateTime(), text));
        auto storeB = Store(*b);
        // Store A gives its lock back later on this same thread, so a load that waited without
        // limit would hang the test. The bound of 10000 milliseconds catches one that waits for a
        // while and then gives up.
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!storeB->LoadInterfaceRecord(recNo, QDateTime(), text));
        QVERIFY2(waited.elapsed() < 10000, "the second load waited for the lock");
        // A refused load must not leave the store believing it has a record, or a later save or
        // cancel would act on one it never claimed.
        QVERIFY(!storeB->RecordLoaded());

        // A's save gives it back, and the lock's stamp was never stored.
        storeA->Log_Interface_Msg(QStringLiteral("Vendor Not Found"), 1, 0, 8, QString(), -1, -1);
        // Saving writes the message and ends the claim, but leaves the record in place, unlike
        // RemoveInterfaceRecord.
        storeA->SaveInterfaceRecords();
        QVERIFY(m_dbs.Value(engine, QStringLiteral("select Process_TimeStamp from Interface_Text")).isNull());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Msg || '/' || Msg_Source || '/' || Msg_Type || '/' || "
                                                    "Msg_Category || '/' || InvoiceNo || '/[' || coalesce(RecLoc, '') "
                                                    "|| ']' from Interface_Msg where Interface_LinkNo=:R and "
                                                    "Agency_LinkNo=1"),
                             {{QStringLiteral("R"), recNo}}),
                 QStringLiteral("Vendor Not Found/1/0/8/-1/[]"));
        // The same store that was refused can claim the record once it is free. The text read here
        // is kept to show that saving messages leaves the record's own text alone.
        QVERIFY(storeB->LoadInterfaceRecord(recNo, QDateTime(), text));
        const QString loaded = text;
        storeB->Log_Interface_Msg(QStringLiteral("Client Not Found"), 1, 0, 8, QString(), -1, -1);
        storeB->SaveInterfaceRecords();

        // An ended session gives it back too; the record comes once, with
        // its messages in their order.
        storeA.reset();
        storeB.reset();
        auto storeC = Store(*a);
        QVERIFY(storeC->LoadInterfaceRecord(recNo, QDateTime(), text));
        QCOMPARE(text, loaded);
        // With two messages stored, a plain join of record and messages would give two rows. The
        // record has to come once, with the messages in a dataset of their own.
        QCOMPARE(storeC->MainQueryDataset()->RecordCount(), 1);
        TClientDataSet *msgs = storeC->InterfaceMsgCDS();
        QStringList read;
        for (msgs->First(); !msgs->Eof(); msgs->Next())
            read << msgs->FieldByName(QStringLiteral("Msg"))->AsString();
        QCOMPARE(read, QStringList({QStringLiteral("Vendor Not Found"), QStringLiteral("Client Not Found")}));
        // The store goes before its session. Nothing was saved or cancelled, so it is the end of
        // the session that has to free the record for the other workstation.
        storeC.reset();
        a.reset();
        QVERIFY(Store(*b)->LoadInterfaceRecord(recNo, QDateTime(), text));
    }

    // Only the claim of a record refuses to wait: the save that joins its
    // lock waits out a table lock held for a moment elsewhere (autovacuum
    // shortening a table after a purge takes one), instead of failing and
    // leaving the record set aside.
    void saveWaitsOutBriefTableLock()
    {
        // PostgreSQL only, since the lock statement below is its own; without a test server the
        // case is skipped, not failed.
        if (!TestDatabases::PostgresAvailable())
            QSKIP("VESKO_TEST_PG not set");
        const TSqlEngine engine = TSqlEngine::PostgreSQL;
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString("0\t1\r\n"), 1);
        const qint64 recNo = RecNos(engine).value(0);
        auto store = Store(*s);
        QString text;
        QVERIFY(store->LoadInterfaceRecord(recNo, QDateTime(), text));
        // The pending message is what makes the removal write to Interface_Msg, the table about to
        // be locked. Without it the save might not meet the lock at all.
        store->Log_Interface_Msg(QStringLiteral("Invoice Created"), 0, 0, 0, QString(), 1001, -1);

        auto holder = m_dbs(engine).Connect();
        auto held = holder->StartTransaction();
        // Share mode lets others read but blocks inserts, so the removal's message insert has to
        // wait until this transaction commits.
        held->ExecuteDirect(QStringLiteral("lock table Interface_Msg in share mode"));
        // The main thread is blocked inside the removal, so the commit has to come from a second
        // thread. It uses held by reference, and the main thread leaves held alone until the join.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            held->Commit();
        });
        // The outcome is stored first and compared only after the join. A failing QCOMPARE returns
        // from the function, and destroying a thread that is still joinable would terminate the
        // program; for the same reason an exception must not escape here.
        const QString raised = RaisedText([&] { store->RemoveInterfaceRecord(); });
        release.join();
        QCOMPARE(raised, QString());
        QCOMPARE(RecNos(engine), QList<qint64>());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Msg from Interface_Msg")), QStringLiteral("Invoice Created"));
    }

    void recordOfAnotherAgencyIsNotLocked_data() { EngineRows(); }
    void recordOfAnotherAgencyIsNotLocked()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto own = Session(engine, 1);
        QCOMPARE(Store(*own)->ImportFromString("0\t1\r\n"), 1);
        auto other = Session(engine, 2);
        QString text;
        // The key exists, but for agency 2 the record counts as not found: the load returns false
        // instead of raising an error.
        QVERIFY(!Store(*other)->LoadInterfaceRecord(RecNos(engine).value(0), QDateTime(), text));
        QVERIFY(Store(*other)->Check_Pending() == false);
        // Agency 2 asks to delete all its pending records; the check after it shows that agency
        // 1's record is still there.
        Store(*other)->Delete_Pending();
        QVERIFY(Store(*own)->Check_Pending());
    }

    // The row with both rights on is left out, as sessions have both by default and the other
    // tests load records that way.
    void decipheringNeedsBothCardRights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("viewFull");
        QTest::addColumn<bool>("reportGenerator");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " neither") << e << false << false;
            QTest::newRow(n + " full numbers only") << e << true << false;
            QTest::newRow(n + " report generator only") << e << false << true;
        }
    }
    void decipheringNeedsBothCardRights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, viewFull);
        QFETCH(bool, reportGenerator);
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString("0\t1\r\n"), 1);
        // Taken away only after the import and on the open session, so the load has to look at the
        // rights as they are now, not as they were when the session began.
        s->Database->KDVUserPermissions().EnableViewFullCCNo = viewFull;
        s->Database->KDVUserPermissions().EnableCCReportGenerator = reportGenerator;
        QString text;
        QCOMPARE(RaisedText([&] { Store(*s)->LoadInterfaceRecord(RecNos(engine).value(0), QDateTime(), text); }),
                 QStringLiteral("Access Denied, User Permission Setting"));
        // Being denied must not hand out part of the text on the way.
        QVERIFY(text.isEmpty());
    }

    void pendingRecords_data() { EngineRows(); }
    void pendingRecords()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        auto other = Session(engine, 2);
        QVERIFY(!Store(*s)->Check_Pending());
        QCOMPARE(Store(*s)->ImportFromString("0\t1\r\n0\t2\r\n"), 2);
        QCOMPARE(Store(*other)->ImportFromString("0\t3\r\n"), 1);
        // A record set aside still waits.
        auto store = Store(*s);
        QString text;
        QVERIFY(store->LoadInterfaceRecord(RecNos(engine).value(0), QDateTime(), text));
        store->CancelInterfaceRecord();
        // Being set aside stamps the record but does not take it off the pending list; only
        // removal or Delete_Pending does.
        QVERIFY(Store(*s)->Check_Pending());

        Store(*s)->Delete_Pending();
        QVERIFY(!Store(*s)->Check_Pending());
        QVERIFY(Store(*other)->Check_Pending());
    }

    // Two ways to make one of two records undeletable: a row in IFKeep that references it, or a
    // claim held by another session.
    void failedDeleteOfPendingIsReported_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("heldByWorkstation");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " still referenced") << e << false;
            QTest::newRow(n + " held by a workstation") << e << true;
        }
    }
    void failedDeleteOfPendingIsReported()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, heldByWorkstation);
        Clear(engine);
        auto s = Session(engine);
        auto holder = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString("0\t1\r\n0\t2\r\n"), 2);
        auto held = Store(*holder);
        QString text;
        // The second record is the blocked one and the first is free. That is why the count of 2
        // below means something: the first must not be gone when the second cannot be deleted.
        if (heldByWorkstation)
            QVERIFY(held->LoadInterfaceRecord(RecNos(engine).value(1), QDateTime(), text));
        else
            m_dbs.Exec(engine, QStringLiteral("insert into IFKeep values (:R)"),
                       {{QStringLiteral("R"), RecNos(engine).value(1)}});
        QVERIFY(!RaisedText([&] { Store(*s)->Delete_Pending(); }).isEmpty());
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Interface_Text")).toInt(), 2);
        // Runs in both cases, also when held never loaded a record, so cancelling with nothing
        // loaded must raise no error. It frees the claimed record and leaves it pending, so the
        // next Delete_Pending takes both.
        held->CancelInterfaceRecord();
        m_dbs.Exec(engine, QStringLiteral("delete from IFKeep"));
        QCOMPARE(RaisedText([&] { Store(*s)->Delete_Pending(); }), QString());
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Interface_Text")).toInt(), 0);
    }

    // A processed record leaves with its messages in one save: both or,
    // when the save fails, neither, and the record can still be set aside
    // with its messages.
    void removalStoresMessagesInOneSave_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("failure");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " removed") << e << QString();
            QTest::newRow(n + " record still referenced") << e << QStringLiteral("delete");
            QTest::newRow(n + " message refused") << e << QStringLiteral("insert");
        }
    }
    void removalStoresMessagesInOneSave()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, failure);
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString("0\t1\r\n0\t2\r\n"), 2);
        const QList<qint64> keys = RecNos(engine);
        // The reference blocks the delete of the record while its messages could still be stored,
        // so the save fails at the record and the messages have to be undone.
        if (failure == QLatin1String("delete"))
            m_dbs.Exec(engine, QStringLiteral("insert into IFKeep values (:R)"), {{QStringLiteral("R"), keys[0]}});
        auto store = Store(*s);
        QString text;
        QVERIFY(store->LoadInterfaceRecord(keys[0], QDateTime(), text));
        store->Log_Interface_Msg(QStringLiteral("Processing Invoice: 1"), 0, 0, 0, QString(), 0, -1);
        // In the insert case the first message is valid and the second breaks the check
        // constraint. Finding no messages afterwards shows that the valid one was rolled back as
        // well.
        store->Log_Interface_Msg(failure == QLatin1String("insert") ? QStringLiteral("Refused Message")
                                                                     : QStringLiteral("Invoice Created"),
                                 0, 0, 0, QStringLiteral("ABC123"), 1001, -1);
        const QString raised = RaisedText([&] { store->RemoveInterfaceRecord(); });
        // Ordered by key, so the text also shows that messages are stored in the order they were
        // logged. They keep the removed record's key in Interface_LinkNo.
        const QString msgs = QStringLiteral("select Interface_LinkNo || '/' || Msg || '/' || InvoiceNo from "
                                            "Interface_Msg order by RecNo");
        if (failure.isEmpty()) {
            QCOMPARE(raised, QString());
            QCOMPARE(RecNos(engine), QList<qint64>{keys[1]});
            // Both %1 markers are filled by the single arg call, which replaces every occurrence
            // of the lowest numbered marker.
            QCOMPARE(m_dbs.Texts(engine, msgs), QStringLiteral("%1/Processing Invoice: 1/0,%1/Invoice Created/1001")
                                                    .arg(keys[0]));
            QVERIFY(!store->RecordLoaded());
            QCOMPARE(store->MainQueryDataset()->RecordCount(), 0);
            // No changes may stay pending after a successful save, or the next save from this
            // store would send the same delete and inserts again.
            QCOMPARE(store->MainQueryDataset()->ChangeCount(), 0);
            // The next record's messages get keys of their own.
            QVERIFY(store->LoadInterfaceRecord(keys[1], QDateTime(), text));
            store->Log_Interface_Msg(QStringLiteral("Next"), 0, 0, 0, QString(), 0, -1);
            store->RemoveInterfaceRecord();
            // Two messages from the first record and one from this one make three keys. A store
            // that began numbering afresh for each record would collide with keys already stored.
            QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(distinct RecNo) from Interface_Msg")).toInt(), 3);
            QCOMPARE(RecNos(engine), QList<qint64>());
            return;
        }
        QVERIFY(!raised.isEmpty());
        QCOMPARE(RecNos(engine), keys);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Interface_Msg")).toInt(), 0);
        QVERIFY(m_dbs.Value(engine, QStringLiteral("select Process_TimeStamp from Interface_Text where RecNo=:R"),
                            {{QStringLiteral("R"), keys[0]}})
                    .isNull());
        // The store keeps the record and its messages in memory after the failure although the
        // database kept nothing, which is what lets the caller cancel instead.
        QVERIFY(store->RecordLoaded());
        // The failed save ended the lock with it.
        auto other = Session(engine);
        QVERIFY(Store(*other)->LoadInterfaceRecord(keys[0], QDateTime(), text));
        // Only this case can be set aside with its messages: in the insert case the refused
        // message is still among them.
        if (failure == QLatin1String("delete")) {
            // Set aside instead: it stays pending, stamped, with its messages.
            store->CancelInterfaceRecord();
            QCOMPARE(RecNos(engine), keys);
            QVERIFY(!m_dbs.Value(engine, QStringLiteral("select Process_TimeStamp from Interface_Text where RecNo=:R"),
                                 {{QStringLiteral("R"), keys[0]}})
                         .isNull());
            QCOMPARE(m_dbs.Texts(engine, msgs), QStringLiteral("%1/Processing Invoice: 1/0,%1/Invoice Created/1001")
                                                    .arg(keys[0]));
            m_dbs.Exec(engine, QStringLiteral("delete from IFKeep"));
        }
    }

    // Writes joined to a loaded record's lock carry the agency and login of
    // the connection they run on, the claim having set them or not, also
    // when the connection moved to another agency after the claim.
    void joinedWritesCarryAgencyContext_data()
    {
        // A movedTo of 0 means the connection stays with agency 1; any other value is the agency
        // it is switched to after the claim.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("movedTo");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " as claimed") << e << 0;
            QTest::newRow(n + " moved after the claim") << e << 7;
        }
    }
    void joinedWritesCarryAgencyContext()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, movedTo);
        Clear(engine);
        // Clear does not touch ChangeLog. Without this, the second row for an engine would also
        // find the first row's entry and read two results, 1/CLERK and 7/CLERK, instead of one.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog where TableName='CTX'"));
        auto s = Session(engine);
        s->Database->SetAppUserName(QStringLiteral("clerk"));
        QCOMPARE(Store(*s)->ImportFromString("0\t1\r\n"), 1);
        auto store = Store(*s);
        QString text;
        QVERIFY(store->LoadInterfaceRecord(RecNos(engine).value(0), QDateTime(), text));
        TDMBaseDatabaseConnection *held = s->Database->DatabaseConnection();
        QVERIFY(held);
        if (movedTo)
            held->SetAgencyNo(movedTo);
        const int agency = movedTo ? movedTo : 1;
        // Makes the session's read-write transaction available for writes under the record's lock.
        // It is called after the move, and has to bring the context up to the connection's current
        // agency.
        store->JoinRecordLock();
        TSqlTransaction *joined = s->Database->ReadWriteTransaction();
        QVERIFY(joined);
        const QList<QVariantList> context =
            joined->SelectRows(QStringLiteral("select Agency_LinkNo, LoginName from TMP_AGENCYCONNECTION"));
        // Exactly one context row is expected: a move has to replace the claim's row, not add a
        // second beside it. The login set as clerk is held in capitals.
        QCOMPARE(context.size(), 1);
        QCOMPARE(context.first().at(0).toLongLong(), agency);
        QCOMPARE(context.first().at(1).toString(), QStringLiteral("CLERK"));
        // Names neither agency nor login, so the values read back at the end show which context
        // the write ran under.
        joined->Execute(QStringLiteral("insert into ChangeLog (TableName, LogAction) values ('CTX', 'Joined')"));
        // Back to agency 1, to which the record belongs, before it is removed. The ChangeLog row
        // was written under agency 7 and must keep that number.
        if (movedTo)
            held->SetAgencyNo(1);
        store->Log_Interface_Msg(QStringLiteral("Processing Invoice: 1"), 0, 0, 0, QString(), 0, -1);
        store->RemoveInterfaceRecord();
        QCOMPARE(RecNos(engine), QList<qint64>());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Agency_LinkNo || '/' || LoginName from ChangeLog where "
                                                    "TableName='CTX'")),
                 QStringLiteral("%1/CLERK").arg(agency));
    }

    // A row added to the loaded record's dataset is stored with the removal
    // and stays listed; only the removed record leaves the dataset.
    void removalKeepsNewRows_data() { EngineRows(); }
    void removalKeepsNewRows()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString("0\t1\r\n"), 1);
        auto store = Store(*s);
        QString text;
        QVERIFY(store->LoadInterfaceRecord(RecNos(engine).value(0), QDateTime(), text));
        store->SaveProcessingLog(QStringLiteral("1 Records Processed"));
        store->RemoveInterfaceRecord();
        // The imported record has IF_Type 1 and the log row IF_Type 4, so a lone 4 means that the
        // record went and the log row was stored.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select IF_Type from Interface_Text")), QStringLiteral("4"));
        TClientDataSet &rows = *store->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        // The log row must count as stored by now; if it were still a pending insert, the next
        // save would write it a second time.
        QCOMPARE(rows.ChangeCount(), 0);
        rows.First();
        QCOMPARE(rows.FieldByName(QStringLiteral("IF_Type"))->AsInteger(), 4);
    }

    // A record loaded by its key comes with the same fields, values and
    // messages as the search by record locator lists it.
    void keyedLoadMatchesSearch_data() { EngineRows(); }
    void keyedLoadMatchesSearch()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString(Golden("ImportRecord0.txt") + Golden("ImportRecord1.txt")), 2);
        const QList<qint64> keys = RecNos(engine);
        QString text;
        {
            // Set aside twice with messages, so it has a stamp, an error and
            // several messages.
            auto store = Store(*s);
            QVERIFY(store->LoadInterfaceRecord(keys[0], QDateTime(), text));
            store->Log_Interface_Msg(QStringLiteral("Client Not Found"), 1, 0, 2, QStringLiteral("ABC123"), 1001, -1);
            store->CancelInterfaceRecord();
            QVERIFY(store->LoadInterfaceRecord(keys[0], QDateTime(), text));
            store->Log_Interface_Msg(QStringLiteral("Vendor Not Found"), 1, 1, 8, QString(), 0, -1);
            store->MainQueryDataset()->Edit();
            store->MainQueryDataset()->FieldByName(QStringLiteral("Process_ErrorMsg"))->SetAsString(
                QStringLiteral("Vendor Not Found"));
            // Post only puts the edited error text into the dataset; the cancel that follows is
            // what carries it to the database with the second message.
            store->MainQueryDataset()->Post();
            store->CancelInterfaceRecord();
        }
        for (qint64 key : keys) {
            const QString loc = m_dbs.Texts(engine, QStringLiteral("select RecLoc from Interface_Text where RecNo=:R"),
                                            {{QStringLiteral("R"), key}});
            auto search = Store(*s);
            // PrepareQuery comes first, as the parameters filled in below are those it sets up.
            // DecryptRecord makes the search return the text in clear, as a keyed load does.
            search->PrepareQuery();
            search->GetParams().ParamByName(QStringLiteral("RecLoc")).SetAsString(loc);
            search->GetParams().ParamByName(QStringLiteral("DecryptRecord")).SetAsBoolean(true);
            search->RunQuery();
            // Taken before the keyed load because cancelling that one stamps the record anew, and
            // a listing made afterwards would differ in Process_TimeStamp.
            const QStringList listed = RowTexts(*search->MainQueryDataset());
            QCOMPARE(listed.size(), 1);

            auto keyed = Store(*s);
            QVERIFY(keyed->LoadInterfaceRecord(key, QDateTime(), text));
            QCOMPARE(RowTexts(*keyed->MainQueryDataset()), listed);
            keyed->CancelInterfaceRecord();
        }
        // Confirms that the comparison really covered two messages, and that loading and
        // cancelling again added none.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Interface_Msg where Interface_LinkNo=:R"),
                             {{QStringLiteral("R"), keys[0]}})
                     .toInt(),
                 2);
    }

    // One store loading record after record shows each time what a store
    // of its own shows for that record: its fields and only its messages;
    // a load refused or failed leaves nothing of the record before.
    void storeReusedRecordAfterRecord_data() { EngineRows(); }
    void storeReusedRecordAfterRecord()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString(Golden("ImportRecord0.txt") + Golden("ImportRecord1.txt") + "0\t3\r\n"), 3);
        const QList<qint64> keys = RecNos(engine);
        QString text;
        {
            auto store = Store(*s);
            QVERIFY(store->LoadInterfaceRecord(keys[0], QDateTime(), text));
            store->Log_Interface_Msg(QStringLiteral("Client Not Found"), 1, 0, 2, QStringLiteral("ABC123"), 1001, -1);
            store->Log_Interface_Msg(QStringLiteral("Vendor Not Found"), 1, 1, 8, QString(), 0, -1);
            store->CancelInterfaceRecord();
        }
        // Every set-aside stamps the record anew.
        const auto shown = [](TDMLocalInterfaceRecord &Store, const QString &Text) {
            QStringList rows = RowTexts(*Store.MainQueryDataset()) << Text;
            rows.replaceInStrings(QRegularExpression(QStringLiteral("Process_TimeStamp=[^;]*")), QString());
            return rows;
        };
        // What a store with no history shows, used as the expected value. A failed load gives an
        // empty list, which can match nothing from shown, as that ends with the text in any case.
        const auto alone = [&](qint64 Key) {
            auto own = Store(*s);
            QString t;
            if (!own->LoadInterfaceRecord(Key, QDateTime(), t))
                return QStringList();
            const QStringList rows = shown(*own, t);
            own->CancelInterfaceRecord();
            return rows;
        };
        const QStringList first = alone(keys[0]);
        const QStringList second = alone(keys[1]);
        // Makes sure the two records can be told apart by their messages, otherwise a message left
        // over from the first would go unnoticed in the comparisons below.
        QVERIFY(first.join(u' ').contains(QStringLiteral("Vendor Not Found")));
        QVERIFY(!second.join(u' ').contains(QStringLiteral("Vendor Not Found")));

        auto store = Store(*s);
        auto holder = Session(engine);
        auto held = Store(*holder);
        // Stays claimed by another session until the end of the test, so the reused store is
        // refused this record in both rounds.
        QVERIFY(held->LoadInterfaceRecord(keys[2], QDateTime(), text));
        // The second round starts from a refused load, so it also covers going from no record back
        // to one with messages, and from there to one without.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(store->LoadInterfaceRecord(keys[0], QDateTime(), text));
            QCOMPARE(shown(*store, text), first);
            store->CancelInterfaceRecord();
            QVERIFY(store->LoadInterfaceRecord(keys[1], QDateTime(), text));
            QCOMPARE(shown(*store, text), second);
            store->CancelInterfaceRecord();
            // Held elsewhere: no row, none of the record before.
            QVERIFY(!store->LoadInterfaceRecord(keys[2], QDateTime(), text));
            QCOMPARE(store->MainQueryDataset()->RecordCount(), 0);
        }
        QVERIFY(store->LoadInterfaceRecord(keys[0], QDateTime(), text));
        store->CancelInterfaceRecord();
        s->Database->KDVUserPermissions().EnableViewFullCCNo = false;
        QCOMPARE(RaisedText([&] { store->LoadInterfaceRecord(keys[1], QDateTime(), text); }),
                 QStringLiteral("Access Denied, User Permission Setting"));
        // A denied load leaves the dataset closed, while a record held elsewhere leaves no rows in
        // it. In both cases nothing of keys[0], loaded just before, may still be readable.
        QVERIFY(!store->MainQueryDataset()->Active());
        QVERIFY(!store->RecordLoaded());
        s->Database->KDVUserPermissions().EnableViewFullCCNo = true;
        QVERIFY(store->LoadInterfaceRecord(keys[1], QDateTime(), text));
        QCOMPARE(shown(*store, text), second);
        store->CancelInterfaceRecord();
    }

    // Stored locators have 6 characters: a longer one is refused in words,
    // not by the engine.
    void longLocatorIsRefused_data() { EngineRows(); }
    void longLocatorIsRefused()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        QCOMPARE(Store(*s)->ImportFromString(Golden("ImportRecord0.txt")), 1);
        auto search = Store(*s);
        search->PrepareQuery();
        // The first six characters match the locator of the stored record, so a search that
        // silently cut the value would find ABC123 and look successful.
        search->GetParams().ParamByName(QStringLiteral("RecLoc")).SetAsString(QStringLiteral("ABC123XY"));
        QCOMPARE(RaisedText([&] { search->RunQuery(); }),
                 QStringLiteral("Record Locator ABC123XY Is Longer Than 6 Characters"));
    }

    void processingLogRow_data() { EngineRows(); }
    void processingLogRow()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto s = Session(engine);
        auto store = Store(*s);
        QString none;
        // No record has this key, so the load returns false. The store must still accept a log row
        // afterwards, without any record claimed.
        QVERIFY(!store->LoadInterfaceRecord(-1, QDateTime(), none));
        store->SaveProcessingLog(QStringLiteral("Processing Invoice: 1001"));
        store->SaveInterfaceRecords();
        // A log row has no source record, number or locator of its own: it gets IF_Type 4,
        // Source_RecNo -1, IndexNo 0 and a single blank as locator.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select IF_Type || '/' || Source_RecNo || '/' || IndexNo || '/[' "
                                                    "|| RecLoc || ']' from Interface_Text")),
                 QStringLiteral("4/-1/0/[ ]"));
    }
};

// Supplies a main that needs no display. The moc include after it is required because the Q_OBJECT
// class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_InterfaceRecordStore)
#include "tst_InterfaceRecordStore.moc"
