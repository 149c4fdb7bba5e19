/*
 * Runs the IAR and HOT reconciliation modules on a client connection that logs in through a
 * TThreeTierServer. initTestCase prepares a database per engine with two agencies, one clerk, an
 * alias and the shared bookings, and starts the server last. Each test logs in through its
 * engine's alias, writes a short file and checks the exceptions, most of which come from bookings
 * the file does not contain.
 */
#include "framework/ThreeTierServer.h"
#include "../setup/SetupFixture.h"
#include "SettlementBookings.h"
#include "SettlementFileData.h"

#include "foundation/text/FormatSettings.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalHOTReconciliation.h"
#include "reconciliation/reports/TDMLocalIARReconciliation.h"
#include "support/TestDatabases.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace SettlementFileData;

namespace
{
// Used both when the clerk is added and at each login, so the two cannot drift apart.
const QString kIARHOTReconciliationPassword = QStringLiteral("Settle#Pass3");
} // namespace

// Both settlement reconciliations through the application server on
// loopback: a clerk of the agency gets the bookings of the file's week, the
// other agency's left out, and the same exceptions as in-process.
class tst_IARHOTReconciliationThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(engine), like m_aliases, so the engine values must be 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // A failed open or short write ends the run; f is closed on return, so the module reads a
    // complete file.
    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = m_dir.filePath(Name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Keeps the dataset's order, so the expected text checks the sequence of the exceptions too.
    static QString Rows(TClientDataSet &D)
    {
        QStringList rows;
        for (D.First(); !D.Eof(); D.Next())
            rows << D.FieldByName(QStringLiteral("InvoiceNo"))->AsString() + QLatin1Char(' ') +
                        D.FieldByName(QStringLiteral("TicketNo"))->AsString() + QLatin1Char(' ') +
                        D.FieldByName(QStringLiteral("Exception"))->AsString();
        return rows.join(QLatin1Char('|'));
    }

private slots:
    void initTestCase()
    {
        TFormatSettings us = TFormatSettings::Current();
        us.DecimalSeparator = u'.';
        us.ThousandSeparator = u',';
        TFormatSettings::SetCurrent(us);
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("SETTLE3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Head Office', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // Both agencies are added because the bookings span both, while the clerk below
            // belongs to the first one alone.
            for (int a : {SettlementBookings::Agency, SettlementBookings::OtherAgency})
                TThreeTierServer::AddAgency(*f, a);
            TThreeTierServer::AddClerk(*f, QStringLiteral("SETTLECLERK"), kIARHOTReconciliationPassword, SettlementBookings::Agency, 2);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, SettlementBookings::Agency);
            SettlementBookings::Fill([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pooled connections, and the databases they were using
        // last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void iar_data() { EngineRows(); }
    void iar()
    {
        QFETCH(TSqlEngine, engine);
        // The module is given the address of this client's connection, so client is declared first
        // and outlives dm.
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("SETTLECLERK"), kIARHOTReconciliationPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalIARReconciliation>(&client->Connection);
        // Without this check the test could pass in-process and prove nothing about the server.
        QVERIFY(!dm->LocalAppServer());
        // Ticket 0011234567 matches its booking and gives no exception. Ticket 0015000001 nets
        // 100.00 less 8.00, so 92.00 against the booked 90.00.
        const QString file = Write(QStringLiteral("week.iar"),
                                   IARFile({IARRecord({{2, "0011234567"}, {3, "A"}, {4, "08JAN"}, {13, "10000"}, {15, "800"}}),
                                            IARRecord({{2, "0015000001"}, {3, "A"}, {4, "08JAN"}, {13, "10000"}, {15, "800"}})}));
        // The voided booking the file lacks is passed over ("Spoiled").
        dm->GenerateIARRec(QDate(), QDate(), file, false, true);
        // Bookings 1002 and 1003 are both voided and both absent from this file, so neither is
        // listed; in the two-tier test 1003 is listed because its ticket is in the file.
        QCOMPARE(Rows(dm->IARExceptionCDS()),
                 QStringLiteral("1004 0014000001 Missing IAR Ticket|"
                                "1005 0015000001 Net Remits Do Not Match. Vesko Ticket: 90.00 IAR Ticket: 92.00|"
                                "1006 0016000001 Missing IAR Ticket|1007 0017000001 Missing IAR Ticket|"
                                "1009 0019000001 Missing IAR Ticket|1010 0021000001 Missing IAR Ticket|"
                                "1011 0022000001 Missing IAR Ticket"));
    }

    void hot_data() { EngineRows(); }
    void hot()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("SETTLECLERK"), kIARHOTReconciliationPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHOTReconciliation>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        THotDoc doc{"0031000001"};
        doc.Date = "240311";
        doc.Agent = "01234567";
        // One agent code: the other ARC number's booking stays out.
        dm->GenerateHOTRec(QDate(2024, 3, 11), QDate(2024, 3, 11), Write(QStringLiteral("week.dat"), HotFile(22, {doc}, "240314")));
        // The single document matches booking 0031000001, so the rows are the clerk's other
        // bookings under that agent code.
        QCOMPARE(dm->HOTExceptionCDS().RecordCount(), 8);
        // Rows come in ticket order, so the first is 0031000002, next after the ticket that was
        // matched.
        dm->HOTExceptionCDS().First();
        QCOMPARE(dm->HOTExceptionCDS().FieldByName(QStringLiteral("TicketNo"))->AsString(), QStringLiteral("0031000002"));
        QCOMPARE(dm->HOTExceptionCDS().FieldByName(QStringLiteral("Exception"))->AsString(),
                 QStringLiteral("Missing HOT Ticket"));
    }
};

QTEST_MAIN(tst_IARHOTReconciliationThreeTier)
#include "tst_IARHOTReconciliationThreeTier.moc"
