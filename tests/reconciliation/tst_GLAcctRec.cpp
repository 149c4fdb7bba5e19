/*
 * Checks a reconciliation data module without any user interface, against journal lines rewritten
 * at the start of each row. A test opens a session for agency 1, runs the query with its criteria,
 * toggles marks in the client dataset and then saves or refreshes. Results are read from the
 * dataset or, after a save, from JEDtl directly. Toggling and the cleared check work on the
 * dataset's current row, so the cursor position matters throughout.
 */
#include "GLAcctRecLines.h"

#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalGLAcctRec.h"

#include <QtTest>

// The criteria of one query: account, account group, posted and cleared
// status (list positions) and the first creation date.
struct TCriteria
{
    // The defaults filter nothing. For Posted, 1 selects unposted and 2 posted lines; for Cleared,
    // 1 selects cleared and 2 uncleared ones.
    int GLNo = 0, GLGroup = -1, Posted = 0, Cleared = 0;
    // Left invalid, it sets no lower limit.
    QDateTime From;
};
// Lets QtTest keep the struct in a data column and fetch it again. It has to stand outside any
// class, after the full definition.
Q_DECLARE_METATYPE(TCriteria)

// G/L account reconciliation two-tier on each engine: which journal lines
// are listed for the criteria, cleared totals that must agree, a save that
// writes only the marks (whole or not at all) and a refresh that keeps marks.
class tst_GLAcctRec : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    void Exec(TSqlEngine E, const QString &Sql) { m_dbs.Exec(E, Sql); }

    void WriteLines(TSqlEngine E) { GLAcctRecLines::Write(m_dbs, E); }

    // The parameters are filled between PrepareQuery and RunQuery. The module works on the
    // session's connection, so callers declare the session first and it outlives the returned
    // module.
    static std::unique_ptr<TDMLocalGLAcctRec> Query(TSetupSession &S, const TCriteria &C)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalGLAcctRec>(S.Connection.get());
        dm->PrepareQuery();
        TDMLocalGLAcctRec::SetParams(dm->GetParams(), C.GLNo, C.GLGroup, -1, -1, C.Posted, C.Cleared, C.From, QDateTime());
        dm->RunQuery();
        return dm;
    }

    // Line numbers, "*" after a cleared one, sorted.
    static QString Lines(TDMLocalGLAcctRec &Dm)
    {
        // Moves the cursor to the end, so a caller must locate a row again before reading fields.
        // Sorting is by text, which matches number order only because the line numbers all have
        // two digits.
        QStringList lines;
        TClientDataSet &rows = *Dm.MainQueryDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            lines << rows.FieldByName(QStringLiteral("JEDetailNo"))->AsString() + (Dm.IsCleared() ? "*" : "");
        lines.sort();
        return lines.join(u' ');
    }

    // InvertRecord acts on the current row. Throwing when the line is absent keeps a wrong number
    // from flipping some other line.
    static void Toggle(TDMLocalGLAcctRec &Dm, qint64 Line)
    {
        if (!Dm.MainQueryDataset()->Locate(QStringLiteral("JEDetailNo"), Line))
            throw Exception(QStringLiteral("line %1 not listed").arg(Line));
        Dm.InvertRecord();
    }

    // One entry per line of agency 1, such as "11:Y:In". A null mark shows as "-", which keeps a
    // line never marked apart from one unmarked with "N".
    QString Stored(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select cast(JEDetailNo as varchar(20)) || ':' || coalesce(Cleared, '-') "
                                             "|| ':' || Remarks from JEDtl where Agency_LinkNo=1 order by JEDetailNo"));
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("glacctrec")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void listed_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<TCriteria>("criteria");
        QTest::addColumn<QString>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " all") << e << TCriteria{} << "11 12 21* 22";
            QTest::newRow(n + " account") << e << TCriteria{1000} << "11 21*";
            QTest::newRow(n + " account wins over group") << e << TCriteria{1000, 60} << "11 21*";
            QTest::newRow(n + " group") << e << TCriteria{0, 60} << "12";
            QTest::newRow(n + " posted") << e << TCriteria{0, -1, 2} << "11 12";
            QTest::newRow(n + " unposted") << e << TCriteria{0, -1, 1} << "21* 22";
            QTest::newRow(n + " cleared") << e << TCriteria{0, -1, 0, 1} << "21*";
            QTest::newRow(n + " not cleared") << e << TCriteria{0, -1, 0, 2} << "11 12 22";
            QTest::newRow(n + " from 6 Mar") << e << TCriteria{0, -1, 0, 0, QDateTime(QDate(2024, 3, 6), QTime())}
                                             << "21* 22";
        }
    }
    void listed()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TCriteria, criteria);
        QFETCH(QString, lines);
        WriteLines(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = Query(s, criteria);
        QCOMPARE(Lines(*dm), lines);
    }

    // The debit line 11 or the credit line 12 cleared alone does not save;
    // both together do.
    void balanceAndSave_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("second");
        QTest::addColumn<QList<qint64>>("totals");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " debit first") << e << qint64(11) << qint64(12) << QList<qint64>{10000, 0};
            QTest::newRow(n + " credit first") << e << qint64(12) << qint64(11) << QList<qint64>{0, 10000};
        }
    }
    void balanceAndSave()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, first);
        QFETCH(qint64, second);
        QFETCH(QList<qint64>, totals);
        WriteLines(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = Query(s, {0, -1, 0, 2});
        TClientDataSet &rows = *dm->MainQueryDataset();
        Toggle(*dm, first);
        // Starting at -1 shows that both values are really written, since 0 is a valid expected
        // total.
        qint64 debits = -1, credits = -1;
        dm->CalculateTotals(debits, credits);
        QCOMPARE(QList<qint64>({debits, credits}), totals);
        // Computing the totals must leave the cursor on the line just toggled.
        QCOMPARE(rows.FieldByName(QStringLiteral("JEDetailNo"))->AsLargeInt(), first);
        QCOMPARE(RaisedText([&] { dm->CheckBalanced(); }),
                 QStringLiteral("Cleared Debits and Credits Do Not Match -- Cannot Save"));
        Toggle(*dm, second);
        dm->CalculateTotals(debits, credits);
        QCOMPARE(QList<qint64>({debits, credits}), QList<qint64>({10000, 10000}));
        // Passes by not throwing, now that debits and credits are both 10000.
        dm->CheckBalanced();
        rows.Locate(QStringLiteral("JEDetailNo"), 22);
        rows.Edit();
        rows.FieldByName(QStringLiteral("remarks"))->SetAsString(QStringLiteral("Typed"));
        rows.Post();
        dm->ApplyUpdates(QString());
        // Only the marks are written.
        QCOMPARE(Stored(engine), QStringLiteral("11:Y:In,12:Y:Out,21:Y:Fee,22:-:Fee,31:-:Other"));
        // The credit is stored as a negative amount although the totals report it as positive, so
        // the save must not write the client's amount back.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Amount from JEDtl where JEDetailNo=12")).toLongLong(),
                 qint64(-10000));
        // Unmarking writes "N".
        Toggle(*dm, 11);
        dm->ApplyUpdates(QString());
        QCOMPARE(Stored(engine), QStringLiteral("11:N:In,12:Y:Out,21:Y:Fee,22:-:Fee,31:-:Other"));
    }

    void saveTouchingNoRow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " deleted") << e << QStringLiteral("delete from JEDtl where JEDetailNo=12");
            QTest::newRow(n + " other agency") << e << QStringLiteral("update JEDtl set Agency_LinkNo=2 where JEDetailNo=12");
        }
    }
    void saveTouchingNoRow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        WriteLines(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = Query(s, {});
        Toggle(*dm, 11);
        Toggle(*dm, 12);
        Exec(engine, change);
        QCOMPARE(RaisedText([&] { dm->ApplyUpdates(QString()); }), QStringLiteral("Error Updating JEDtl"));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select coalesce(Cleared, '-') from JEDtl where JEDetailNo=11")).toString(),
                 QStringLiteral("-"));
    }

    // Lines still selected take the stored columns, the others go, new ones
    // are not added; marks stay.
    void refreshAll_data() { EngineRows(); }
    void refreshAll()
    {
        QFETCH(TSqlEngine, engine);
        WriteLines(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = Query(s, {0, -1, 0, 2});
        Toggle(*dm, 11);
        Exec(engine, QStringLiteral("update JEDtl set Remarks='Changed', CreditAmount=12000 where JEDetailNo=12"));
        Exec(engine, QStringLiteral("update JEDtl set Cleared='Y' where JEDetailNo=22"));
        Exec(engine, QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, "
                                    "DebitAmount, Remarks) values (13, 13, 1, 1, 1000, 2000, 'New')"));
        // Repeats the criteria of the query above, as the refresh takes them anew as arguments.
        dm->RefreshAllGLAcctRec(0, -1, -1, -1, 0, 2, QDateTime(), QDateTime());
        QCOMPARE(Lines(*dm), QStringLiteral("11* 12"));
        TClientDataSet &rows = *dm->MainQueryDataset();
        QVERIFY(rows.Locate(QStringLiteral("JEDetailNo"), 12));
        QCOMPARE(rows.FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("Changed"));
        QCOMPARE(rows.FieldByName(QStringLiteral("creditAmount"))->AsLargeInt(), qint64(12000));
        // The amount follows the new credit of 12000 and is positive on the client.
        QCOMPARE(rows.FieldByName(QStringLiteral("amount"))->AsLargeInt(), qint64(12000));
    }
};

// No widgets are used here, so the test runs on a plain QCoreApplication.
QTEST_GUILESS_MAIN(tst_GLAcctRec)
#include "tst_GLAcctRec.moc"
