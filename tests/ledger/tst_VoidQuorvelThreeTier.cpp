/*
 * Runs the void through an application server with one login per rights level and looks at the
 * booking rows directly in the database. For each engine, initTestCase builds a login fixture with
 * two users, one invoice and two bookings and adds an alias; then it starts the one server the
 * cases share. The test first logs in as the level 1 user, who must be refused with nothing
 * changed, then as the level 2 user, whose count and void must reach one booking.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ledger/client/TDMLocalVoidQuorvel.h"

#include <QTemporaryDir>

// server: the server itself refuses a clerk without invoice delete rights,
// whatever the client skips, and voids what it counted for one who has them.
class tst_VoidQuorvelThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(engine), like m_aliases, so the engine values have to stay 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // The level is part of the user name, so choosing a login also chooses the rights stored for
    // it.
    static QString UserOf(int Level) { return QStringLiteral("VOIDLEVEL%1").arg(Level); }
    QString Statuses(TSqlEngine e)
    {
        QStringList out;
        for (int no : {1, 2})
            out << QStringLiteral("%1:").arg(no) +
                       m_engines[int(e)]
                           ->Value(QStringLiteral("select ClientPayStatus_LinkCode || VendorPayStatus_LinkCode from "
                                                  "Booking where BookingNo = :N"),
                                   {{QStringLiteral("N"), no}})
                           .toString();
        return out.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        // Done before any alias is added and before the server starts.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("VOIDQ3"));
            TThreeTierServer::AddAgency(*f, 1);
            for (int level : {1, 2}) {
                const qint64 user = TThreeTierServer::AddUser(*f, UserOf(level), kRight, 1);
                f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                       "FieldIntValue, Agency_LinkNo) values (:U, 5100, 0, :V, 1)"),
                        {{"U", user}, {"V", level}});
            }
            f->Exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, IssueDate) values "
                    "(10, 1, 1, 10, '2026-03-01')"));
            // Both bookings share invoice 10 and vendor status 'O'. The client status 'N' makes
            // booking 1 the only one that qualifies.
            for (auto [no, client] : {std::pair{1, "N"}, std::pair{2, "O"}})
                f->Exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, "
                                       "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                                       "TravelType_LinkNo) values (:N, 1, 10, 'C', :C, 'O', 1)"),
                        {{"N", no}, {"C", QString::fromLatin1(client)}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse of the set-up: the server, then the pools, and last the engine
        // fixtures behind the aliases.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void rightsCheckedByTheServer_data() { EngineRows(); }
    void rightsCheckedByTheServer()
    {
        QFETCH(TSqlEngine, engine);
        const QString before = Statuses(engine);
        {
            // The clerk's login lasts only for this block. dm is declared after clerk and so is
            // destroyed first, while the connection it was given still exists.
            auto clerk = m_server->LogIn(m_aliases[int(engine)], UserOf(1), kRight);
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVoidQuorvel>(&clerk->Connection);
            const QString refusal = QStringLiteral("You Do Not Have Permission To Void Bookings");
            QVERIFY(RaisedText([&] { dm->GetVoidCount({}, {}, -1, QStringLiteral("1")); }).contains(refusal));
            // Called although the count was refused: each call has to check the right by itself.
            QVERIFY(RaisedText([&] { dm->Void({}, {}, -1, QStringLiteral("1")); }).contains(refusal));
            QCOMPARE(Statuses(engine), before);
        }
        auto manager = m_server->LogIn(m_aliases[int(engine)], UserOf(2), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVoidQuorvel>(&manager->Connection);
        const QDateTime through(QDate(2026, 3, 31), QTime(0, 0));
        // Invoice 10 was issued March 1 in branch 1 and both bookings are travel type 1, so the
        // limits admit both and the client status alone brings the count to 1.
        QCOMPARE(dm->GetVoidCount(through, {}, 1, QStringLiteral("1")), 1);
        dm->Void(through, {}, 1, QStringLiteral("1"));
        QCOMPARE(Statuses(engine), QStringLiteral("1:VV,2:OO"));
    }
};

// No widgets are used here, so a core application is enough.
QTEST_GUILESS_MAIN(tst_VoidQuorvelThreeTier)
#include "tst_VoidQuorvelThreeTier.moc"
