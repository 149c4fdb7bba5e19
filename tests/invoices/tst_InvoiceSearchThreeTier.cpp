/*
 * Runs the invoice and booking searches twice per database engine, once through an application
 * server on loopback and once over a direct session, and requires equal answers. initTestCase
 * builds a database, two users, an alias and the rows for each engine, then starts one server for
 * them all. BothWays creates the same module class over either connection, Search sets the
 * parameters and runs it, and CompareAnswers checks columns and rows. Because a failed check
 * leaves just the helper it stands in, the test methods ask QTest::currentTestFailed before going
 * on. Teardown stops the server before the pools and databases are released.
 */
#include "InvoiceSearchData.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "database/permissions/KDVUserPermissions.h"
#include "invoices/client/TDMLocalBookingQuery.h"
#include "invoices/client/TDMLocalInvoiceQuery.h"
#include "platform/RegistryStore.h"

#include <QTemporaryDir>
#include <QUuid>

namespace
{

// Field names in dataset order, read from the answer itself, so the query has to have run first.
QStringList Columns(TDMLocalBaseQuery &Dm)
{
    QStringList names;
    for (int i = 0; i < Dm.MainQueryDataset()->FieldCount(); ++i)
        names << Dm.MainQueryDataset()->Fields(i)->FieldName();
    return names;
}

// Every row of the module's answer over the given columns, in the order it came.
QStringList Rows(TDMLocalBaseQuery &Dm, const QStringList &Names)
{
    TClientDataSet &ds = *Dm.MainQueryDataset();
    QStringList rows;
    // First restarts the walk on each call, since an earlier call leaves the cursor at the end of
    // the same dataset.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList values;
        for (const QString &n : Names) {
            // Null is spelled out so that it differs from an empty text: "a=<null>" against "a=".
            // CompareAnswers relies on this ending for the columns that were not requested.
            TField *f = ds.FieldByName(n);
            values << n + u'=' + (f->IsNull() ? QStringLiteral("<null>") : f->AsString());
        }
        rows << values.join(u' ');
    }
    return rows;
}

// Remote and local give the same rows in the same order. Columns left out
// of the request come over the transport not at all and in-process as
// empty columns: every other column must agree.
void CompareAnswers(TDMLocalBaseQuery &Remote, TDMLocalBaseQuery &Local)
{
    const QStringList remote = Columns(Remote), local = Columns(Local);
    for (const QString &n : remote)
        QVERIFY2(local.contains(n), qPrintable(n));
    // One column at a time is passed to Rows, so each text is a single "name=value" and its ending
    // tells whether that value is null.
    for (const QString &n : local)
        if (!remote.contains(n))
            for (const QString &row : Rows(Local, {n}))
                QVERIFY2(row.endsWith(QStringLiteral("<null>")), qPrintable(row));
    // The remote column list is used on both sides, which drops the extra local columns and makes
    // the texts comparable even if the two column orders differ.
    QCOMPARE(Rows(Remote, remote), Rows(Local, remote));
}

QStringList Search(TDMLocalBaseQuery &Dm, const QVariantMap &Params)
{
    Dm.PrepareQuery();
    // A QVariantMap iterates in key order, so the parameters are set alphabetically and not in the
    // order a test row writes them.
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        Dm.ParamByName(it.key()).SetValue(it.value());
    Dm.RunQuery();
    return Rows(Dm, Columns(Dm));
}
} // namespace

// The invoice and booking searches three-tier: the application server on
// loopback and a logged-in clerk get the very rows, columns and order that
// the same searches give two-tier on the same database.
class tst_InvoiceSearchThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's integer value, as m_aliases is. The slot of an engine that
    // TestDatabases::Engines() does not list stays null.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    std::unique_ptr<TThreeTierServer::TClient> Login(TSqlEngine e, const QString &User = QStringLiteral("INVCLERK"))
    {
        return m_server->LogIn(m_aliases[int(e)], User, kRight);
    }
    // Two-tier on the same database, with the clerk's invoice rights.
    std::unique_ptr<TSetupSession> Local(TSqlEngine e)
    {
        auto s = std::make_unique<TSetupSession>(Fixture(e).Db(), 1);
        // Equals the FieldIntValue of 1 stored for the clerk in initTestCase, so both sides search
        // with the same right.
        s->Database->KDVUserPermissions().InvoicePermissions = 1;
        return s;
    }
    // The search three-tier and two-tier; the number of rows it found.
    template <class T> int BothWays(TSqlEngine e, const QVariantMap &Params)
    {
        // The client is declared before the module and so destroyed after it, because the module
        // works over the client's connection. The same holds for the session and the local module
        // below.
        auto client = Login(e);
        auto remote = TDMBaseLocalDatasnap::Create<T>(&client->Connection);
        // If this module ran in-process, both answers would come the same way and their agreement
        // would prove nothing. It throws because QVERIFY cannot be used in a function that returns
        // a value.
        if (remote->LocalAppServer())
            throw Exception(QStringLiteral("not three-tier"));
        Search(*remote, Params);
        auto session = Local(e);
        auto local = TDMBaseLocalDatasnap::Create<T>(session->Connection.get());
        Search(*local, Params);
        CompareAnswers(*remote, *local);
        // The local count stands for both sides only once CompareAnswers has passed, so the caller
        // checks for a failure before using it.
        return local->MainQueryDataset()->RecordCount();
    }

private slots:
    void initTestCase()
    {
        // Both registry roots are redirected to the temporary directory before any fixture, alias
        // or server is created that might go through them.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("INVS3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Invoices', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // The returned key links the security item below to this user. NOINVOICES gets the
            // same password but no such item, which is what refusedWithoutTheRight depends on.
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("INVCLERK"), kRight, 1);
            // The invoice screens' right (item 5100): view.
            f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, Agency_LinkNo) "
                    "values (:U, 5100, 0, 1, 1)",
                    {{"U", clerk}});
            TThreeTierServer::AddUser(*f, QStringLiteral("NOINVOICES"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            FillInvoiceSearchRows([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
        }
        // Started after the loop, when the aliases of all engines exist.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        // The count is read once before releasing, so the loop ends after that many calls whatever
        // ReleaseTag does to the pool. The databases go last, after the pooled connections to
        // them.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void sameAnswerAsTwoTier_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name in front keeps the row names distinct between engines. The last
            // argument is the expected number of rows.
            auto row = [&](const char *Name, const char *Search, const QVariantMap &Params, int Rows) {
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + u' ' + QLatin1String(Name)))
                    << e << QString::fromLatin1(Search) << Params << Rows;
            };
            row("invoices: client", "invoice", {{"clientNo", 100}}, 2);
            row("invoices: payment alone drives", "invoice", {{"paymentNo", 700}, {"clientNo", 100}}, 2);
            row("invoices: ticket from the booking side", "invoice", {{"ticketNo", "0141"}, {"confirmNo", "ab"}}, 1);
            row("invoices: ticket or confirmation", "invoice", {{"ticketConfirmNo", "ABD7"}, {"ticketConfirmNoCombo", 5}}, 1);
            row("invoices: status list", "invoice", {{"invoiceStatus", "o,v"}}, 4);
            row("invoices: key list", "invoice", {{"invoiceRecNo", "1001,1003"}}, 2);
            // The paging rows test order as well as count, since CompareAnswers compares the lists
            // row by row.
            row("invoices: second page, newest first", "invoice",
                {{"SortBy", "invoiceNumber DESC"}, {"StartingRow", 2}, {"RowCount", 2}}, 2);
            row("bookings: one row per agent booking", "booking", {}, 6);
            row("bookings: client alone", "booking", {{"clientNo", 100}}, 3);
            row("bookings: ticket prefix", "booking", {{"ticketNo", "055"}}, 2);
            row("bookings: open on both levels", "booking", {{"invoiceStatus", "O"}, {"includeCols", "bookingNo,invoiceNo"}}, 3);
            row("bookings: first page by ticket", "booking",
                {{"SortBy", "startingTicketNo"}, {"StartingRow", 1}, {"RowCount", 3}}, 3);
        }
    }
    void sameAnswerAsTwoTier()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, search);
        QFETCH(QVariantMap, params);
        QFETCH(int, rows);
        // The text picks the template instance; any value other than "invoice" runs the booking
        // module.
        const int found = search == u"invoice" ? BothWays<TDMLocalInvoiceQuery>(engine, params)
                                               : BothWays<TDMLocalBookingQuery>(engine, params);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(found, rows);
    }

    void travelHistoryAndTotals_data() { EngineRows(); }
    void travelHistoryAndTotals()
    {
        QFETCH(TSqlEngine, engine);
        auto client = Login(engine);
        auto session = Local(engine);
        auto remote = TDMBaseLocalDatasnap::Create<TDMLocalBookingQuery>(&client->Connection);
        auto local = TDMBaseLocalDatasnap::Create<TDMLocalBookingQuery>(session->Connection.get());
        // Both modules get the identical argument list in one loop, so a difference in the answers
        // cannot come from the call.
        for (TDMLocalBookingQuery *dm : {remote.get(), local.get()})
            dm->RunQMTravHistQuery(101, 0, 0, 0, true, QString(), QString(), QStringLiteral("055"), 0, 0, {}, {}, 0,
                                   QString(), QStringLiteral("!V"), QString(), QString(), {}, {}, QString(), QString());
        CompareAnswers(*remote, *local);
        if (QTest::currentTestFailed())
            return;
        int count = 0;
        qint64 sales = 0, comm = 0;
        remote->CalcTotalsFromResults(count, sales, comm);
        QCOMPARE(count, 2);
        QCOMPARE(sales, qint64(3000));
        QCOMPARE(remote->HasTravelHistory(201, QStringLiteral("A")), true);
        QCOMPARE(remote->HasTravelHistory(100, QStringLiteral("A")), false);
        // An unknown profile type must raise an error and not answer false, as a known type
        // without history does.
        QCOMPARE(RaisedText([&] { remote->HasTravelHistory(100, QStringLiteral("X")); }),
                 QStringLiteral("Invalid Parameter value ProfileType for function HasTravelHistory"));
    }

    void refusedWithoutTheRight_data() { EngineRows(); }
    void refusedWithoutTheRight()
    {
        QFETCH(TSqlEngine, engine);
        auto client = Login(engine, QStringLiteral("NOINVOICES"));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInvoiceQuery>(&client->Connection);
        // The text is searched and not compared whole, so wording added around the message on its
        // way from the server does no harm.
        const QString text = RaisedText([&] { Search(*dm, {{QStringLiteral("clientNo"), 100}}); });
        QVERIFY2(text.contains(QStringLiteral("You Do Not Have Permission To View Invoices")), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(tst_InvoiceSearchThreeTier)
#include "tst_InvoiceSearchThreeTier.moc"
