/*
 * Drives two generations of the payable client module through a three-tier server and reads the
 * database directly to see what was stored. Run and SaveWithCode are templates, so both
 * generations go through identical steps with identical expectations. initTestCase prepares a
 * fixture and an alias for each engine before it makes the server. Run and SaveWithCode both start
 * with Seed, so neither depends on rows left by an earlier call.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ledger/client/TDMLocalNewJE.h"
#include "payments/client/TDMLocalNewPayable.h"
#include "payments/client/TDMLocalPayable.h"
#include "proxy/TdmServerNewPayableClient.h"
#include "proxy/TdmServerPayableClient.h"

#include <QTemporaryDir>

// payable saved with its entry, copies of paid, recurring and to-be-paid
// payables, generation from a recurring payable with its entry, the
// reference check through the client module and the generated server
// client, and the void refused for a posted entry.
class tst_PayableThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's numeric value, as is m_aliases. A slot stays empty if
    // TestDatabases::Engines() does not list its engine, so Db may be called just for listed ones.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Db(TSqlEngine E) { return *m_engines[int(E)]; }
    // Reads through the fixture, past the client module, so it sees what is really in the database
    // and not what a client data set still holds.
    QString Text(TSqlEngine E, const QString &Sql) { return Db(E).Value(Sql).toString(); }
    static TField *F(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }

    void Seed(TSqlEngine E)
    {
        TLoginFixture &d = Db(E);
        // Payable and JEDtl both refer to JE by JERecord_LinkNo, so they are emptied before it.
        for (const char *t : {"Payable", "JEDtl", "JE"})
            d.Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        d.Exec(QStringLiteral("delete from Profile where ProfileNo in (400, 401)"));
        d.Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (400, 1, 'Landlord', 'O')"));
        d.Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (401, 1, 'Cleaner', 'O')"));
        // One payable per status: 501 is paid and has a payment, 502 is recurring, 503 is to be
        // paid. Their entries are 601, 602 and 603.
        const char *payables[] = {
            "(501, 1, 2, 'PAID', 400, 77, 5000, 'INV-1', 601, '', '')",
            "(502, 1, 3, '', 400, null, 30000, '', 602, '=', '=+10')",
            "(503, 1, 1, '', 401, null, 2500, '', 603, '', '')"};
        // The tuples stop before the last five columns, and the two replacements append those
        // values. Rows 501 and 503 end in an empty text and match the first pattern, 502 ends in
        // '=+10' and matches the second. A new tuple with another ending would get no values for
        // these columns and the insert would fail.
        for (const char *p : payables)
            d.Exec(QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Code, Profile_LinkNo, "
                                  "Payment_LinkNo, Amount, InvoiceRef, JERecord_LinkNo, RecurCreationDate, RecurPayableDate, "
                                  "CreationDate, PayableDate, Remarks, PayableGroup) values %1")
                       .arg(QLatin1String(p))
                       .replace(QStringLiteral("'')"), QStringLiteral("'', '2026-05-01', '2026-05-15', 'Rent', 'OFFICE')"))
                       .replace(QStringLiteral("'=+10')"), QStringLiteral("'=+10', '2026-05-01', '2026-05-15', 'Rent', 'OFFICE')")));
        d.Exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, PostedByBranch) "
                              "values (601, 1, 1, '2026-05-01', 'Paid rent', 'N')"));
        d.Exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks, PostedByBranch) "
                              "values (602, 1, 4, '2026-05-01', 'Monthly rent', 'N')"));
        // The PostDate on entry 603 is what later keeps payable 503 from being voided.
        d.Exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, Remarks, "
                              "PostedByBranch) values (603, 1, 1, '2026-05-01', '2026-05-31', 'Posted', 'N')"));
        // The two lines of entry 602 balance, 30000 credit here against 30000 debit in the next
        // one.
        d.Exec(QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, JERecord_LinkNo, IndexNo, GL_LinkNo, "
                              "DebitAmount, CreditAmount) values (7021, 7021, 1, 602, 1, 2100, 0, 30000)"));
        d.Exec(QStringLiteral("insert into JEDtl (JEDtlNo, JEDetailNo, Agency_LinkNo, JERecord_LinkNo, IndexNo, GL_LinkNo, "
                              "Branch_LinkNo, DebitAmount, CreditAmount) values (7022, 7022, 1, 602, 2, 6000, 2, 30000, 0)"));
    }

    // TModule and TServerClient must belong to the same generation. The checks inside leave just
    // this function when they fail, so a caller should do nothing after it.
    template <class TModule, class TServerClient> void Run(TSqlEngine E)
    {
        Seed(E);
        auto clerk = m_server->LogIn(m_aliases[int(E)], QStringLiteral("PAYCLERK"), kRight);
        auto m = TDMBaseLocalDatasnap::Create<TModule>(&clerk->Connection);
        // Makes sure the module has no application server of its own, so that the calls below go
        // over the clerk's connection.
        QVERIFY(!m->LocalAppServer());

        // A new payable with its entry, in one save.
        const qint64 number = m->NewPayable(-2);
        QVERIFY(number > 0);
        // A reference to the module's own data set; the copies further down are read through it
        // too.
        TClientDataSet &p = *m->MainQueryDataset();
        F(p, "PayableStatus_LinkNo")->SetAsInteger(1);
        F(p, "Amount")->SetAsLargeInt(4500);
        F(p, "Profile_LinkNo")->SetAsLargeInt(401);
        F(p, "CreationDate")->SetAsDateTime(QDateTime(QDate(2026, 6, 1), QTime()));
        F(p, "PayableDate")->SetAsDateTime(QDateTime(QDate(2026, 6, 10), QTime()));
        F(p, "InvoiceRef")->SetAsString(QStringLiteral("PH-7"));
        // Ends the edit in the client data set. Nothing reaches the database before ApplyUpdates.
        p.Post();
        // The second module just writes the lines: it is handed the data sets of m, so the entry
        // waits there beside the payable and a single ApplyUpdates saves both.
        auto je = TDMBaseLocalDatasnap::Create<TDMLocalNewJE>(&clerk->Connection);
        const qint64 jeNo = je->InsertJE(m->JECDS(), 1, QDate(2026, 6, 1), QStringLiteral("Phone"), false, 0, number);
        // This line and the next put 4500 on opposite sides, so the entry balances.
        je->InsertJEDtl(m->JEDtlCDS(), jeNo, 2100, -1, 0, 4500);
        je->InsertJEDtl(m->JEDtlCDS(), jeNo, 6100, -1, 4500, 0);
        m->ApplyUpdates(QStringLiteral("Payable"));
        // The join finds a row just when the payable was stored with the number of its entry.
        QCOMPARE(Text(E, QStringLiteral("select J.Remarks from Payable P join JE J on J.JERecordNo=P.JERecord_LinkNo "
                                        "where P.PayableNo=%1").arg(number)),
                 QStringLiteral("Phone"));

        // Copies: paid -> to be paid, recurring stays, to be paid stays.
        for (auto [source, status] : {std::pair{501, 1}, std::pair{502, 3}, std::pair{503, 1}}) {
            // CopyPayable fills the record begun here. The loop applies nothing, so the checks
            // read the data set and not the database.
            m->NewPayable(-2);
            m->CopyPayable(source);
            QCOMPARE(F(p, "PayableStatus_LinkNo")->AsInteger(), status);
            // The copy is dated today, not 1 May as its source.
            QCOMPARE(F(p, "CreationDate")->AsDateTime().date(), QDate::currentDate());
        }

        // Generation copies the template's entry line by line.
        // Generated numbers come from the generator, below the seeded ones.
        const QString before = QStringLiteral("%1").arg(number);
        m->GenerateRecurringPayable(502, QDateTime(QDate(2026, 7, 1), QTime()), QDateTime(QDate(2026, 7, 11), QTime()), 1);
        // The limits leave out the payable made above and the seeded ones. The template has status
        // 3, the generated payable must have 1.
        QCOMPARE(Text(E, QStringLiteral("select count(*) from Payable where PayableNo>%1 and PayableNo<500 and PayableStatus_LinkNo=1 and "
                                        "Amount=30000").arg(before)),
                 QStringLiteral("1"));
        // Entry 602 has 30000 on its debit side; a missing line would give less and a doubled copy
        // 60000.
        QCOMPARE(Text(E, QStringLiteral("select sum(JD.DebitAmount) from JEDtl JD join Payable P on "
                                        "P.JERecord_LinkNo=JD.JERecord_LinkNo where P.PayableNo>%1 and P.PayableNo<500").arg(before)),
                 QStringLiteral("30000"));

        // The reference check, through the module and the generated client.
        QVERIFY(m->CheckDupeInvoiceRef(QStringLiteral("PH-7"), 401, -1));
        // Passing the payable's own number leaves it out of the search, so saving it again does
        // not count as a duplicate. With -1, as above, it is found.
        QVERIFY(!m->CheckDupeInvoiceRef(QStringLiteral("PH-7"), 401, number));
        QVERIFY(!m->CheckDupeInvoiceRef(QString(), 401, -1));
        // Asks the server without the module in between, over the transport the clerk is already
        // using. INV-1 belongs to seeded payable 501.
        TServerClient direct(clerk->Connection.TransportClient(), false);
        QVERIFY(direct.CheckDupeInvoiceRef(QStringLiteral("INV-1"), 400, -1));

        // A posted entry keeps its payable.
        QVERIFY(RaisedText([&] { m->DeleteRecord(503); }).contains(QStringLiteral("Payable JE Has Been Posted -- Cannot Void.")));
        // The refusal must come before the delete, not after it.
        QCOMPARE(Text(E, QStringLiteral("select count(*) from Payable where PayableNo=503")), QStringLiteral("1"));
        // Its entry has no post date, so the void goes through and takes the entry along.
        m->DeleteRecord(number);
        QCOMPARE(Text(E, QStringLiteral("select count(*) from JE where JERecordNo=%1").arg(jeNo)), QStringLiteral("0"));
    }

    // A new payable whose code is too long for its column, saved over the
    // server: the text raised.
    template <class TModule> QString SaveWithCode(TSqlEngine E, const QString &Code)
    {
        // Leaves exactly three payables, the count the caller checks afterwards.
        Seed(E);
        auto clerk = m_server->LogIn(m_aliases[int(E)], QStringLiteral("PAYCLERK"), kRight);
        auto m = TDMBaseLocalDatasnap::Create<TModule>(&clerk->Connection);
        m->NewPayable(-1);
        TClientDataSet &p = *m->MainQueryDataset();
        F(p, "PayableStatus_LinkNo")->SetAsInteger(1);
        F(p, "Amount")->SetAsLargeInt(100);
        F(p, "Profile_LinkNo")->SetAsLargeInt(401);
        F(p, "Code")->SetAsString(Code);
        // Stands outside RaisedText on purpose: the long code must get through Post and be refused
        // when it is applied. An exception here would fail the test.
        p.Post();
        return RaisedText([&] { m->ApplyUpdates(QStringLiteral("Payable")); });
    }

private slots:
    void initTestCase()
    {
        // Comes before an alias is added or the server is made, so both work with the registry in
        // the temporary directory.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYABLE3"));
            TThreeTierServer::AddAgency(*f, 1);
            // The fixture, its agency and the user with rights have to exist before the clerk can
            // log in through the alias.
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("PAYCLERK"), kRight, 1), {{5101, 2}, {5103, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Tears down from the outside in: the server first, then the pooled connections, and last
        // the fixtures those connections lead to.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void newerGeneration_data() { EngineRows(); }
    void newerGeneration()
    {
        QFETCH(TSqlEngine, engine);
        Run<TDMLocalNewPayable, TdmServerNewPayableClient>(engine);
    }

    void codeTooLongRefusedByName_data()
    {
        // Crosses engines with generations, so two engines give four rows.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("firstGeneration");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool first : {false, true})
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + (first ? QStringLiteral(" first") : QStringLiteral(" newer"))))
                    << e << first;
    }
    void codeTooLongRefusedByName()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, firstGeneration);
        // Eleven characters, one more than the column takes.
        const QString code = QStringLiteral("ELEVENCHARS");
        const QString raised = firstGeneration ? SaveWithCode<TDMLocalPayable>(engine, code)
                                               : SaveWithCode<TDMLocalNewPayable>(engine, code);
        // Compares just the end, because the layers the error passes through may put text in
        // front.
        QVERIFY2(raised.endsWith(QStringLiteral("Value too long for field Code (at most 10 characters)")), qPrintable(raised));
        // The three seeded payables and no fourth: the refused one left nothing behind.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payable")), QStringLiteral("3"));
    }

    void firstGeneration_data() { EngineRows(); }
    void firstGeneration()
    {
        QFETCH(TSqlEngine, engine);
        Run<TDMLocalPayable, TdmServerPayableClient>(engine);
    }
};

QTEST_GUILESS_MAIN(tst_PayableThreeTier)
#include "tst_PayableThreeTier.moc"
