/*
 * Builds a report definition in memory, sends it with a date range through a logged-in client of a
 * loopback application server, and compares the returned datasets and the exported text with
 * literal results, once per database engine. Set-up fills a database per engine, registers an
 * alias for each and only then starts the one server that the test rows share. Each row logs in
 * through its engine's alias, and the same criteria serve both remote calls.
 */
#include "framework/ThreeTierServer.h"
#include "support/ReportFixture.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "proxy/TdmServerReportGeneratorClient.h"
#include "salesreports/server/TDMReportGeneratorReport.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kReportRunPassword = QStringLiteral("Report#Gen7");
} // namespace

// A user-defined report through the application server on loopback: the
// definition and criteria go as parameters, the folded rows with their
// nested second level and the direct export text come back as in-process.
class tst_ReportRunThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), as is m_aliases, so an engine value has to be 0 or 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    static QString Definition()
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        TClientDataSet &c = r.ReportColumnsCDS();
        // Each row gives FieldNo, Level, Calculation and Sort. The two Level 0 rows come back as
        // L1C1 and L1C2, the two Level 1 rows as L2C1 and L2C2 in the nested dataset. Field 14
        // stands in both levels: with Calculation 1 on the outer one it returns the sum of the
        // inner rows, 5000 + 3000 + 10000 = 18000.
        const int cols[][4] = {{5, 0, 0, 0}, {14, 0, 1, 0}, {1134, 1, 0, 1}, {14, 1, 0, 0}};
        int index = 0;
        for (const auto &col : cols) {
            c.Append();
            c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(col[0]);
            c.FieldByName(QStringLiteral("Level"))->SetAsInteger(col[1]);
            c.FieldByName(QStringLiteral("Calculation"))->SetAsInteger(col[2]);
            c.FieldByName(QStringLiteral("Sort"))->SetAsInteger(col[3]);
            c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(index++);
            c.Post();
        }
        return r.SaveReportAsJSON();
    }

    static TParams Criteria()
    {
        TParams p;
        p.CreateParam(ftString, QStringLiteral("ReportDef")).SetValue(Definition());
        p.CreateParam(ftInteger, QStringLiteral("DateRangeType")).SetValue(0);
        p.CreateParam(ftDate, QStringLiteral("FromDate")).SetValue(QDate(2024, 3, 1));
        p.CreateParam(ftDate, QStringLiteral("ToDate")).SetValue(QDate(2024, 3, 5));
        return p;
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("RPTGEN3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Head Office', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::AddClerk(*f, QStringLiteral("RGCLERK"), kReportRunPassword, 1, 2);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            TReportFixture::FillBooks([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first and its pools next, so that neither still holds a database when
        // the fixtures are dropped.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("RGCLERK"), kReportRunPassword);
        // Works over the client's connection, so client must outlive it; being declared later, it
        // is destroyed first.
        TdmServerReportGeneratorClient methods(client->Connection.TransportClient(), false);
        const TParams criteria = Criteria();

        std::unique_ptr<TClientDataSet> ds = methods.GetData(&criteria);
        QVERIFY(ds);
        QStringList rows;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList inner;
            // Fetched again for each outer row, since the nested rows belong to the row the cursor
            // is on. The cast is unchecked and relies on Level2 being a dataset field.
            TClientDataSet &level2 = *static_cast<TDataSetField *>(ds->FieldByName(QStringLiteral("Level2")))->NestedDataSet();
            for (level2.First(); !level2.Eof(); level2.Next())
                inner << level2.FieldByName(QStringLiteral("L2C1"))->AsString() + QLatin1Char(':')
                             + level2.FieldByName(QStringLiteral("L2C2"))->AsString();
            rows << ds->FieldByName(QStringLiteral("L1C1"))->AsString() + QLatin1Char('=')
                        + ds->FieldByName(QStringLiteral("L1C2"))->AsString() + QLatin1Char('[') + inner.join(QLatin1Char(';'))
                        + QLatin1Char(']');
        }
        // Other agencies' invoices never show.
        QCOMPARE(rows.join(QLatin1Char('|')),
                 QStringLiteral("Baker, Anna=1100[20011:1100]|Delta Group=18000[40011:5000;40012:3000;40021:10000]"));

        // Preset to a text that isn't an export, so a call that leaves it untouched fails the
        // comparison.
        QString out = QStringLiteral("unset");
        methods.DirectExportReport(&criteria, out, QStringLiteral(","));
        // The export is flat: one line for each nested row, with the client repeated. The first
        // Total Fare is here the row's own fare, 50.00 for 40011, not the folded 18000 of the
        // dataset. The quotes keep the comma in "Baker, Anna" from reading as a separator.
        QCOMPARE(out, QStringLiteral("\"Client Name\",\"Total Fare\",\"Booking Rec No\",\"Total Fare\"\r\n"
                                     "\"Baker, Anna\",\"11.00\",\"20011\",\"11.00\"\r\n"
                                     "\"Delta Group\",\"50.00\",\"40011\",\"50.00\"\r\n"
                                     "\"Delta Group\",\"30.00\",\"40012\",\"30.00\"\r\n"
                                     "\"Delta Group\",\"100.00\",\"40021\",\"100.00\"\r\n"));
    }
};

QTEST_MAIN(tst_ReportRunThreeTier)
#include "tst_ReportRunThreeTier.moc"
