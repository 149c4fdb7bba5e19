/*
 * Saves a check whose PayableList field names payables and examines what that did to the Payment
 * and Payable tables. Each list is tried in-process and through a server login, and with
 * TDMLocalPayment as well as TDMLocalNewPayment, so four paths must give the same answer.
 * IssueCheck fills and saves the record and returns the error text, where an empty text means the
 * save went through. Seed resets the tables before every row; an accepted check is then voided to
 * see its payables released, and a refused one must have changed nothing.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "payments/client/TDMLocalNewPayment.h"
#include "payments/client/TDMLocalPayment.h"

#include <QTemporaryDir>

// marks them paid by it in the payment's own transaction. A payable it
// refuses (paid, recurring, another payee's, another agency's, unknown or a
// list that is not numbers) leaves neither a payment nor a payable marked,
// and the void of a check that paid them makes them to be paid again;
// in-process and over the application server, through the payment modules
// of both generations, on each engine.
class tst_PaymentPaysPayables : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value and filled only for the engines that
    // TestDatabases::Engines() returns.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Db(TSqlEngine E) { return *m_engines[int(E)]; }
    // Gives any single value as text, which is why the counts below are compared with strings such
    // as "2".
    QString Text(TSqlEngine E, const QString &Sql) { return Db(E).Value(Sql).toString(); }
    static TField *F(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }

    // Payees 400 and 401 of agency 1; payables 501 and 504 to be paid to
    // 400, 502 paid, 503 recurring, 505 to be paid to 401, 509 of agency 2.
    void Seed(TSqlEngine E)
    {
        TLoginFixture &d = Db(E);
        // Payables name the payment that paid them, and the details name their payment or journal
        // row, so Payment is emptied last.
        for (const char *t : {"Payable", "PayDtl", "JEDtl", "JE", "Payment"})
            d.Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Removes just the three profiles inserted below and leaves other profiles of the database
        // alone.
        d.Exec(QStringLiteral("delete from Profile where ProfileNo in (400, 401, 900)"));
        for (auto [no, agency] : {std::pair{400, 1}, std::pair{401, 1}, std::pair{900, 2}})
            d.Exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values "
                                  "(:P, :A, 'Payee', 'O')"),
                   {{"P", no}, {"A", agency}});
        struct TRow
        {
            int No, Agency, Status, Payee;
        };
        // Status 1 is to be paid, 2 paid and 3 recurring. Each bad payable differs from 501 in one
        // respect only: 509, for instance, is open and owed to 400 but belongs to agency 2, so its
        // refusal can come from nothing but the agency.
        for (const TRow &r : {TRow{501, 1, 1, 400}, TRow{502, 1, 2, 400}, TRow{503, 1, 3, 400}, TRow{504, 1, 1, 400},
                              TRow{505, 1, 1, 401}, TRow{509, 2, 1, 400}})
            d.Exec(QStringLiteral("insert into Payable (PayableNo, Agency_LinkNo, PayableStatus_LinkNo, Profile_LinkNo, "
                                  "Amount, CreationDate, PayableDate) values (:N, :A, :S, :P, 5000, '2026-05-01', "
                                  "'2026-05-15')"),
                   {{"N", r.No}, {"A", r.Agency}, {"S", r.Status}, {"P", r.Payee}});
    }

    // A check made of 100.00 to payee 400 naming List, through the module
    // of either generation (the newer one names its fields from lower case);
    // the save's error text.
    template <class TModule> static QString IssueCheck(TModule &M, const QString &List, bool Newer)
    {
        return RaisedText([&] {
            // NewPayment must come first: it opens the new record whose fields are filled in below
            // and returns its key.
            const qint64 key = M.NewPayment();
            TClientDataSet &pay = *M.MainQueryDataset();
            // Money going out is negative. The 10000 equals two payables of 5000 each, so the
            // check exactly covers the list 501,504.
            const QVariantMap values{{"PayType_LinkNo", 2},
                                     {"PayMethod_LinkNo", 2},
                                     {"Bank_LinkNo", 1},
                                     {"Profile_LinkNo", 400},
                                     {"ProfileType_LinkCode", "O"},
                                     {"Amount", -10000},
                                     {"EquivAmount", -10000},
                                     {"ConvRate", 10000},
                                     {"AppExCr", 0},
                                     {"PaymentDate", QDateTime(QDate(2026, 6, 1), QTime())},
                                     {"PayableList", List}};
            for (auto it = values.cbegin(); it != values.cend(); ++it) {
                // Only the first letter changes: PayType_LinkNo becomes payType_LinkNo.
                const QString name = Newer ? it.key().left(1).toLower() + it.key().mid(1) : it.key();
                pay.FieldByName(name)->SetValue(it.value());
            }
            // Post completes the record in the client's data set; ApplyUpdates then sends it to be
            // saved. Both run inside RaisedText, so a refusal from either comes back as text.
            pay.Post();
            QVERIFY(key > 0);
            M.ApplyUpdates(QStringLiteral("Payment"));
        });
    }
    static QString IssueCheck(TDMAppServerClient *Connection, const QString &List, bool Newer)
    {
        // The module is a temporary that lives until the end of the full expression, so it is
        // still there throughout the save.
        if (Newer)
            return IssueCheck(*TDMBaseLocalDatasnap::Create<TDMLocalNewPayment>(Connection), List, true);
        return IssueCheck(*TDMBaseLocalDatasnap::Create<TDMLocalPayment>(Connection), List, false);
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYSPAYABLES"));
            TThreeTierServer::AddAgency(*f, 1);
            // The second agency exists for payable 509 and profile 900; the clerk and the alias
            // belong to agency 1.
            TThreeTierServer::AddAgency(*f, 2);
            const qint64 user = TThreeTierServer::AddUser(*f, QStringLiteral("PAYCLERK"), kRight, 1);
            // Gives the clerk the value 2 for these items. The in-process rows have no login and
            // set their payment right to 2 by hand.
            for (int item : {5100, 5101, 5103})
                f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                       "FieldIntValue, Agency_LinkNo) values (:U, :F, 0, 2, 1)"),
                        {{"U", user}, {"F", item}});
            f->Exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo) values (1, 1)"));
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server is stopped before its pooled connections are released, and the fixtures with
        // their databases go last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void payablesMarkedInThePaymentsSave_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines())
            // In-process rows first: the connection they leave in the pool
            // was made without the administrator, and the server's login
            // after them takes it.
            for (bool remote : {false, true})
                for (bool newer : {false, true}) {
                // Engine, path and generation all go into the row's name, for example the engine's
                // name followed by "server newer pays both", so a failure tells which of the four
                // paths broke.
                const QString n = TestDatabases::EngineName(e) + (remote ? QStringLiteral(" server") : QString()) +
                                  (newer ? QStringLiteral(" newer ") : QStringLiteral(" "));
                auto row = [&](const char *Name, const char *List, const char *Refusal) {
                    QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << remote << newer << List << Refusal;
                };
                // An empty refusal marks the row that must succeed; the test chooses its checks by
                // it.
                row("pays both", "501,504", "");
                // The good payable stands first here, so the row also shows that 501 does not stay
                // marked once 502 is refused. The next row has the bad one first.
                row("paid", "501,502", "Payable #502 Is Not To Be Paid.");
                row("recurring", "503,501", "Payable #503 Is Not To Be Paid.");
                row("another payee", "501,505", "Payable #505 Is Not Owed To The Payee Of This Payment.");
                row("another agency", "501,509", "Payable #509 Not Found.");
                // The message quotes just the offending element, not the whole list.
                row("not a number", "501,1=1", "Invalid Payable Number: 1=1");
            }
    }
    void payablesMarkedInThePaymentsSave()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, remote);
        QFETCH(bool, newer);
        QFETCH(QString, list);
        QFETCH(QString, refusal);
        Seed(engine);
        // These two own the connection, one or the other being set. They are declared outside the
        // branches so that the plain pointer below stays valid to the end of the test.
        std::unique_ptr<TThreeTierServer::TClient> clerk;
        std::unique_ptr<TSetupSession> session;
        TDMAppServerClient *connection = nullptr;
        if (remote) {
            clerk = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PAYCLERK"), kRight);
            connection = &clerk->Connection;
        } else {
            session = std::make_unique<TSetupSession>(Db(engine).Db(), 1);
            session->Database->KDVUserPermissions().PaymentPermissions = 2;
            connection = session->Connection.get();
        }
        const QString raised = IssueCheck(connection, list, newer);
        // Counts only payables whose payment exists. Seeded payable 502 has status 2 but names no
        // payment, so it never adds to the count.
        const QString marked = Text(engine, QStringLiteral("select count(*) from Payable where PayableStatus_LinkNo=2 and "
                                                           "Payment_LinkNo in (select PaymentNo from Payment)"));
        if (refusal.isEmpty()) {
            QCOMPARE(raised, QString());
            // One check pays both payables; a payment for each of them would give 2.
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("1"));
            QCOMPARE(marked, QStringLiteral("2"));
            // Makes sure that the two marked payables are the ones listed and that they name the
            // saved payment.
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payable P join Payment Y on "
                                                 "Y.PaymentNo=P.Payment_LinkNo where P.PayableNo in (501, 504)")),
                     QStringLiteral("2"));
            // Its void takes the payables back to be paid.
            const qint64 payment = Db(engine).Value(QStringLiteral("select PaymentNo from Payment")).toLongLong();
            // The void goes through TDMLocalPayment even when the newer module issued the check,
            // so a payment made by one must be understood by the other.
            auto voider = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(connection);
            QVERIFY(voider->VoidPayment(payment, false));
            // Both halves matter: the status must be back at 1 and the link to the voided payment
            // gone, or the payable could not be paid afresh.
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payable where PayableStatus_LinkNo=1 and "
                                                 "Payment_LinkNo is null and PayableNo in (501, 504)")),
                     QStringLiteral("2"));
        } else {
            // Looks for the refusal within the text, since the error may carry more words around
            // it.
            QVERIFY2(raised.contains(refusal), qPrintable(raised));
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment")), QStringLiteral("0"));
            // All four were seeded with status 1 and must still have it, including a good payable
            // named beside a bad one. 502 and 503 are left out because they start with other
            // statuses.
            QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payable where PayableStatus_LinkNo=1 and "
                                                 "PayableNo in (501, 504, 505, 509)")),
                     QStringLiteral("4"));
        }
    }
};

// No widgets are used, so a console application object is enough.
QTEST_GUILESS_MAIN(tst_PaymentPaysPayables)
#include "tst_PaymentPaysPayables.moc"
