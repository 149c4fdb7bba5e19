// Field types of query results follow the columns' declared types, so an
// empty result is typed and a text field is as wide as its column: the
// session module's read-only dataset and the server's query-result dataset.
#include "database/session/BaseDatabaseDM.h"
#include "support/SqlEngineMetaType.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>
#include <QUuid>

// Checks that two dataset classes report the declared type and size of a column whether or not the
// query returned a row. One table per engine is created up front with a single row, and its
// databases stay in a shared array until the end. A common row builder combines engines, empty or
// filled results and columns, and is told which dataset's field types to expect. Each test row
// then opens its own session or connection and asks for an ID that exists or one that doesn't. The
// metatype declaration lets the test table carry TFieldType values.
Q_DECLARE_METATYPE(TFieldType)

class tst_ResultFields : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestDatabase> m_dbs[2];

    // The alias ends in eight hex digits of a random UUID, so sessions opened by successive rows
    // don't meet under one name. The engine's numeric value indexes m_dbs, which has two places,
    // so it must be 0 or 1 and initTestCase must have filled that place.
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine Engine)
    {
        const QString alias = QStringLiteral("RF%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        auto s = m_dbs[int(Engine)]->NewSession(alias);
        s->SetAppUserName(QStringLiteral("bob"));
        return s;
    }

    static void columns(bool ServerDataSet)
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("column");
        QTest::addColumn<TFieldType>("type");
        QTest::addColumn<int>("size");
        // The two datasets describe the same column with different field types, so only these
        // three expectations depend on the flag; integer, date and boolean are the same for both.
        const TFieldType text = ServerDataSet ? ftString : ftWideString;
        const TFieldType money = ServerDataSet ? ftFloat : ftCurrency;
        const TFieldType stamp = ServerDataSet ? ftDateTime : ftTimeStamp;
        for (TSqlEngine e : TestDatabases::Engines()) {
            for (bool empty : {true, false}) {
                const QString n = TestDatabases::EngineName(e) + (empty ? QStringLiteral(", no rows: ") : QStringLiteral(", one row: "));
                auto row = [&](const char *why, const char *column, TFieldType type, int size) {
                    QTest::newRow(qPrintable(n + why)) << e << empty << QString(column) << type << size;
                };
                row("integer", "ID", ftLargeint, 0);
                row("money is exact", "AMOUNT", money, 0);
                // The stored value 'Short' has 5 characters, so a size of 60 can only come from
                // the column's declaration.
                row("text is as wide as its column, not its longest value", "NAME", text, 60);
                row("text that is null in the row", "NOTE", text, 10);
                row("date", "D", ftDate, 0);
                row("timestamp", "TS", stamp, 0);
                row("boolean", "B", ftBoolean, 0);
            }
        }
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("resfields"));
            auto c = m_dbs[int(e)]->Connect();
            auto t = c->StartTransaction();
            t->ExecuteDirect("create table RF (ID integer not null primary key, AMOUNT numeric(18,2), NAME varchar(60), "
                             "NOTE varchar(10), D date, TS timestamp, B boolean)");
            // The table is committed before the insert because Firebird doesn't let a statement
            // use a table whose creation is still uncommitted.
            t->Commit();
            t->Start();
            t->Execute("insert into RF (ID, AMOUNT, NAME, D, TS, B) values (1, 12.5, 'Short', :D, :TS, :B)",
                       {{"D", QDate(2026, 1, 2)}, {"TS", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))}, {"B", true}});
            t->Commit();
        }
    }
    void cleanupTestCase()
    {
        for (auto &db : m_dbs)
            db.reset();
    }

    void sessionDataSet_data() { columns(false); }
    void sessionDataSet()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, empty);
        QFETCH(QString, column);
        QFETCH(TFieldType, type);
        QFETCH(int, size);
        auto s = Session(engine);
        // The only row has ID 1, so asking for ID 0 gives a result with columns but no rows.
        TClientDataSet &ds = s->RunQuery(QStringLiteral("select * from RF where ID = %1").arg(empty ? 0 : 1), false, false);
        QCOMPARE(ds.RecordCount(), empty ? 0 : 1);
        TField *f = ds.FieldByName(column);
        QCOMPARE(f->DataType(), type);
        QCOMPARE(f->Size(), size);
        // A decimal with cents used to be refused as a whole-number field.
        if (!empty)
            QCOMPARE(ds.FieldByName("AMOUNT")->AsCurrency(), qint64(1250));
    }

    void serverDataSet_data() { columns(true); }
    void serverDataSet()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, empty);
        QFETCH(QString, column);
        QFETCH(TFieldType, type);
        QFETCH(int, size);
        auto c = m_dbs[int(engine)]->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        auto q = t->Prepare(QStringLiteral("select * from RF where ID = %1").arg(empty ? 0 : 1));
        TQueryResultDataSet ds(q->Open());
        // Nothing has moved the dataset yet, so being at the end here means that the query
        // returned no rows.
        QCOMPARE(ds.Eof(), empty);
        TField *f = ds.FieldByName(column);
        QCOMPARE(f->DataType(), type);
        QCOMPARE(f->Size(), size);
    }
};

QTEST_GUILESS_MAIN(tst_ResultFields)
#include "tst_ResultFields.moc"
