/*
 * Exports a small report twice per case, once with a harmless criterion and once with a hostile
 * one, and compares the statements the application server ran. A log listener gathers the invoice
 * statements in a list shared through a mutex, and Export empties that list before a run and hands
 * it back afterwards. The listener is registered before the server starts and removed after the
 * server is gone. Because the list is shared, two exports must not overlap.
 */
#include "database/login/LoginFixture.h"
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"
#include "support/ReportFixture.h"
#include "ReportCriteriaCases.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "foundation/log/DebugLog.h"
#include "proxy/TdmServerReportGeneratorClient.h"
#include "salesreports/server/TDMReportGeneratorReport.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kReportCriteriaPassword = QStringLiteral("Right#Pass7");

// The report statements the server ran, as the statement log saw them.
QMutex g_lock;
QStringList g_selects;

// A module logs the text of each statement it starts after "[SQL] ", the
// stamp and session before it.
void KeepReportSelect(const QString &Line)
{
    const qsizetype at = Line.indexOf(QLatin1String("[SQL] "));
    // Case-sensitive match on the alias, so the "from Invoice" count at the end of criteria()
    // would not be kept.
    if (at < 0 || !Line.contains(QLatin1String("From Invoice I")))
        return;
    QMutexLocker l(&g_lock);
    // Cutting at the marker drops the stamp and session, which would make two equal statements
    // compare unequal.
    g_selects << Line.mid(at);
}
} // namespace

// A user-defined report's criteria typed by a client reach the server as
// values: whatever a text criterion holds, the application server runs the
// statement a harmless value gives, and a list item that is no code or
// number is refused before any statement runs.
class tst_ReportCriteriaThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine); an engine that TestDatabases does not list leaves its slot null.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    static QString Definition()
    {
        TDMReportGeneratorReport r;
        r.NewReport();
        TClientDataSet &c = r.ReportColumnsCDS();
        c.Append();
        c.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(1134);
        c.FieldByName(QStringLiteral("Level"))->SetAsInteger(0);
        c.FieldByName(QStringLiteral("IndexNo"))->SetAsInteger(0);
        c.Post();
        return r.SaveReportAsJSON();
    }

    // The export's output, or the error's text; Selects gets the report's statements.
    QString Export(TSqlEngine E, const QVariantMap &Criteria, QStringList &Selects)
    {
        auto client = m_server->LogIn(m_aliases[int(E)], QStringLiteral("RGUSER"), kReportCriteriaPassword);
        // Uses the connection owned by client, so client must stay alive until the export is over.
        TdmServerReportGeneratorClient rg(client->Connection.TransportClient(), false);
        TParams p;
        p.CreateParam(ftString, QStringLiteral("ReportDef"), ptInput).SetValue(Definition());
        // Only an int travels as ftInteger; other values, the hostile text among them, go as
        // ftString.
        for (auto it = Criteria.cbegin(); it != Criteria.cend(); ++it)
            p.CreateParam(it.value().metaType().id() == QMetaType::Int ? ftInteger : ftString, it.key(), ptInput)
                .SetValue(it.value());
        {
            // Cleared after the login and just before the export. The lock is given up before the
            // call, since the listener takes it while the server is working.
            QMutexLocker l(&g_lock);
            g_selects.clear();
        }
        QString out;
        try {
            rg.DirectExportReport(&p, out, QStringLiteral("\t"));
        } catch (const Exception &e) {
            // The error's text takes the place of the output, so criteria() can compare a refusal
            // like a result.
            out = e.Message();
        }
        QMutexLocker l(&g_lock);
        Selects = g_selects;
        return out;
    }

private slots:
    void initTestCase()
    {
        // Both registry roots point at files in the temporary directory before a fixture or alias
        // is made.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("RGC3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Books', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TReportFixture::FillBooks([&f](const QString &Sql, const QVariantMap &Params) { f->Exec(Sql, Params); });
            TThreeTierServer::AddClerk(*f, QStringLiteral("RGUSER"), kReportCriteriaPassword, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        DebugLog().SetLogPriority(0);
        DebugLog().RegisterListener(&KeepReportSelect);
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Order matters: the server lets go of its connections, the pools are emptied, and only
        // then are the engine fixtures released.
        m_server.reset();
        DebugLog().RegisterListener(&KeepReportSelect, true);
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void criteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QVariantMap>("with");
        QTest::addColumn<bool>("list");
        // The number in the row name is the last value of With, or 0 when it is empty, which tells
        // apart cases on the same parameter.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const ReportCriteriaCases::TCase &c : ReportCriteriaCases::All())
                QTest::addRow("%s: %s %d", qPrintable(TestDatabases::EngineName(e)), c.Param,
                              c.With.isEmpty() ? 0 : c.With.last().toInt())
                    << e << QString::fromLatin1(c.Param) << c.With << c.List;
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, param);
        QFETCH(QVariantMap, with);
        QFETCH(bool, list);
        QVariantMap harmless = with, hostile = with;
        harmless.insert(param, ReportCriteriaCases::Harmless(list));
        hostile.insert(param, ReportCriteriaCases::Hostile(list));
        QStringList expected, got;
        Export(engine, harmless, expected);
        // Exactly one statement must be seen here, otherwise two empty lists would compare equal
        // below and prove nothing.
        QCOMPARE(expected.size(), 1);
        const QString out = Export(engine, hostile, got);
        if (list) {
            QCOMPARE(out, QStringLiteral("Invalid List Parameter: ") + param);
            QVERIFY(got.isEmpty());
        } else {
            // Equal text means the hostile value never became part of the statement.
            QCOMPARE(got, expected);
        }
        // The invoices must still be there after the hostile run.
        QVERIFY(m_engines[int(engine)]->Value("select count(*) from Invoice").toInt() > 0);
    }
};

QTEST_GUILESS_MAIN(tst_ReportCriteriaThreeTier)
#include "tst_ReportCriteriaThreeTier.moc"
