/*
 * Fills a change log with hand-picked entries and checks which of them a card audit dialog lists,
 * and in what order. Fill writes the same clients, records and log entries to each engine once; a
 * test then opens the dialog on a session for agency 1, sets its controls, lets PrepareQuery pass
 * them on and runs the query of the dialog's data module. Rows turns the result into one line of
 * text for comparison. Other tests cover the dialog's own controls, the login stored in the log
 * and the printed report. The process-wide connection is cleared once a test is done with its
 * session.
 */
#include "../salesreports/AgencyReportRows.h"
#include "../setup/SetupFixture.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalUserProfile.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/reports/TDMLocalCCAudit.h"
#include "reconciliation/reports/TfmCCAuditDlg.h"
#include "reconciliation/reports/TrmCCAudit.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The card audit through its dialog on each engine: who saw full card
// numbers of payments, profiles, bookings and reservation-card reservations,
// or changed a check's payee, narrowed by dates, client and login, in the
// chosen order; another agency's rows never show.
class tst_CCAudit : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Client One (100) paid payment 601 and booked 701 on invoice 801;
    // Client Two (200) holds reservation card 950 with reservation 901.
    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        // Profile 300 belongs to agency 2 and exists so that its entries can be shown to stay out
        // of the results.
        for (const QVariantList &p : QList<QVariantList>{{100, 1, "Client One"}, {200, 1, "Client Two"}, {300, 2, "Far"}})
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (:P, :A, :N)"),
                 {{"P", p[0]}, {"A", p[1]}, {"N", p[2]}});
        exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayType_LinkNo, "
                            "PayMethod_LinkNo, Amount) values (601, 1, 100, 2, 2, -1000)"));
        // Counterpart of 601 in agency 2; log entries 6 and 7 refer to it.
        exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayType_LinkNo, "
                            "PayMethod_LinkNo, Amount) values (602, 2, 300, 2, 2, -1000)"));
        // A booking has no client of its own here: 701 leads to Client One only through invoice
        // 801.
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber) values "
                            "(801, 1, 100, 81)"));
        exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo) values (701, 1, 801)"));
        exec(QStringLiteral("insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo) values (950, 1, 200)"));
        // The reservation likewise names only its card, and card 950 leads to Client Two.
        exec(QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo) values "
                            "(901, 1, 950)"));
        // Each entry tests one limit. Entry 1 falls in the last minute of March 5 and entry 3 at
        // the first moment of March 6, to pin down the end of a date range. Entries 6 and 7 belong
        // to agency 2. Entry 8 touches the card field but is a charge, not a view, so no audit may
        // list it.
        const struct
        {
            int No, Agency;
            const char *Table, *Action, *Field;
            int RecNo;
            QDateTime At;
            const char *Login, *Old, *New;
        } logs[] = {
            {1, 1, "PAYMENT", "View Encrypted Field", "CK/CC No", 601, {{2026, 3, 5}, {23, 59}}, "ALICE", "41-XXXX-1111", ""},
            {2, 1, "PROFILE", "View Encrypted Field", "CC No", 200, {{2026, 3, 4}, {10, 0}}, "BOB", "55-XXXX-4444", ""},
            {3, 1, "BOOKING", "View Encrypted Field", "CC No", 701, {{2026, 3, 6}, {0, 0}}, "ALICE", "37-XXXX-0005", ""},
            {4, 1, "RESCARDRESERVATION", "View Encrypted Field", "CK/CC No", 901, {{2026, 3, 3}, {9, 0}}, "CAROL",
             "36-XXXX-0008", ""},
            {5, 1, "PAYMENT", "Modify", "PAYEENAME", 601, {{2026, 3, 5}, {12, 0}}, "BOB", "Old Payee", "New Payee"},
            {6, 2, "PAYMENT", "View Encrypted Field", "CK/CC No", 602, {{2026, 3, 5}, {8, 0}}, "ALICE", "41-XXXX-2222", ""},
            {7, 2, "PAYMENT", "Modify", "PAYEENAME", 602, {{2026, 3, 5}, {8, 0}}, "BOB", "Far Old", "Far New"},
            {8, 1, "PAYMENT", "Charge", "CK/CC No", 601, {{2026, 3, 5}, {8, 0}}, "ALICE", "41-XXXX-1111", ""},
        };
        // Log numbers run from 9001 to 9008, and RecNo is read together with TableName, as it
        // points into a different table for each kind of entry.
        for (const auto &l : logs)
            exec(QStringLiteral("insert into ChangeLog (ChangeLogNo, Agency_LinkNo, TableName, LogAction, FieldName, RecNo, "
                                "Time_Stamp, LoginName, OldValue, NewValue) values (:N, :A, :T, :L, :F, :R, :D, :U, :O, "
                                ":W)"),
                 {{"N", 9000 + l.No}, {"A", l.Agency}, {"T", QString::fromLatin1(l.Table)}, {"L", QString::fromLatin1(l.Action)},
                  {"F", QString::fromLatin1(l.Field)}, {"R", l.RecNo}, {"D", l.At}, {"U", QString::fromLatin1(l.Login)},
                  {"O", QString::fromLatin1(l.Old)}, {"W", QString::fromLatin1(l.New)}});
    }

    static std::unique_ptr<TfmCCAuditDlg> Dialog(TSetupSession &S)
    {
        return AgencyReportRows::OpenDialog<TfmCCAuditDlg>(S, 179);
    }

    // "table/record/login/client name" in the module's order.
    static QString Rows(TDMLocalCCAudit &Dm)
    {
        QStringList out;
        TClientDataSet *rows = Dm.GetMainQueryDataset();
        for (rows->First(); !rows->Eof(); rows->Next()) {
            auto text = [rows](const char *Name) { return rows->FieldByName(QString::fromLatin1(Name))->AsString(); };
            out << QStringList{text("TableName"), text("RecNo"), text("UserId"), text("Name")}.join(u'/');
        }
        // Goes back to the first row, so that the module is not left at the end of its data.
        rows->First();
        return out.join(u' ');
    }

private slots:
    void initTestCase()
    {
        // Starts from the current settings and changes only the date format, leaving the number
        // formats as they are.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("ccaudit"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // A failed check returns from its test at once and skips the clearing at its end, so it is
        // repeated here before the databases go.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    void audit_data()
    {
        // The map holds only the controls a case changes; a missing key leaves that control as the
        // dialog opened it.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("rows");
        // The client names show that each kind of record was traced to its client: the payment
        // directly, the booking by its invoice and the reservation by its card.
        const QString pay = QStringLiteral("PAYMENT/601/ALICE/Client One"), prof = QStringLiteral("PROFILE/200/BOB/Client Two"),
                      book = QStringLiteral("BOOKING/701/ALICE/Client One"),
                      res = QStringLiteral("RESCARDRESERVATION/901/CAROL/Client Two");
        const QString payee = QStringLiteral("PAYMENT/601/BOB/Client One");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The dates run March 3, 4, 5 and 6, which gives reservation, profile, payment,
            // booking.
            QTest::newRow(n + " every card view, by date") << e << QVariantMap{} << QStringList{res, prof, pay, book}.join(u' ');
            // The payment seen at 23:59 on March 5 is in, and the booking seen at midnight as
            // March 6 begins is out.
            QTest::newRow(n + " to the 5th takes the whole 5th")
                << e << QVariantMap{{"to", QDate(2026, 3, 5)}} << QStringList{res, prof, pay}.join(u' ');
            // The payee change and the charge on payment 601 also fall on this day, yet only the
            // card view is listed.
            QTest::newRow(n + " the 5th alone")
                << e << QVariantMap{{"from", QDate(2026, 3, 5)}, {"to", QDate(2026, 3, 5)}} << pay;
            QTest::newRow(n + " client one") << e << QVariantMap{{"client", 100}} << QStringList{pay, book}.join(u' ');
            QTest::newRow(n + " client two") << e << QVariantMap{{"client", 200}} << QStringList{res, prof}.join(u' ');
            // The log holds ALICE, so the comparison must not depend on case.
            QTest::newRow(n + " login typed in lower case")
                << e << QVariantMap{{"login", "alice"}} << QStringList{pay, book}.join(u' ');
            // ALICE comes before BOB and CAROL, and her two entries stay in date order, payment
            // before booking.
            QTest::newRow(n + " by login") << e << QVariantMap{{"sort", 2}} << QStringList{pay, book, prof, res}.join(u' ');
            // The masks begin with 36, 37, 41 and 55, which puts the reservation first and the
            // profile last.
            QTest::newRow(n + " by card mask") << e << QVariantMap{{"sort", 3}} << QStringList{res, book, pay, prof}.join(u' ');
            QTest::newRow(n + " check payees") << e << QVariantMap{{"type", 1}} << payee;
            // Payment 601 belongs to client 100, but it is still listed with client 200 chosen, as
            // this audit type does not filter by client.
            QTest::newRow(n + " check payees ignore the client")
                << e << QVariantMap{{"type", 1}, {"client", 200}} << payee;
        }
    }
    void audit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        TSetupSession session(m_dbs(engine), 1);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        if (set.contains("type"))
            dlg->cbAuditType->setCurrentIndex(set.value("type").toInt());
        if (set.contains("from"))
            dlg->EditDate1->SetValue(set.value("from").toDate());
        if (set.contains("to"))
            dlg->EditDate2->SetValue(set.value("to").toDate());
        if (set.contains("client")) {
            // The text is the same for both clients, so the different results of the client cases
            // come from ClientNo alone.
            dlg->EditClientName->setText(QStringLiteral("Client"));
            dlg->ClientNo = set.value("client").toLongLong();
        }
        // Types the login into the edit part of the box, so it need not be one of the listed
        // items.
        if (set.contains("login"))
            dlg->ComboBoxUserName->setEditText(set.value("login").toString());
        if (set.contains("sort"))
            dlg->cbSortBy->setCurrentIndex(set.value("sort").toInt());
        // Comes after all the controls are set, and before RunQuery, so that the query sees this
        // case's choices.
        dlg->PrepareQuery();
        dlg->CCAuditDM().RunQuery();
        QTEST(Rows(dlg->CCAuditDM()), "rows");
        // The session is a local variable, so the shared connection is dropped before the session
        // is destroyed.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        // Removes rows left by an earlier run on the same database, so that the inserts below
        // cannot collide with them.
        m_dbs.Exec(engine, QStringLiteral("delete from UserProfile where UserProfileNo in (9701, 9702)"));
        // Stored in lower case to show that the dialog offers the login in upper case; the next
        // login belongs to agency 2 and must not be offered.
        m_dbs.Exec(engine, QStringLiteral("insert into UserProfile (UserProfileNo, Agency_LinkNo, LoginName) values "
                                          "(9701, 1, 'dave')"));
        m_dbs.Exec(engine, QStringLiteral("insert into UserProfile (UserProfileNo, Agency_LinkNo, LoginName) values "
                                          "(9702, 2, 'other')"));
        // The lists of users are cached, and a list loaded by an earlier test would not include
        // the login just added.
        TDMLocalUserProfile::ResetUserListCaches();
        TSetupSession session(m_dbs(engine), 1);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Audits"));
        // Every login of the agency is offered, in upper case.
        const QStringList logins =
            m_dbs.Texts(engine, QStringLiteral("select upper(LoginName) from UserProfile where Agency_LinkNo=1 and "
                                               "upper(LoginName)<>'SYNCUSER' order by 1"))
                .split(u',', Qt::SkipEmptyParts);
        // Makes sure that the expected list itself holds the new login and not the other agency's,
        // so that the comparison below proves something.
        QVERIFY(logins.contains(QStringLiteral("DAVE")));
        QVERIFY(!logins.contains(QStringLiteral("OTHER")));
        QStringList offered;
        for (int i = 0; i < dlg->ComboBoxUserName->count(); ++i)
            offered << dlg->ComboBoxUserName->itemText(i);
        // The query returns its names sorted, so the offered ones are sorted too; the order inside
        // the box is not tested.
        offered.sort();
        QCOMPARE(offered, logins);
        QVERIFY(dlg->ComboBoxUserName->currentText().isEmpty());
        QCOMPARE(dlg->cbSortBy->currentText(), QStringLiteral("Date Viewed"));
        // Choosing the other audit type changes the captions of the sort box but must keep the
        // chosen position: 2 is still the login, while 3, the card mask before, becomes the
        // payment number.
        dlg->cbSortBy->setCurrentIndex(2);
        dlg->cbAuditType->setCurrentIndex(1);
        QCOMPARE(dlg->cbSortBy->currentText(), QStringLiteral("Login"));
        QCOMPARE(dlg->cbSortBy->itemText(3), QStringLiteral("Payment Number"));
        QCOMPARE(dlg->LabelDate->text(), QStringLiteral("Date Changed"));
        // Gives Reset something to clear in both the date and the client fields.
        dlg->EditDate1->SetValue(QDate(2026, 3, 1));
        dlg->EditClientName->setText(QStringLiteral("Client One"));
        dlg->ClientNo = 100;
        dlg->Reset(false);
        QVERIFY(dlg->EditDate1->text().trimmed().isEmpty());
        QVERIFY(dlg->EditClientName->text().isEmpty());
        // The number must go along with the name, or an empty name field would still hide a client
        // filter.
        QCOMPARE(dlg->ClientNo, qint64(0));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // The change log names who looked.
    void loginLogged_data() { EngineRows(); }
    void loginLogged()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        // The login is passed in lower case, and the log is expected to hold DAVE.
        session.Database->LogMsg(QStringLiteral("PROFILE"), QStringLiteral("View Encrypted Field"), 100, QString(),
                                 QStringLiteral("CC No"), QStringLiteral("41-XXXX-9999"), QString(),
                                 QStringLiteral("dave"));
        // The mask appears in no entry written by Fill, so it picks out just this one.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select LoginName from ChangeLog where OldValue='41-XXXX-9999'"))
                     .toString(),
                 QStringLiteral("DAVE"));
        // Later tests on the same database list profile views, and this one of Client One would
        // add a row to them.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog where OldValue='41-XXXX-9999'"));
    }

    void report()
    {
        // The first engine is enough for the layout; the choice of rows is compared on each engine
        // by the audit test.
        const TSqlEngine engine = TestDatabases::Engines().first();
        TSetupSession session(m_dbs(engine), 1);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->PrepareQuery();
        dlg->CCAuditDM().RunQuery();
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("reconciliation"), QStringLiteral("CCAudit.txt"),
            [&] {
                // The report only borrows the data module, which belongs to the dialog, so the
                // dialog has to stay alive until the check is over.
                auto r = std::make_unique<TrmCCAudit>();
                r->DMLocalCCAudit = &dlg->CCAuditDM();
                r->ReportTitle = QStringLiteral("Audits");
                return r;
            },
            {QStringLiteral("CC Mask"), QStringLiteral("PROFILE"), QStringLiteral("36-XXXX-0008"),
             QStringLiteral("Client Two")});
        // An empty text means that the report passed; otherwise the text is shown as the reason
        // for the failure.
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }
};

// The dialog is made of widgets, so the test needs a full QApplication and not just a core one.
QTEST_MAIN(tst_CCAudit)
#include "tst_CCAudit.moc"
