/*
 * Saves new and changed items through TdmServerSfwItem and compares the outcome with what a save
 * row by row gives. Delta makes the JSON of new rows with a chosen fault, ApplyError turns a save
 * into its error text, and Count reads committed data over a connection of its own. One database
 * per engine serves all the tests, so each of them calls Clear before it opens a session and ties
 * a module to it. Beyond errors, the tests look at what events see in mid-save, what the debug log
 * holds, and how generated keys and defaults reach the rows.
 */
#include "ServerTestModules.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "platform/sql/TSqlTransaction.h"
#include <QRegularExpression>
#include <QtTest>
#include <map>

using namespace ServerTestTables;

// New and changed rows of one statement go to the database as one batch. A
// failing row must raise what it raises when rows go one by one, leave
// nothing saved, and statements run by events in between must see every
// earlier row.
class tst_ServerBatchedApply : public QObject
{
    Q_OBJECT
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;

    // at throws for an engine that initTestCase didn't set up, where the index operator would add
    // an empty pointer and the dereference would follow it.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }
    // The namespace has to be named: inside the class the member Exec hides the helper of the same
    // name.
    void Exec(TSqlEngine e, const QString &Sql) { ServerTestTables::Exec(Db(e), Sql); }
    // Sees committed rows only, as it connects anew for each call, so rows of a save still under
    // way don't count. It serves for any single number, a key included.
    qint64 Count(TSqlEngine e, const QString &Sql)
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectValue(Sql).toLongLong();
    }
    // Lines go first because they belong to items.
    void Clear(TSqlEngine e)
    {
        Exec(e, "delete from SFW_ITEMLINE");
        Exec(e, "delete from SFW_ITEM");
    }

    // Rows new items; the one at Bad carries the fault.
    static QString Delta(TdmServerSfwItem &M, int Rows, int Bad, const QString &Fault)
    {
        // A Bad of -1 matches no row and gives a delta without a fault. The rows aren't merged, so
        // all of them go out as new.
        auto ds = ClientDataset(M);
        for (int i = 0; i < Rows; ++i) {
            QString code = QStringLiteral("C%1").arg(i);
            QString name = QStringLiteral("Item %1").arg(i);
            if (i == Bad) {
                // The copy takes the code of row 0, so this fault needs a Bad above 0; at 0 the
                // row would just get its own code.
                if (Fault == QLatin1String("duplicate"))
                    code = QStringLiteral("C0");
                else if (Fault == QLatin1String("too long"))
                    name = QString(41, QLatin1Char('n'));
                else if (Fault == QLatin1String("null"))
                    code.clear();
            }
            ds->Append();
            ds->FieldByName("ITEMNO")->SetAsLargeInt(-2 - i);
            // For the missing value the field isn't touched at all, so the row is sent without a
            // CODE and not with an empty one.
            if (!code.isEmpty())
                ds->FieldByName("CODE")->SetAsString(code);
            ds->FieldByName("NAME")->SetAsString(name);
            ds->Post();
        }
        return DeltaJSON(*ds);
    }

    // Without the key PostgreSQL quotes from the failing row.
    static QString WithoutKey(QString Message)
    {
        // The two runs of a failing save draw different generated keys, so their texts would
        // differ in the number alone. For example, "contains (57," becomes "contains (#,".
        static const QRegularExpression key(QStringLiteral("contains \\(\\d+,"));
        return Message.replace(key, QStringLiteral("contains (#,"));
    }
    // An empty result means that the save went through, so callers that expect a failure check
    // that the text isn't empty.
    static QString ApplyError(TdmServerSfwItem &M, const QString &Json)
    {
        try {
            M.ApplyUpdatesJSON(Json);
        } catch (const Exception &e) {
            return WithoutKey(e.Message());
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        // The schema comes first, then the test tables are added to it. The map keeps each
        // database alive until cleanupTestCase.
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("srvbatch"));
            ServerTestTables::Create(*m_dbs[int(e)]);
        }
    }
    void cleanupTestCase() { m_dbs.clear(); }

    void failingRowRaisesAsAloneAndSavesNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // empty: the engine's own text
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " duplicate in the middle") << e << 5 << 3 << "duplicate" << "Item Code Already Exists.";
            QTest::newRow(n + " too long first") << e << 4 << 0 << "too long"
                                                 << TdmBaseDataSnap::ValueTooLongMessage("NAME", 40);
            // The message is left empty because the engines word this error differently; here the
            // row-by-row run alone sets what is expected.
            QTest::newRow(n + " missing value last") << e << 4 << 3 << "null" << "";
            // Past the first batch: those rows are written and must go too.
            QTest::newRow(n + " duplicate after a full batch") << e << 2600 << 2450 << "duplicate"
                                                               << "Item Code Already Exists.";
        }
    }
    void failingRowRaisesAsAloneAndSavesNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, rows);
        QFETCH(int, bad);
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Clear(engine);
        // A row stored before the save. The count of 1 afterwards shows that the failed rows are
        // gone and that this one stayed.
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000001, 1, 'KEPT', 'Kept')");
        auto session = ServerTestTables::Session(Db(engine));

        TdmServerSfwItem alone;
        // This module sends its rows one by one and supplies the yardstick. It has to leave
        // nothing behind, or a leftover C0 would make the batched run fail at its first row for
        // another reason.
        alone.BatchRows = false;
        alone.SetDatabaseDM(session.get());
        const QString aloneError = ApplyError(alone, Delta(alone, rows, bad, fault));
        // Two successful saves would compare as equal too, so the yardstick must really be an
        // error.
        QVERIFY(!aloneError.isEmpty());

        TdmServerSfwItem batched;
        batched.SetDatabaseDM(session.get());
        const QString batchedError = ApplyError(batched, Delta(batched, rows, bad, fault));
        QCOMPARE(batchedError, aloneError);
        if (!message.isEmpty())
            QCOMPARE(batchedError, message);
        // The module keeps the message with the key in it, so it needs the same replacement before
        // it can be compared.
        QCOMPARE(WithoutKey(batched.GetExceptionMsg()), batchedError);
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM"), qint64(1));
        QCOMPARE(batched.DatabaseConnectionCount(), 0);

        // The session works on, and the same rows without the fault go in.
        QVERIFY(batched.ApplyUpdatesJSON(Delta(batched, rows, -1, QString())) > 0);
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM"), qint64(rows + 1));
    }

    // Events that run statements see the rows before them in the database,
    // and the after-update event sees its own row.
    void eventsSeeEarlierRows_data() { EngineRows(); }
    void eventsSeeEarlierRows()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        // The definitions are created by hand so that there is something to hang the event on
        // before the first save.
        m.CreateVeskoFieldDefs(m.VeskoFieldDefs());
        QList<qint64> before, after;
        // Counts on the session's own write transaction. The class's Count would miss the rows
        // here, as they aren't committed while the save runs.
        auto count = [&] {
            return session->ReadWriteTransaction()->SelectValue(QStringLiteral("select count(*) from SFW_ITEM")).toLongLong();
        };
        // With four rows the event must count 0, 1, 2 and 3: a row still held back for the batch
        // when the next event runs would make a number too low.
        m.VeskoFieldDefs().OnBeforeProcessUpdates = [&](TClientDataSet &, TUpdateKind, TVeskoFieldDefs &, bool &) {
            before << count();
        };
        const QString json = Delta(m, 4, -1, QString());
        QVERIFY(m.ApplyUpdatesJSON(json) > 0);
        QCOMPARE(before, (QList<qint64>{0, 1, 2, 3}));

        Clear(engine);
        // The first event is taken off so that the second pass shows what the after event brings
        // about alone. The same JSON can be saved again because the table was emptied and its
        // codes are free.
        m.VeskoFieldDefs().OnBeforeProcessUpdates = nullptr;
        m.VeskoFieldDefs().OnAfterProcessUpdates = [&](TClientDataSet &, TUpdateKind, TVeskoFieldDefs &, bool &) {
            after << count();
        };
        QVERIFY(m.ApplyUpdatesJSON(json) > 0);
        // Each count includes the row the event was raised for, so the series starts at 1.
        QCOMPARE(after, (QList<qint64>{1, 2, 3, 4}));
    }

    // Rows held for one batch each log their own values, read after the
    // whole batch went out.
    void heldRowsLogTheirOwnValues_data() { EngineRows(); }
    void heldRowsLogTheirOwnValues()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        auto ds = ClientDataset(m);
        // Engine number and row number are part of both texts: for engine 1, row 2 has code H12
        // and name "Held 1 2".
        for (int i = 0; i < 3; ++i)
            AddItem(*ds, -2 - i, QStringLiteral("H%1%2").arg(int(engine)).arg(i),
                    QStringLiteral("Held %1 %2").arg(int(engine)).arg(i));
        QCOMPARE(ApplyError(m, DeltaJSON(*ds)), QString());
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM where NAME like 'Held %'"), qint64(3));
        const QString log = DebugLog().LogList();
        for (int i = 0; i < 3; ++i) {
            // Each engine's own texts: the log keeps the other engine's run too.
            const QString code = QStringLiteral("CODE=H%1%2").arg(int(engine)).arg(i);
            const QString name = QStringLiteral("NAME=Held %1 %2").arg(int(engine)).arg(i);
            // Code and name have to stand in the same parameter line. Values read from the wrong
            // row after the batch went out would leave at least one pair without a match.
            bool found = false;
            for (const QString &line : log.split(QLatin1Char('\n')))
                found = found || (line.contains(QLatin1String("[Params]")) && line.contains(code) && line.contains(name));
            QVERIFY2(found, qPrintable(code + QLatin1Char(' ') + name + QLatin1String(" not in:\n") + log));
        }
    }

    // Changed rows share one statement as new rows do; a row changed by
    // someone else in the meantime fails the save.
    void changedRowsInOneBatch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("oneGone");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " all there") << e << false;
            QTest::newRow(n + " one deleted meanwhile") << e << true;
        }
    }
    void changedRowsInOneBatch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, oneGone);
        Clear(engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        auto ds = ClientDataset(m);
        // Stores each item and gives the client an equal copy. Both places of %1 in the statement
        // are filled by the one argument, so item 900000100 has code K900000100.
        for (int i = 0; i < 5; ++i) {
            Exec(engine, QStringLiteral("insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (%1, 1, 'K%1', 'Old')")
                             .arg(900000100 + i));
            AddItem(*ds, 900000100 + i, QStringLiteral("K%1").arg(900000100 + i), QStringLiteral("Old"));
        }
        // Makes the copies count as read from the server, so the edits below go out as changes and
        // not as new rows.
        ds->MergeChangeLog();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            ds->Edit();
            ds->FieldByName("NAME")->SetAsString(QStringLiteral("New"));
            ds->Post();
        }
        // The fourth of five rows disappears after the client took its copy, so the batch has rows
        // that can be changed both before and after the one that can't.
        if (oneGone)
            Exec(engine, "delete from SFW_ITEM where ITEMNO=900000103");
        const QString error = ApplyError(m, DeltaJSON(*ds));
        QCOMPARE(error, oneGone ? QStringLiteral("Error Updating SFW_ITEM") : QString());
        // In the failing case the four rows that still exist must keep their old name, so the
        // count is 0 and not 4.
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM where NAME='New'"), oneGone ? qint64(0) : qint64(5));
    }

    // The keys the server gives the new rows of a request reach each row's
    // own lines, also past the rows a small table keeps as they were posted.
    void newKeysReachTheirLines_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("rows");
        for (TSqlEngine e : TestDatabases::Engines())
            for (int rows : {3, 40})
                QTest::addRow("%s %d rows", qPrintable(TestDatabases::EngineName(e)), rows) << e << rows;
    }
    void newKeysReachTheirLines()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, rows);
        Clear(engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        auto ds = ClientDataset(m);
        // The nested dataset belongs to the item the outer dataset stands on, so lines appended
        // right after AddItem become that item's lines.
        TClientDataSet &lines = *static_cast<TDataSetField *>(ds->FieldByName("LINES"))->NestedDataSet();
        for (int i = 0; i < rows; ++i) {
            AddItem(*ds, -2 - i, QStringLiteral("L%1").arg(i), QStringLiteral("Lined %1").arg(i));
            for (int j = 0; j < 2; ++j) {
                lines.Append();
                // Line keys start at -1000 and go down by two per item: for 40 items they end at
                // -1079, while the item keys end at -41, so the two ranges don't meet.
                lines.FieldByName("LINENO")->SetAsLargeInt(-1000 - 2 * i - j);
                lines.FieldByName("ITEMNO")->SetAsLargeInt(-2 - i);
                // The text names the item the line was made for, for example L3-1. It stays as it
                // is when the keys are replaced and so shows later where the line belongs.
                lines.FieldByName("DESCR")->SetAsString(QStringLiteral("L%1-%2").arg(i).arg(j));
                lines.Post();
            }
        }
        // The save returns the key given to the first new row, which the next count compares with
        // the stored row L0.
        const qint64 first = m.ApplyUpdatesJSON(DeltaJSON(*ds));
        QVERIFY2(first > 0, qPrintable(m.GetExceptionMsg()));
        QCOMPARE(Count(engine, "select ITEMNO from SFW_ITEM where CODE='L0'"), first);
        QCOMPARE(Count(engine, "select count(distinct ITEMNO) from SFW_ITEM where ITEMNO > 0"), qint64(rows));
        QCOMPARE(Count(engine, "select count(distinct LINENO) from SFW_ITEMLINE where LINENO > 0"), qint64(2 * rows));
        // Joins by the new keys and checks the text against the item's code. The dash in the
        // pattern keeps L3 from matching a line of L30. A line under the wrong item fails the
        // pattern, and one without an item drops out of the join.
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEMLINE l join SFW_ITEM i on i.ITEMNO=l.ITEMNO "
                               "where l.DESCR like i.CODE || '-%'"),
                 qint64(2 * rows));
    }

    // A new row without a value takes its definition's default; a generated
    // key the definitions do not let the server assign is refused whole.
    void newRowDefaultsAndKeyRules_data() { EngineRows(); }
    void newRowDefaultsAndKeyRules()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = ServerTestTables::Session(Db(engine));
        TdmServerSfwItem m;
        m.SetDatabaseDM(session.get());
        // The definitions must exist before the default can be set on NAME, and the later save has
        // to use these very objects.
        m.CreateVeskoFieldDefs(m.VeskoFieldDefs());
        m.VeskoFieldDefs().FindField(QStringLiteral("NAME"))->DefaultValue = QStringLiteral("Unnamed");
        auto ds = ClientDataset(m);
        AddItem(*ds, -2, QStringLiteral("D1"), QStringLiteral("Named"));
        // This row has no NAME, while the row before it has one, so a single save shows the
        // default filling a gap and leaving a given value alone.
        ds->Append();
        ds->FieldByName("ITEMNO")->SetAsLargeInt(-3);
        ds->FieldByName("CODE")->SetAsString(QStringLiteral("D2"));
        ds->Post();
        const QString json = DeltaJSON(*ds);
        QCOMPARE(ApplyError(m, json), QString());
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM where CODE='D1' and NAME='Named'"), qint64(1));
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM where CODE='D2' and NAME='Unnamed'"), qint64(1));

        Clear(engine);
        // The same JSON was accepted a moment ago and the table is empty again, so the refusal
        // comes from the key rule and not from the rows. Neither of the two rows may be stored.
        m.VeskoFieldDefs().FindField(QStringLiteral("ITEMNO"))->Flags.Exclude(tffAutoAssign);
        QCOMPARE(ApplyError(m, json), QStringLiteral("Error Message"));
        QCOMPARE(Count(engine, "select count(*) from SFW_ITEM"), qint64(0));
    }
};

// The class with Q_OBJECT is declared in a source file, so the code moc generates for it has to be
// included below, where the class is already known.
QTEST_GUILESS_MAIN(tst_ServerBatchedApply)
#include "tst_ServerBatchedApply.moc"
