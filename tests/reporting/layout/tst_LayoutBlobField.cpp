/*
 * Sends golden layouts through a section designer, a blob field and a database table, then back
 * into a second designer. Each data row pairs one engine with one golden file, and the databases
 * are created on first use and shared by the rows of that engine. The bytes are compared twice,
 * once as stored in the table and once after the second designer saves them, so a failure shows
 * which half of the trip changed them.
 */
#include "LayoutTestUtil.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include "reporting/layout/TListViewFieldsStrings.h"
#include "reporting/layout/TSectionDesigner.h"
#include "support/TestDatabases.h"

#include <QtTest>

using namespace LayoutTestUtil;

// Layouts kept in the header/footer table's blobs come back byte for byte
// through the blob-field entry points, on each engine.
class tst_LayoutBlobField : public QObject
{
    Q_OBJECT

    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_dbs;

    // The lookup inserts an empty pointer for a new engine, which is then filled, so an engine's
    // schema is created once for its four files. The map keeps ownership and the reference holds
    // until cleanupTestCase clears it.
    TTestDatabase &Db(TSqlEngine engine)
    {
        auto &db = m_dbs[engine];
        if (!db)
            db = TestDatabases::CreateWithSchema(engine, QStringLiteral("layoutblob"));
        return *db;
    }

private slots:
    void cleanupTestCase() { m_dbs.clear(); }

    void blobRoundTrip_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("file");
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *f : {"empty.hex", "text_ext.hex", "picture_png.hex", "shape_grid_listview.hex"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(TestDatabases::EngineName(e), QLatin1String(f))))
                    << e << QString::fromLatin1(f);
    }

    void blobRoundTrip()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, file);
        // The rows of an engine insert into the same table, so the number must differ on each run.
        // Being static, it keeps counting across rows and engines.
        static qint64 nextNo = 1;
        const qint64 no = nextNo++;
        const QByteArray golden = ReadHexFile(file);
        TListViewFieldsStrings fields;
        fields.SetLines({QStringLiteral("Invoice;Amount;Total;80;Y"), QStringLiteral("Invoice;Due Date;Due;40;Y")});

        // Loaded from a golden file and saved into a blob field.
        // Only a layout with list views carries the field lines.
        TListViewFieldsStrings *hostFields = file.startsWith(QLatin1String("shape")) ? &fields : nullptr;
        TSectionDesigner d;
        d.SetListViewFields(hostFields);
        d.LoadFromBytes(golden);
        TClientDataSet out;
        out.FieldDefs().Add(QStringLiteral("Header"), ftBlob);
        out.CreateDataSet();
        out.Append();
        d.SaveToField(*out.FieldByName(QStringLiteral("Header")));
        out.Post();

        // The insert is committed and its transaction object destroyed at the end of the block,
        // before the select starts its own transaction on the same connection.
        auto c = Db(engine).Connect();
        {
            auto t = c->StartTransaction();
            t->Execute(QStringLiteral("insert into ReportHeaderFooter (HeaderFooterNo, Agency_LinkNo, Header) "
                                      "values (:No, :Agency, :Header)"),
                {{QStringLiteral("No"), no}, {QStringLiteral("Agency"), 1},
                    {QStringLiteral("Header"), out.FieldByName(QStringLiteral("Header"))->AsBytes()}});
            t->Commit();
        }
        auto t = c->StartTransaction();
        const QVariant stored = t->SelectValue(
            QStringLiteral("select Header from ReportHeaderFooter where HeaderFooterNo = :No"), {{QStringLiteral("No"), no}});
        t->Commit();
        // Compared as spaced hex, so a mismatch prints as readable byte pairs.
        QCOMPARE(Hex(stored.toByteArray()), Hex(golden));

        // A second dataset filled only from the selected value, so the load below cannot pick up
        // bytes left in the first one.
        TClientDataSet in;
        in.FieldDefs().Add(QStringLiteral("Header"), ftBlob);
        in.CreateDataSet();
        in.Append();
        in.FieldByName(QStringLiteral("Header"))->SetAsBytes(stored.toByteArray());
        in.Post();
        TSectionDesigner back;
        back.SetListViewFields(hostFields);
        int loads = 0;
        // Has to be set before LoadFromField, or the single notification expected below would be
        // missed.
        back.SetOnAfterLoad([&] { ++loads; });
        back.LoadFromField(*in.FieldByName(QStringLiteral("Header")));
        QCOMPARE(loads, 1);
        QCOMPARE(back.SDControlCount(), d.SDControlCount());
        QByteArray again;
        back.SaveToBytes(again);
        QCOMPARE(Hex(again), Hex(golden));
    }
};

QTEST_MAIN(tst_LayoutBlobField)
#include "tst_LayoutBlobField.moc"
