/*
 * Loads, converts, lists, deletes and saves check layouts through the data module and checks the
 * outcome in a designer or by SQL. Every test first calls WriteLayouts, which puts the same two
 * layouts back, so the tests don't depend on each other's order. Those that work on layouts then
 * call PrepareQuery and RunQuery before they touch the main dataset.
 */
#include "SetupFixture.h"

#include "payments/client/TdmLocalNewCheckWriter.h"
#include "payments/ui/LegacyCheckWriterDefaults.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QApplication>
#include <QtTest>

// Check layouts on each engine: the layouts with the items of the older
// format, their conversion into a designer layout, the item kinds, and a
// layout deleted with its items.
class tst_NewCheckWriter : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    void WriteLayouts(TSqlEngine e)
    {
        // The item links go first, as they refer to the layouts and items deleted after them.
        for (const char *t : {"CheckWriterItemLink", "CheckWriterSetup", "CheckWriterItem"})
            m_dbs.Exec(e, QStringLiteral("delete from ") + QString::fromLatin1(t));
        m_dbs.Exec(e, QStringLiteral("insert into CheckWriterSetup (CWNo, Agency_LinkNo, CWName, Suffix, Prefix) values "
                                     "(1001, 1, 'Dollars', 'Dollars', '$')"));
        // Prefix and Suffix stay null here, which is the other case of the conversion.
        m_dbs.Exec(e, QStringLiteral("insert into CheckWriterSetup (CWNo, Agency_LinkNo, CWName) values (1002, 1, 'Bare')"));
        // Layout, item, then left, top, width and height in inches. Both layouts place their items
        // alike, so any difference after conversion comes from the prefix and suffix.
        const QList<QVariantList> items = {{1001, 1, 0.5, 1.0, 3.0, 0.25},
                                           {1001, 2, 6.0, 0.5, 1.5, 0.25},
                                           {1002, 1, 0.5, 1.0, 3.0, 0.25},
                                           {1002, 2, 6.0, 0.5, 1.5, 0.25}};
        for (const QVariantList &i : items)
            m_dbs.Exec(e, QStringLiteral("insert into CheckWriterItemLink (CW_LinkNo, CWItem_LinkNo, Agency_LinkNo, CWLeft, "
                                         "CWTop, CWWidth, CWHeight) values (:C, :K, 1, :L, :T, :W, :H)"),
                       {{"C", i[0]}, {"K", i[1]}, {"L", i[2]}, {"T", i[3]}, {"W", i[4]}, {"H", i[5]}});
    }
    // Rounds with the layout code's own function, so expected and actual pixels can't differ by a
    // rounding rule.
    static int Px(double Inches) { return LayoutUnits::RoundPix(Inches * LayoutUnits::ScreenPixelsPerInchX()); }
    // Gives null when the control is of another kind.
    static TSDText *Text(TSectionDesigner &D, int Index) { return dynamic_cast<TSDText *>(D.SDControls(Index)); }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("newcheckwriter")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void legacyLayout_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("layout");
        QTest::addColumn<int>("items");
        QTest::addColumn<double>("wordsWidth");
        QTest::addColumn<QString>("figuresText");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The suffix becomes a text of its own, making three items, and takes room from the
            // words: 2.1 of their 3.0 inches remain. The prefix adds no item but is put before the
            // figures.
            QTest::newRow(n + " suffix and prefix") << e << qint64(1001) << 3 << 2.1 << QStringLiteral("$«[2]»");
            QTest::newRow(n + " neither") << e << qint64(1002) << 2 << 3.0 << QStringLiteral("«[2]»");
        }
    }
    void legacyLayout()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, layout);
        QFETCH(int, items);
        QFETCH(double, wordsWidth);
        QFETCH(QString, figuresText);
        WriteLayouts(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(s.Connection.get());
        dm->PrepareQuery();
        dm->RunQuery();
        dm->SetCurrentCheckWriterNo(layout);
        QCOMPARE(dm->MainQueryDataset()->FieldByName(QStringLiteral("CWNo"))->AsLargeInt(), layout);
        QCOMPARE(dm->CWItemDataset().RecordCount(), 2);
        TSectionDesigner designer;
        // Set before the conversion, because the texts expected below carry these marks around the
        // item numbers.
        designer.SetFieldCharBegin(QStringLiteral("«"));
        designer.SetFieldCharEnd(QStringLiteral("»"));
        SetupLegacyCheckWriterDefaults(*dm, designer);
        QCOMPARE(designer.SDControlCount(), items);
        TSDText *words = Text(designer, 0);
        QVERIFY(words);
        QCOMPARE(words->OriginalText(), QStringLiteral("«[1]»"));
        QCOMPARE(words->Width(), Px(wordsWidth));
        QCOMPARE(words->Left(), Px(0.5));
        QCOMPARE(words->ItemFont().Name, QStringLiteral("Courier"));
        QCOMPARE(words->ItemFont().Size, 10);
        if (items == 3) {
            TSDText *suffix = Text(designer, 1);
            QCOMPARE(suffix->OriginalText(), QStringLiteral("Dollars"));
            // The suffix starts at 2.7 inches, a gap of 0.1 after the words. With its width of 0.8
            // it ends at 3.5, just where the undivided words item ended (0.5 + 3.0).
            QCOMPARE(suffix->Left(), Px(0.5 + 2.1 + 0.1));
            QCOMPARE(suffix->Width(), Px(0.8));
        }
        // The figures are the last control in both cases, at index 2 with a suffix and index 1
        // without.
        QCOMPARE(Text(designer, items - 1)->OriginalText(), figuresText);
        // Prefix and suffix now live in the layout.
        TClientDataSet &row = *dm->MainQueryDataset();
        // The conversion leaves the row in edit state: the cleared fields are neither posted nor
        // saved until the caller does so.
        QCOMPARE(row.State(), dsEdit);
        QVERIFY(row.FieldByName(QStringLiteral("Prefix"))->IsNull());
        QVERIFY(row.FieldByName(QStringLiteral("Suffix"))->IsNull());
    }

    void itemKinds_data() { EngineRows(); }
    void itemKinds()
    {
        QFETCH(TSqlEngine, engine);
        WriteLayouts(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(s.Connection.get());
        // WriteLayouts has emptied the item table, and an empty table gives an empty list.
        QCOMPARE(dm->GetCWItemList(), QString());
        // Item 2 is inserted before item 1, so the expected list proves sorting by number. Sorting
        // by name would put Amount first as well. Each entry, including the last, ends with a
        // carriage return.
        m_dbs.Exec(engine, QStringLiteral("insert into CheckWriterItem (CWItemNo, CWItem) values (2, 'Amount')"));
        m_dbs.Exec(engine, QStringLiteral("insert into CheckWriterItem (CWItemNo, CWItem) values (1, 'Amount In Words')"));
        QCOMPARE(dm->GetCWItemList(), QStringLiteral("Amount In Words [1]\rAmount [2]\r"));
    }

    void deleteLayoutWithItems_data() { EngineRows(); }
    void deleteLayoutWithItems()
    {
        QFETCH(TSqlEngine, engine);
        WriteLayouts(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(s.Connection.get());
        dm->PrepareQuery();
        dm->RunQuery();
        // Makes 1001 the current row, which is the one Delete removes.
        dm->SetCurrentCheckWriterNo(1001);
        dm->MainQueryDataset()->Delete();
        dm->ApplyUpdates(QStringLiteral("Check Writer"));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from CheckWriterSetup")).toInt(), 1);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from CheckWriterItemLink where CW_LinkNo=1001")).toInt(), 0);
        // The other layout must keep both its items, so the delete has to be limited to the
        // removed layout's number.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from CheckWriterItemLink where CW_LinkNo=1002")).toInt(), 2);
    }

    // A saved layout keeps its stream byte for byte.
    void saveLayoutStream_data() { EngineRows(); }
    void saveLayoutStream()
    {
        QFETCH(TSqlEngine, engine);
        WriteLayouts(engine);
        TSetupSession s(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalNewCheckWriter>(s.Connection.get());
        dm->PrepareQuery();
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        rows.Append();
        // The key is taken from the data module, so the check below finds the row by its name
        // instead.
        rows.FieldByName(QStringLiteral("CWNo"))->SetAsLargeInt(dm->RecNoIndex());
        rows.FieldByName(QStringLiteral("CWName"))->SetAsString(QStringLiteral("New"));
        // The length is given because the second byte is zero; without it the array would stop
        // after one byte. The zero and the 0xFF would also show up any handling of the stream as
        // text.
        const QByteArray stream("\x01\x00\xff layout", 10);
        rows.FieldByName(QStringLiteral("CWSection"))->SetAsBytes(stream);
        rows.Post();
        dm->ApplyUpdates(QStringLiteral("Check Writer"));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select CWSection from CheckWriterSetup where CWName='New'")).toByteArray(),
                 stream);
    }
};

// Unlike a test without a GUI, this one creates a full application object, which the designer and
// its text controls work under.
QTEST_MAIN(tst_NewCheckWriter)
#include "tst_NewCheckWriter.moc"
