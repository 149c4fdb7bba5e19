/*
 * Checks that a long-running purge can be cancelled from the processing window and leaves the data
 * as it was. Triggers on two tables stall any delete or update while PurgeHold has a row, which
 * gives the cancel a statement to interrupt. Each data row refills the tables, takes a snapshot,
 * runs a purge window with the hold in place and cancels it, then removes the hold and runs the
 * same window again. Snapshots are compared after both runs, and the change log at the end.
 */
#include "../setup/SetupFixture.h"
#include "support/CancelFromProcessing.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKComboCheckList.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "ledger/ui/TfmPurgeInterfaceLogsDlg.h"
#include "ledger/ui/TfmVoidQuorvelDlg.h"

#include <QtTest>

// A purge and the void of open commission-tracking bookings cancelled from
// the processing window while their statement runs: the window says "Purge
// Cancelled", nothing changed, and the same window purges afterwards. A
// table row makes a trigger hold the statement until it is cancelled.
class tst_PurgeCancel : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Collects both control errors and the window's own messages. Comparing the whole list
    // therefore also proves that no unexpected error appeared.
    QStringList m_shown;
    const QDate D{2025, 6, 30};

    void Exec(TSqlEngine E, const QString &Sql, const QVariantMap &Params = {}) { m_dbs.Exec(E, Sql, Params); }

    // Triggers that wait while PurgeHold has a row: long enough that only a
    // cancel ends them.
    void CreateHold(TSqlEngine E)
    {
        // The table comes before the triggers because their bodies refer to it.
        Exec(E, QStringLiteral("create table PurgeHold (Hold integer)"));
        const QStringList tables{QStringLiteral("Interface_Msg"), QStringLiteral("Booking")};
        if (E == TSqlEngine::Firebird) {
            // The wait is made of work: the four-way cross join counts the fourth power of the
            // rows in rdb$fields, so 200 rows would already give 1.6 billion combinations. Each %1
            // in the text is replaced by the same table name.
            for (const QString &t : tables)
                Exec(E, QStringLiteral("create trigger %1_Hold for %1 before delete or update position 90 as "
                                       "declare n bigint; begin if (exists(select 1 from PurgeHold)) then n = (select "
                                       "count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d); end")
                            .arg(t));
            return;
        }
        // A row trigger that fires before the change must return a row, since returning null would
        // silently skip it. A delete has no new row, hence old there and new for updates.
        Exec(E, QStringLiteral("create function purge_hold() returns trigger language plpgsql as $$ begin if exists "
                               "(select 1 from PurgeHold) then perform pg_sleep(120); end if; if tg_op = 'DELETE' "
                               "then return old; end if; return new; end $$"));
        for (const QString &t : tables)
            Exec(E, QStringLiteral("create trigger %1_hold before delete or update on %1 for each row execute "
                                   "function purge_hold()")
                        .arg(t));
    }
    // Two interface messages and records before D; bookings 1 and 2 open
    // commission-tracking ones.
    void Fill(TSqlEngine E)
    {
        // PurgeHold is emptied first: a row left by a failed run would make the deletes from
        // Interface_Msg and Booking below stall in the triggers. Bookings go before the invoice
        // they link to, and ChangeLog is cleared so that the final log holds this run's entries
        // only.
        for (const char *t : {"PurgeHold", "Interface_Msg", "Interface_Text", "Booking", "Invoice", "ChangeLog"})
            Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        for (int no : {1, 2}) {
            // Record 1 is stamped 29 June 08:00 and record 2 28 June 08:00, both earlier than D.
            const QDateTime stamp(D.addDays(-no), QTime(8, 0));
            Exec(E, QStringLiteral("insert into Interface_Msg (RecNo, Time_Stamp, Msg, Agency_LinkNo) values (:N, :S, "
                                   "'x', 1)"),
                 {{"N", no}, {"S", stamp}});
            Exec(E, QStringLiteral("insert into Interface_Text (RecNo, IF_Type, Time_Stamp, Agency_LinkNo) values "
                                   "(:N, 2, :S, 1)"),
                 {{"N", no}, {"S", stamp}});
        }
        Exec(E, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, Client_LinkNo, "
                               "InvoiceNumber, InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate) values (10, 1, 1, "
                               "100, 10, 'S', 'O', :D)"),
             {{"D", QDate(2026, 3, 1)}});
        for (int no : {1, 2})
            Exec(E, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, "
                                   "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, DepartDate, "
                                   "TotalFare, CommAmt, Vendor_LinkNo) values (:N, 1, 10, 1, 'C', 'N', 'O', :D, 10000, "
                                   "1000, 200)"),
                 {{"N", no}, {"D", QDate(2026, 3, 10)}});
    }
    // Joins the message count, the text record count and the bookings with their two status codes.
    // Freshly filled tables give "2/2/1:NO,2:NO": two messages, two texts, and both bookings with
    // client status N and vendor status O.
    QString Snapshot(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select cast(count(*) as varchar(10)) from Interface_Msg")) + u'/' +
               m_dbs.Texts(E, QStringLiteral("select cast(count(*) as varchar(10)) from Interface_Text")) + u'/' +
               m_dbs.Texts(E, QStringLiteral("select BookingNo || ':' || ClientPayStatus_LinkCode || "
                                             "VendorPayStatus_LinkCode from Booking order by BookingNo"));
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("PURGECANCEL"));
        for (TSqlEngine e : TestDatabases::Engines())
            CreateHold(e);
        // The handler captures this, so cleanupTestCase must clear it before the test object goes
        // away.
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_shown << M; });
        TfmBasePurge::Permissions() = {2, 2, 2};
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        // The two lists run in parallel by position: Air is number 1, the travel type that both
        // bookings carry.
        d.SortedTravelTypeList = {QStringLiteral("Air"), QStringLiteral("Car"), QStringLiteral("Hotel")};
        d.SortedTravelTypeNoList = {1, 2, 3};
        TGlobalLookupLists &l = TGlobalLookupLists::Instance();
        l.BranchList = {QStringLiteral("1\t1\tMain\t\tY")};
        l.AllowedBranchList = QStringLiteral("*");
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void cancelWhileRunning_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("log");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The purge's log entry is written once for each run, cancelled or not.
            QTest::newRow(n + " interface log purge")
                << e << "interface" << "0/0/1:NO,2:NO" << "Purge Interface Logs,Purge Interface Logs";
            // The void touches only the bookings, turning both codes to V while the interface
            // records stay at 2/2. It leaves one log entry over the two runs, where the interface
            // purge leaves two.
            QTest::newRow(n + " commission-tracking booking void")
                << e << "void" << "2/2/1:VV,2:VV" << "Void Quorvel Bkgs";
        }
    }
    void cancelWhileRunning()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, which);
        QFETCH(QString, after);
        QFETCH(QString, log);
        Fill(engine);
        const QString before = Snapshot(engine);
        // Makes sure there is something to purge, so that an unchanged snapshot after the cancel
        // means something.
        QCOMPARE(before, QStringLiteral("2/2/1:NO,2:NO"));
        // Declared before dlg, so the window is destroyed while its connection still exists.
        TSetupSession session(m_dbs(engine), 1);
        session.Database->SetUserAuthorization(2); // a manager
        // Not the process's connection: Cancel must reach the window's own.
        QVERIFY(!TDMAppServerClient::ProcessConnection());
        std::unique_ptr<TfmBasePurge> dlg;
        if (which == QLatin1String("void")) {
            // A back-office login with invoice delete rights.
            session.Database->SetAppType(1);
            session.Database->KDVUserPermissions().InvoicePermissions = 2;
            auto v = std::make_unique<TfmVoidQuorvelDlg>(nullptr, session.Connection.get());
            // With both dates empty the two bookings, departing 10 March 2026, are still in range,
            // as the expected result shows.
            v->DateEdit1->SetValue(QDate());
            v->DateEdit2->SetValue(QDate());
            dlg = std::move(v);
        } else {
            dlg = std::make_unique<TfmPurgeInterfaceLogsDlg>(nullptr, session.Connection.get());
            dlg->DateEdit1->SetValue(D);
        }
        QStringList asked;
        // Answers yes to the question and records it. The question comes between the count and the
        // purge, so a filled list marks the moment from which a cancel hits the purge.
        dlg->Confirm = [&](const QString &Text) {
            asked << Text;
            return true;
        };
        // Cancel only once the purge itself runs, not during the count.
        const auto purging = [&asked] { return !asked.isEmpty(); };
        dlg->Inform = [&](const QString &Text) { m_shown << Text; };

        Exec(engine, QStringLiteral("insert into PurgeHold (Hold) values (1)"));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(CancelFromProcessing([&] { dlg->Button1Click(); }, purging), QString());
        // On PostgreSQL one held row sleeps for 120 seconds, so finishing within 60 shows that the
        // cancel ended the statement and not the sleep.
        QVERIFY2(timer.elapsed() < 60000, "the statement ran to its end");
        // One question means the purge was reached and confirmed once; if not, the messages shown
        // so far explain why.
        QVERIFY2(asked.size() == 1, qPrintable(m_shown.join(u'|')));
        QCOMPARE(m_shown, QStringList{QStringLiteral("Purge Cancelled")});
        QCOMPARE(Snapshot(engine), before);

        // The same window on the same connection purges once nothing holds it.
        Exec(engine, QStringLiteral("delete from PurgeHold"));
        // Only the messages are cleared; Confirm keeps answering yes, so the second run goes
        // through without a prompt.
        m_shown.clear();
        dlg->Button1Click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Purge Complete")});
        QCOMPARE(Snapshot(engine), after);
        // Read in ChangeLogNo order, so entries from the cancelled run come before those of the
        // completed one.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select LogAction from ChangeLog where TableName='System' order by "
                                                     "ChangeLogNo")),
                 log);
    }
};

// The macro also creates the application object, without which no widget, and so no purge window,
// can be built.
QTEST_MAIN(tst_PurgeCancel)
#include "tst_PurgeCancel.moc"
