/*
 * Builds each invoice print run twice, once through a client logged in to the server and once
 * through a local session, and compares the two results. Answer() flattens the invoice rows and
 * their nested bookings, segments, UDIDs, payments and change log entries into one string, so a
 * single comparison covers every level. Run() is the common path for both sides: prepare, set the
 * parameters, run. The fixtures, their aliases and the server are made once in initTestCase() and
 * shared by the tests, so database rows written by one test are still there for the next.
 */
#include "InvoicePrintData.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "invoices/ui/reports/TDMLocalKDVInvoicePrint.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QTemporaryDir>
#include <QUuid>

namespace
{

// The current row's values.
QString Row(TDataSet &D, const QStringList &Names)
{
    QStringList values;
    for (const QString &n : Names) {
        // NULL is written as "-", which keeps it apart from an empty string when the two answers
        // are compared.
        TField *f = D.FieldByName(n);
        values << (f->IsNull() ? QStringLiteral("-") : f->AsString());
    }
    return values.join(u' ');
}

// Every row of a level.
QString Level(TClientDataSet &D, const QStringList &Names)
{
    QStringList rows;
    for (D.First(); !D.Eof(); D.Next())
        rows << Row(D, Names);
    return rows.join(QStringLiteral("; "));
}

// Every level of the answer, invoice by invoice.
QString Answer(TDMLocalKDVInvoicePrint &Dm)
{
    QStringList out;
    TClientDataSet &inv = *Dm.GetMainQueryDataset();
    for (inv.First(); !inv.Eof(); inv.Next()) {
        QStringList bookings;
        // The nested datasets are walked again from First() for every invoice row, so the text
        // relies on them following the current parent row. Moving inv inside this loop would mix
        // the levels.
        TClientDataSet &b = Dm.BookingCDS();
        for (b.First(); !b.Eof(); b.Next())
            bookings << Row(b, {QStringLiteral("BookingNo"), QStringLiteral("TravelType"), QStringLiteral("VendorName"),
                                QStringLiteral("TotalFare")})
                     << QStringLiteral("[") + Level(Dm.SegmentCDS(), {QStringLiteral("DepartCity"),
                                                                      QStringLiteral("ArriveCityName")}) +
                            QStringLiteral("] {") + Level(Dm.UDIDCDS(), {QStringLiteral("Description")}) +
                            QStringLiteral("}");
        QStringList payments;
        TClientDataSet &p = Dm.PaymentCDS();
        for (p.First(); !p.Eof(); p.Next())
            payments << QStringLiteral("%1 %2 %3")
                                           .arg(p.FieldByName(QStringLiteral("PayAmount"))->AsString(),
                                                p.FieldByName(QStringLiteral("CurrCode"))->AsString(),
                                                Level(Dm.ChangeLogCDS(), {QStringLiteral("CCApprovalCode")}));
        // The arg() call with several strings replaces all markers in one pass, so a "%1" inside a
        // client name is not expanded again.
        out << QStringLiteral("%1 %2 %3 | %4 | %5")
                   .arg(inv.FieldByName(QStringLiteral("InvoiceNumber"))->AsString(),
                        inv.FieldByName(QStringLiteral("ClientName"))->AsString(),
                        inv.FieldByName(QStringLiteral("BranchName"))->AsString(), bookings.join(u' '),
                        payments.join(u' '));
    }
    return out.join(QStringLiteral(" || "));
}

// The module is created on a pointer to Connection. Callers keep the connection in a variable
// declared before the result, so the module is destroyed first.
std::unique_ptr<TDMLocalKDVInvoicePrint> Run(TDMAppServerClient &Connection, const QVariantMap &Params)
{
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalKDVInvoicePrint>(&Connection);
    dm->PrepareQuery();
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        dm->ParamByName(it.key()).SetValue(it.value());
    dm->RunQuery();
    return dm;
}
} // namespace

// The print data three-tier: a clerk logged in to the application server
// gets the very invoices and nested levels the same run gives two-tier,
// each printed invoice is logged as reprinted under the clerk, and a user
// without invoice rights gets none.
class tst_InvoicePrintThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's number. Only the engines listed by TestDatabases::Engines() get a
    // fixture; the other slot stays null, and Fixture() does not check for that.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("INVPRT3"));
            for (int agency : {1, 2})
                f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (:A, 'Invoices', :G)",
                        {{"A", agency}, {"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // AddUser() returns the user's number, which the next insert needs as its link to the
            // user.
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("PRTCLERK"), kRight, 1);
            // The invoice screens' right (item 5100): view.
            f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                    "values (:U, 5100, 0, 1, 1)",
                    {{"U", clerk}});
            // This user gets no UserSecurityItem row here, which is what sets it apart from
            // PRTCLERK and makes noInvoiceRights() expect a refusal.
            TThreeTierServer::AddUser(*f, QStringLiteral("NOINVOICES"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            FillInvoicePrintRows([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Taken down in reverse: the server first, then the pools, and the database fixtures last,
        // because the server works on them through their aliases.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void sameAnswerAsTwoTier_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("invoices");
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto row = [&](const char *Name, const QVariantMap &P, int Invoices) {
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + u' ' + QLatin1String(Name))) << e << P << Invoices;
            };
            row("all", {{"UDIDList", "1,2"}}, 4);
            row("a list with voided bookings", {{"InvoiceNoList", "1001,1003"}, {"PrintVoids", true}}, 2);
            // With no invoice found both answers are empty strings, so here the row count is what
            // tells the test something.
            row("client group, open only", {{"ClientGroup", "vip"}, {"OpenOnly", true}}, 0);
            row("dates and types", {{"IssueDateFrom", QDate(2026, 1, 1)}, {"IssueDateTo", QDate(2026, 2, 28)},
                                    {"InvoiceTypeList", "S"}}, 2);
        }
    }
    void sameAnswerAsTwoTier()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(int, invoices);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PRTCLERK"), kRight);
        auto remote = Run(client->Connection, params);
        // Without this check a remote run that fell back to a local server would compare two-tier
        // with itself and still pass.
        QVERIFY(!remote->LocalAppServer());
        TSetupSession local(Fixture(engine).Db(), 1);
        // The local session has no login to read rights from, so the view right is set by hand to
        // the 1 that PRTCLERK has in its security item.
        local.Database->KDVUserPermissions().InvoicePermissions = 1;
        auto here = Run(*local.Connection, params);
        QCOMPARE(Answer(*remote), Answer(*here));
        QCOMPARE(remote->GetMainQueryDataset()->RecordCount(), invoices);
    }

    void reprintLoggedForTheClerk_data() { EngineRows(); }
    void reprintLoggedForTheClerk()
    {
        QFETCH(TSqlEngine, engine);
        auto count = [&] {
            return Fixture(engine)
                .Value("select count(*) from ChangeLog where TableName='INVOICE' and LogAction='View' and "
                       "Description='Reprint' and RecNo=1004 and Agency_LinkNo=1 and Upper(LoginName)='PRTCLERK'")
                .toInt();
        };
        // Earlier tests print as the same clerk into the same database, so the log is counted
        // before and after, and only the difference of one is expected.
        const int before = count();
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PRTCLERK"), kRight);
        auto dm = Run(client->Connection, {{"InvoiceNoList", "1004"}});
        QCOMPARE(dm->GetMainQueryDataset()->RecordCount(), 1);
        QCOMPARE(count(), before + 1);
    }

    void noInvoiceRights_data() { EngineRows(); }
    void noInvoiceRights()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("NOINVOICES"), kRight);
        // Only part of the message is compared, so text around it does not matter.
        QVERIFY(RaisedText([&] { Run(client->Connection, {}); }).contains(QStringLiteral("Permission To View Invoices")));
    }
};

QTEST_MAIN(tst_InvoicePrintThreeTier)
#include "tst_InvoicePrintThreeTier.moc"
