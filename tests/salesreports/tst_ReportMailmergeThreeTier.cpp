/*
 * Logs a desktop client in to a test application server, builds a two-column report there, has the
 * mail merge file written and compares its lines. For each engine, initTestCase prepares a
 * database, a clerk, an alias and the report books, and the server starts once both aliases exist.
 * The engine's integer value indexes m_engines and m_aliases, so a test picks its database by the
 * alias it logs in with.
 */
#include "framework/ThreeTierServer.h"
#include "support/ReportFixture.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalReportGenerator.h"
#include "salesreports/server/TDMReportGeneratorReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
// Shared by AddClerk and LogIn, which have to agree on it.
const QString kReportMailmergePassword = QStringLiteral("Report#Desk8");
} // namespace

// The desktop's mail merge of a user-defined report through the
// application server: the whole file comes from the server in one call,
// and no rows reach the client.
class tst_ReportMailmergeThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("RGDESK3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Head Office', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::AddClerk(*f, QStringLiteral("RGDESK"), kReportMailmergePassword, 1, 2);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            TReportFixture::FillBooks([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
        }
        m_server = std::make_unique<TThreeTierServer>();
        TDMLocalReportGenerator::MailmergeDelimiter = QStringLiteral(",");
    }
    void cleanupTestCase()
    {
        // Takes things down in the reverse of their use: first the server, then the pools, and the
        // databases last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void directMailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void directMailmerge()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("RGDESK"), kReportMailmergePassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalReportGenerator>(&client->Connection);
        TDMReportGeneratorReport &r = dm->ReportDefinition();
        r.NewReport();
        TClientDataSet &c = r.ReportColumnsCDS();
        int index = 0;
        // The place in this list gives IndexNo, and so the order of the columns: 5 is "Client
        // Name" and 14 is "Total Fare" in the heading checked below.
        for (int field : {5, 14}) {
            c.Append();
            c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(field);
            c.FieldByName(QStringLiteral("Level"))->SetAsInteger(0);
            c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(index++);
            c.Post();
        }
        r.Normalise();
        QVERIFY(!r.HasCalcFields() && !r.HasSortFields());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("DateRangeType")).SetAsInteger(0);
        p.ParamByName(QStringLiteral("FromDate")).SetValue(QDate(2024, 3, 1));
        p.ParamByName(QStringLiteral("ToDate")).SetValue(QDate(2024, 3, 5));
        // The definition travels to the server as a JSON parameter, so it is saved only after
        // Normalise.
        p.ParamByName(QStringLiteral("ReportDef")).SetAsString(r.SaveReportAsJSON());
        const QString file = m_dir.filePath(QStringLiteral("remote.txt"));
        dm->GenerateMailmerge(file);
        // The client's dataset was never opened, which shows that the rows did not pass through
        // it.
        QVERIFY(!dm->Level1CDS().Active());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Without a sort the rows come in the server's order.
        QList<QByteArray> lines = f.readAll().split('\n');
        // The heading is taken off before sorting, which would otherwise mix it with the rows.
        // Splitting at the line feed leaves the carriage return on each line.
        QCOMPARE(lines.takeFirst(), QByteArray("\"Client Name\",\"Total Fare\"\r"));
        std::sort(lines.begin(), lines.end());
        // The sort is by bytes, so "100.00" comes before "30.00". The empty entry is what follows
        // the last line feed, and the lone carriage return is a blank line in the file. The quotes
        // keep the comma in "Baker, Anna" from acting as the delimiter.
        QCOMPARE(lines, (QList<QByteArray>{"", "\r", "\"Baker, Anna\",\"11.00\"\r", "\"Delta Group\",\"100.00\"\r",
                                           "\"Delta Group\",\"30.00\"\r", "\"Delta Group\",\"50.00\"\r"}));
    }
};

QTEST_MAIN(tst_ReportMailmergeThreeTier)
#include "tst_ReportMailmergeThreeTier.moc"
