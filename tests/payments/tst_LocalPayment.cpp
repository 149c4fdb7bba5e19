#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "payments/client/TDMLocalPayment.h"
#include "support/NestedRows.h"

// The first-generation payment client module in-process on each engine:
// provisional keys, the batch of the bank transfer (payments with their
// journal entries sent in one apply, a second batch on the same module
// sending only its own rows, a failed commit ending the batch), and the
// check number refused before anything is added.
class tst_LocalPayment : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }
    void Seed(TSqlEngine E)
    {
        for (const char *t : {"PayDtl", "DepositDtl", "JEDtl", "JE", "Payment", "Bank_CheckNo", "Bank"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.ExecAll(E, {QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (1, 1)"),
                          QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (2, 1)")});
    }
    static std::unique_ptr<TSetupSession> Clerk(TTestDatabase &Db)
    {
        auto s = std::make_unique<TSetupSession>(Db, 1);
        s->Database->KDVUserPermissions().PaymentPermissions = 2;
        s->Database->KDVUserPermissions().GLPermissions = 2;
        return s;
    }
    // A transfer of Amount from bank 1 to bank 2: a withdrawal and a
    // deposit by EFT (a check made from bank 1 when CheckNo is given).
    static void Transfer(TDMLocalPayment &M, qint64 Amount, const QString &CheckNo = QString())
    {
        const QDate day(2026, 6, 1);
        const int method = CheckNo.isEmpty() ? 6 : 2;
        const int outType = CheckNo.isEmpty() ? 4 : 2;
        M.InsertPay(outType, -Amount, 1, day, method, 0, QStringLiteral("Transfer"), CheckNo, QString(), QString(),
                    QString(), -1);
        M.InsertPay(3, Amount, 2, day, 6, 0, QStringLiteral("Transfer"), QString(), QString(), QString(), QString(), -1);
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("localpayment")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void provisionalKeys_data() { EngineRows(); }
    void provisionalKeys()
    {
        QFETCH(TSqlEngine, engine);
        auto clerk = Clerk(m_dbs(engine));
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(clerk->Connection.get());
        QCOMPARE(m->LoadPayment(-1, false), qint64(-2));
        QCOMPARE(m->LoadPayment(-1, false), qint64(-3));
        // A key from the server is a real one.
        QVERIFY(m->NewPayment() > 0);
    }

    void twoTransfersOneAfterTheOther_data() { EngineRows(); }
    void twoTransfersOneAfterTheOther()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        auto clerk = Clerk(m_dbs(engine));
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(clerk->Connection.get());
        m->StartTransaction();
        QVERIFY(m->InTransaction());
        QCOMPARE(RaisedText([&] {
            Transfer(*m, 25000);
            m->CommitTransaction();
        }),
                 QString());
        QVERIFY(!m->InTransaction());
        QCOMPARE(Texts(engine, QStringLiteral("select Amount || '/' || Bank_LinkNo || '/' || PayMethod_LinkNo from Payment "
                                              "order by Amount")),
                 QStringLiteral("-25000/1/6,25000/2/6"));
        // The second batch continues on the same dataset; only its rows go.
        m->StartTransaction();
        Transfer(*m, 100);
        m->CommitTransaction();
        QCOMPARE(Texts(engine, QStringLiteral("select Amount from Payment order by Amount")),
                 QStringLiteral("-25000,-100,100,25000"));
    }

    // A commit the server refuses ends the batch with nothing kept.
    void failedCommitEndsTheBatch_data() { EngineRows(); }
    void failedCommitEndsTheBatch()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                          "Bank_LinkNo, CheckNo, Amount) values (1, 1, 2, 2, 1, 1001, -500)"));
        auto clerk = Clerk(m_dbs(engine));
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(clerk->Connection.get());
        m->StartTransaction();
        Transfer(*m, 700, QStringLiteral("1001"));
        const QString raised = RaisedText([&] { m->CommitTransaction(); });
        QVERIFY2(raised.startsWith(QLatin1String("Error Saving Payment/JE: ")), qPrintable(raised));
        QVERIFY(!m->InTransaction());
        QVERIFY(!m->GetMainQueryDataset()->Active());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("1"));
    }

    // The entry goes with the current payment, which points at it; its lines
    // under it. An application to the whole invoice has no booking.
    void entryAndApplicationsOfTheCurrentPayment_data() { EngineRows(); }
    void entryAndApplicationsOfTheCurrentPayment()
    {
        QFETCH(TSqlEngine, engine);
        auto clerk = Clerk(m_dbs(engine));
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(clerk->Connection.get());
        m->StartTransaction();
        const qint64 pay = m->InsertPay(1, 700, 1, QDate(2026, 6, 1), 1, 100, QString(), QString(), QString(),
                                        QStringLiteral("C"), QString(), -1);
        QCOMPARE(pay, qint64(-2));
        m->InsertPayDtl(pay, 10, -1, 300, QStringLiteral("C"));
        m->InsertPayDtl(pay, 10, 11, 400, QStringLiteral("C"));
        const QString bookings = NestedRows::Column(m->PayDtlCDS(), "Booking_LinkNo");
        QCOMPARE(bookings, QStringLiteral(",11"));
        QVERIFY(!m->dmJE());
        QCOMPARE(RaisedText([&] { m->InsertJEDtl(-9, 1010, -1, 1, 0); }),
                 QStringLiteral("Journal Entry Lines Need A Journal Entry First."));
        const qint64 je = m->InsertJE(1, QDate(2026, 6, 1), QStringLiteral("Receipt"), false, pay, 0);
        m->InsertJEDtl(je, 1010, -1, 700, 0);
        m->InsertJEDtl(je, 4000, -1, 0, 700);
        QCOMPARE(m->GetMainQueryDataset()->FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt(), je);
        QCOMPARE(m->JEDtlCDS().RecordCount(), 2);
        m->RollbackTransaction();
        QVERIFY(!m->InTransaction());
        QVERIFY(!m->GetMainQueryDataset()->Active());
    }

    void checkNumberNotWhole_data() { EngineRows(); }
    void checkNumberNotWhole()
    {
        QFETCH(TSqlEngine, engine);
        auto clerk = Clerk(m_dbs(engine));
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(clerk->Connection.get());
        m->StartTransaction();
        const QString raised = RaisedText([&] {
            m->InsertPay(2, -100, 1, QDate(2026, 6, 1), 2, 0, QString(), QStringLiteral("12A"), QString(), QString(),
                         QString(), -1);
        });
        QCOMPARE(raised, QStringLiteral("CheckNo is not valid: 12A"));
        QVERIFY(!m->GetMainQueryDataset()->Active() || m->GetMainQueryDataset()->RecordCount() == 0);
    }
};

QTEST_GUILESS_MAIN(tst_LocalPayment)
#include "tst_LocalPayment.moc"
