/*
 * Opens the purge windows offscreen and checks their captions, their rights, and the course of a
 * purge from the click on Button1 to the rows left in the database. Make builds the window a data
 * row names, and History refills the tables before a purge is tried. Shown texts collect in
 * m_shown, filled by the ControlErrors handler set for the whole run and, in run, also by the
 * window's Inform callback. The rights and the administrator login are objects shared by the
 * windows, so a test that changes them sets them back at its end.
 */
#include "../setup/SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "ledger/client/TDMBaseLocalPurge.h"
#include "ledger/ui/TfmPurgeCCData.h"
#include "ledger/ui/TfmPurgeChangeLog.h"
#include "ledger/ui/TfmPurgeInterfaceLogsDlg.h"
#include "ledger/ui/TfmPurgeInvoiceDlg.h"
#include "ledger/ui/TfmPurgeJEDlg.h"
#include "ledger/ui/TfmPurgePNRHistory.h"
#include "ledger/ui/TfmPurgePayDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// The purge windows driven offscreen on a two-tier session of agency 1.
class tst_PurgeDlgs : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Texts shown since the current data row began; init empties it, so a row can compare the
    // whole list and also catch a second, unexpected message.
    QStringList m_shown;
    const QDate D{2025, 6, 30};

    // Any key that is not matched, "interface" among them, yields the interface logs window. The
    // window gets C as a plain pointer, so the session that owns the connection has to outlive it.
    std::unique_ptr<TfmBasePurge> Make(const QString &Which, TDMAppServerClient *C)
    {
        if (Which == QLatin1String("pnr"))
            return std::make_unique<TfmPurgePNRHistory>(nullptr, C);
        if (Which == QLatin1String("je"))
            return std::make_unique<TfmPurgeJEDlg>(nullptr, C);
        if (Which == QLatin1String("pay"))
            return std::make_unique<TfmPurgePayDlg>(nullptr, C);
        if (Which == QLatin1String("invoice"))
            return std::make_unique<TfmPurgeInvoiceDlg>(nullptr, C);
        if (Which == QLatin1String("cc"))
            return std::make_unique<TfmPurgeCCData>(nullptr, C);
        if (Which == QLatin1String("changes"))
            return std::make_unique<TfmPurgeChangeLog>(nullptr, C);
        return std::make_unique<TfmPurgeInterfaceLogsDlg>(nullptr, C);
    }
    // Leaves exactly two rows of type 0 for agency 1, stamped 08:00 on 29 and 28 June 2025. A
    // purge dated D therefore finds both, and one dated D minus 5 days, 25 June, finds none.
    void History(TSqlEngine E)
    {
        m_dbs.Exec(E, "delete from Interface_Text");
        m_dbs.Exec(E, "delete from ChangeLog");
        for (int no : {1, 2})
            m_dbs.Exec(E, "insert into Interface_Text (RecNo, IF_Type, Time_Stamp, Agency_LinkNo) values (:N, 0, :S, 1)",
                       {{"N", no}, {"S", QDateTime(D.addDays(-no), QTime(8, 0))}});
    }
    int Left(TSqlEngine E) { return m_dbs.Value(E, "select count(*) from Interface_Text").toInt(); }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("PURGEDLGS"));
        ControlErrors::SetHandler([this](QWidget *, const QString &M) { m_shown << M; });
        // Full rights for the tests in general; permissions() shows that a value of 1 is refused.
        TfmBasePurge::Permissions() = {2, 2, 2};
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is dropped before the object goes away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    // Each window's label reads its caption and " Dated Prior To "; the
    // opening balances are always written.
    void captions_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("checkBox");
        QTest::newRow("pnr") << "pnr" << "Purge PNR History Dated Prior To " << "";
        QTest::newRow("je") << "je" << "Purge Journal Entries Dated Prior To " << "Create New Beginning Balance Entry";
        QTest::newRow("pay") << "pay" << "Purge Payments/Payables Dated Prior To "
                             << "Create New Beginning Bank Balance Entries";
        QTest::newRow("invoice") << "invoice" << "Purge Invoices Dated Prior To " << "";
        QTest::newRow("cc") << "cc" << "Purge Credit Card Data Dated Prior To " << "";
        QTest::newRow("changes") << "changes" << "Purge Change History Dated Prior To " << "";
        QTest::newRow("interface") << "interface" << "Purge Interface Logs Dated Prior To " << "";
    }
    void captions()
    {
        QFETCH(QString, which);
        QFETCH(QString, label);
        QFETCH(QString, checkBox);
        TSetupSession s(m_dbs(TestDatabases::Engines().first()), 1);
        auto dlg = Make(which, s.Connection.get());
        dlg->show();
        QCOMPARE(dlg->Label1->text(), label);
        auto *box = dlg->findChild<QCheckBox *>(QStringLiteral("CheckBox1"));
        // A window without the check box yields a null QString, which compares equal to the empty
        // text in the data rows.
        QCOMPARE(box ? box->text() : QString(), checkBox);
        // Checked and disabled together mean the user sees that the opening balances will be
        // written but cannot turn them off.
        if (box) {
            QVERIFY(box->isChecked());
            QVERIFY(!box->isEnabled());
        }
    }

    // Without delete rights the window does not open.
    void permissions_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("refused");
        QTest::newRow("je") << "je" << "You Do Not Have Permission To Purge Journal Entries";
        QTest::newRow("pay") << "pay" << "You Do Not Have Permission To Purge Payments";
        QTest::newRow("invoice") << "invoice" << "You Do Not Have Permission To Purge Invoices";
    }
    void permissions()
    {
        QFETCH(QString, which);
        QFETCH(QString, refused);
        // The rights are lowered before the window is built because the refusal comes from the
        // constructor: Make alone has to raise the text, with no show and no click.
        TfmBasePurge::Permissions() = {1, 1, 1};
        TSetupSession s(m_dbs(TestDatabases::Engines().first()), 1);
        QCOMPARE(RaisedText([&] { Make(which, s.Connection.get()); }), refused);
        TfmBasePurge::Permissions() = {2, 2, 2};
    }

    // Blank date, nothing to purge, a declined and an accepted purge; the
    // window stays open throughout.
    void run_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("left");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "blank")) << e << "blank" << "Purge Date Cannot be Blank" << false << 2;
            // The date here is valid but too early, so this row reaches the search for records,
            // which the blank date does not. In both cases the user is told before being asked
            // anything.
            QTest::newRow(qPrintable(n + "none")) << e << "none"
                                                  << "No Purgeable Records Found On Or Before Specified Date" << false << 2;
            QTest::newRow(qPrintable(n + "declined")) << e << "decline" << "Purge Cancelled" << true << 2;
            QTest::newRow(qPrintable(n + "purged")) << e << "accept" << "Purge Complete" << true << 0;
            // The date is D, for which two records exist, so the refusal comes from the user's
            // authorization alone, and it comes before the question.
            QTest::newRow(qPrintable(n + "user")) << e << "user"
                                                  << "You must be a Manager or Admin user to complete this function."
                                                  << false << 2;
        }
    }
    void run()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, step);
        QFETCH(QString, shown);
        QFETCH(bool, asked);
        QFETCH(int, left);
        History(engine);
        TSetupSession s(m_dbs(engine), 1);
        // Authorization 1 is an ordinary user, whom the purge refuses; 0 is a manager, who may
        // purge the PNR history.
        s.Database->SetUserAuthorization(step == QLatin1String("user") ? 1 : 0);
        TfmPurgePNRHistory dlg(nullptr, s.Connection.get());
        QString question;
        // Stands in for the question box: it keeps the text for the checks below and agrees only
        // in the "accept" step.
        dlg.Confirm = [&](const QString &Text) {
            question = Text;
            return step == QLatin1String("accept");
        };
        dlg.Inform = [&](const QString &Text) { m_shown << Text; };
        dlg.show();
        if (step == QLatin1String("blank"))
            dlg.DateEdit1->SetValue(QDate());
        else
            dlg.DateEdit1->SetValue(step == QLatin1String("none") ? D.addDays(-5) : D);
        QTest::mouseClick(dlg.Button1, Qt::LeftButton);
        // Exactly one text per click, whether it arrived through Inform or through the
        // ControlErrors handler.
        QCOMPARE(m_shown, QStringList{shown});
        // An empty question means Confirm was not called, so this also proves that the refusals
        // come before the user is asked.
        QCOMPARE(question.isEmpty(), !asked);
        if (asked)
            QCOMPARE(question, QStringLiteral("2 Records Will Be Purged. Ensure That You Have A Current Backup Completed "
                                              "In Case You Inadvertently Purge Unintended Records."));
        QVERIFY(dlg.isVisible());
        QCOMPARE(Left(engine), left);
    }

    // A manager purging the change history types the administrator's
    // password: cancelling purges nothing and says nothing; a failed login
    // is logged and shown.
    void changeHistoryLogin_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("cancelled") << false;
        QTest::newRow("login failed") << true;
    }
    void changeHistoryLogin()
    {
        QFETCH(bool, typed);
        const TSqlEngine engine = TestDatabases::Engines().first();
        History(engine);
        m_dbs.Exec(engine, "insert into ChangeLog (ChangeLogNo, TableName, Time_Stamp, LogAction, Agency_LinkNo) values "
                           "(1, 'GL', :S, 'Edit', 1)",
                   {{"S", QDateTime(D.addDays(-3), QTime(8, 0))}});
        TSetupSession s(m_dbs(engine), 1);
        s.Database->SetUserAuthorization(0);
        // A reference to the shared login object, not a copy: what is set here is what the window
        // uses when it needs an administrator.
        auto &login = TfmPurgeChangeLog::AdministratorLogin();
        login.UserName = QStringLiteral("MANAGER");
        login.Authorization = 0;
        QStringList logged;
        QString passwordSeen;
        // The password is filled in even when the prompt is cancelled, so the returned flag alone
        // must decide whether a login is tried.
        login.PromptPassword = [&](QString &Password) {
            Password = QStringLiteral("secret");
            return typed;
        };
        // Throws instead of returning a connection, so the purge cannot go on. The row stamped
        // three days before D must then survive in both cases, as the count of 1 at the end
        // checks.
        login.Login = [&](const QString &Password) -> std::unique_ptr<TDMAppServerClient> {
            passwordSeen = Password;
            throw Exception(QStringLiteral("Login failed"));
        };
        login.LogSystemMsg = [&](const QString &Action, const QString &Text) { logged << Action + QLatin1Char(':') + Text; };
        TfmPurgeChangeLog dlg(nullptr, s.Connection.get());
        dlg.Confirm = [](const QString &) { return true; };
        dlg.show();
        dlg.DateEdit1->SetValue(D);
        QTest::mouseClick(dlg.Button1, Qt::LeftButton);
        if (typed) {
            QCOMPARE(passwordSeen, QStringLiteral("secret"));
            QCOMPARE(m_shown, QStringList{"Login failed"});
            // The log names the user and the error text, while the password must not appear in it.
            QCOMPARE(logged, QStringList{"LoginException:User MANAGER login as SYSDBA from KDV Purge Changelog dialog "
                                         "failed with error Login failed"});
            QVERIFY(!logged.join(QString()).contains(QStringLiteral("secret")));
        } else {
            QVERIFY(m_shown.isEmpty());
            QVERIFY(logged.isEmpty());
        }
        QCOMPARE(m_dbs.Value(engine, "select count(*) from ChangeLog").toInt(), 1);
        // The callbacks capture locals of this function by reference and the login object outlives
        // them, so they are cleared here.
        login = {};
    }
};

// The windows are widgets, which need the QApplication that this macro creates.
QTEST_MAIN(tst_PurgeDlgs)
#include "tst_PurgeDlgs.moc"
