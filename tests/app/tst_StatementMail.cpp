// Client statements e-mailed as an agency's accountant sends them: the mail server set on
// the E-mail page of the user's own profile (Utilities > Setup > User Profile), then
// Reports > Client > Statement, Export > To Email: one message per client, each to the
// client's own address with only that client's statement attached. Without a mail server
// and without a desktop mail program, the user is told instead of nothing happening.

#include "AppSessionFixture.h"

#include "app/TMainForm.h"
#include "app/TVeskoApplication.h"
#include "database/ciphers/RijndaelCipher.h"
#include "database/login/TUserProfileStore.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/schema/AgencyStarterRows.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/NewAgencySteps.h"
#include "support/SmtpTestServer.h"

#include <QAction>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

using namespace ShellDriver;

namespace
{
// Shared by the user row made in initTestCase() and by LogIn(), which must agree.
const QString kStatementMailPassword = QStringLiteral("Mail#Owner7");

// One client's test data, used both to fill the database and to check the mail, so a changed value
// here changes both sides together.
struct TClient
{
    // Other keys are derived from it: client 501 gets invoice 5010 and booking 50100. New numbers
    // must keep those products distinct.
    int No;
    const char *Name, *Id, *Email;
    // Held in hundredths: 45000 is the fare that the statement prints as "450.00", the text in
    // Amount. The two must be changed together.
    qint64 Fare;
    const char *Amount;
};
const TClient kClients[] = {{501, "Acme Widgets", "ACME", "acme@example.test", 45000, "450.00"},
                            {502, "Bell Tours", "BELL", "bell@example.test", 72550, "725.50"}};

// The text of all pages, with each run of white space made a single space, so that line breaks in
// the layout cannot hide a name. Data that cannot be loaded gives an empty string, which fails the
// search for the client's name.
QString PdfText(const QByteArray &Pdf)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(Pdf);
    if (!doc)
        return QString();
    QString text;
    for (int i = 0; i < doc->numPages(); ++i)
        text += doc->page(i)->text(QRectF());
    return text.simplified();
}
} // namespace

// The databases last for the whole run, while the session and the main window are made anew for
// each engine row and dropped in cleanup().
class tst_StatementMail : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    std::unique_ptr<TMainForm> m_main;

    // Logged in through the program's own login and dispatch, the main window up.
    TMainForm &LogIn(TSqlEngine Engine)
    {
        // The user, password and alias are put straight into the session variables, so no login
        // window has to be filled in. They must be in place before LoginAndDispatch() runs.
        m_app.Session = NewInProcessSession(m_app.F(Engine), QStringLiteral("_STMTMAIL"));
        TSessionVariables &v = TSessionVariables::Current();
        v.LoginName = QStringLiteral("OWNER");
        v.LoginPassword = kStatementMailPassword;
        v.AliasName = QStringLiteral("VESKO");
        m_main = std::make_unique<TMainForm>();
        ProgramStart::ConnectMainForm(*m_main, *m_app.Session);
        m_main->show();
        // Throws because the QVERIFY macros return without a value and cannot be used in a
        // function that returns one. The test catches it and reports the text.
        if (ProgramStart::LoginAndDispatch(*m_main, *m_app.Session) != -1)
            throw EDriveFailure("the login failed");
        m_main->AfterLogin();
        return *m_main;
    }

    // Reports > Client > Statement, all clients one by one, Export > To Email > As PDF.
    // What the program raised, if anything.
    QString EmailStatements()
    {
        TriggerMenu(*m_main, QStringLiteral("Statement1"));
        QWidget *dlg = WaitForWindow(QStringLiteral("TfmClientStmtDlg"));
        Choose(dlg, QStringLiteral("ComboBoxFormat"), QStringLiteral("Batch"));
        // The export action is found by its object name and triggered directly, without opening
        // the menu that holds it.
        auto *toEmail = dlg->findChild<QAction *>(QStringLiteral("EmailAsPDF"));
        if (!toEmail)
            throw EDriveFailure("no Export > To Email > As PDF");
        // Stays empty when the export raises nothing, so the caller can expect either a message or
        // success from the same steps.
        QString raised;
        try {
            toEmail->trigger();
        } catch (const Exception &e) {
            raised = e.Message();
        }
        // Reached after success and after a caught error alike, so the second call in the same
        // test opens a fresh window.
        dlg->close();
        return raised;
    }

private slots:
    void initTestCase()
    {
        m_app.Create(QStringLiteral("STMTMAIL"), [](TSqlEngine, TLoginFixture &f, int today) {
            // The key of the new user is needed for the rights inserted next, one row for each
            // item that is not skipped.
            const qint64 owner = f.AddUser(QStringLiteral("OWNER"), kStatementMailPassword, today, 1, 2);
            for (const TUserSecurityItem &i : UserProfilePermissions::FullRightsItems())
                if (i.FieldNo1 != 5000)
                    f.Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                           "Agency_LinkNo) values (:U, :F1, :F2, :V, 1)",
                           {{"U", owner}, {"F1", i.FieldNo1}, {"F2", i.FieldNo2}, {"V", i.FieldIntValue}});
            // What a first run makes for the agency (the report headings among it).
            {
                // The inner block gives up this connection and its transaction before the
                // fixture's own statements go on.
                auto c = f.Db().Connect();
                auto t = c->StartTransaction();
                AgencyStarterRows::Add(*t, 1);
                t->Commit();
            }
            // Two clients with an open sale each and their e-mail addresses, and the airline.
            f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID) "
                   "values (601, 1, 'Sky Air', 'V', 'SKY')");
            // The client's profile goes in first, then the rows that refer to it by number:
            // address, invoice and booking. The airline, 601, is already there for the bookings.
            for (const TClient &c : kClients) {
                f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode, InterfaceID, "
                       "UnappliedBalance, CreditLimit) values (:N, 1, :NAME, 'C', :ID, 0, 0)",
                       {{"N", c.No}, {"NAME", QString::fromLatin1(c.Name)}, {"ID", QString::fromLatin1(c.Id)}});
                f.Exec("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                       "CommValue, IsPrimary) values (:N, 1, :P, 3, :E, 'Y')",
                       {{"N", c.No}, {"P", c.No}, {"E", QString::fromLatin1(c.Email)}});
                // The key and the visible invoice number share one parameter, so client 501 has
                // 5010 for both. The sale is dated three days back and nothing has been paid on
                // it.
                f.Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, Branch_LinkNo, "
                       "IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) "
                       "values (:N, 1, :C, :N, 1, :D, 'S', 'O', 0)",
                       {{"N", c.No * 10}, {"C", c.No}, {"D", QDate::currentDate().addDays(-3)}});
                // The booking carries the client's whole fare, which is why the statement's amount
                // can be foretold from kClients.
                f.Exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, TotalFare, "
                       "RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, "
                       "ClientPaidByCC, PassengerName) values (:N, 1, :I, 601, :F, 0, 'S', 'O', 'O', 'N', 'SMITH/JOHN')",
                       {{"N", c.No * 100}, {"I", c.No * 10}, {"F", c.Fare}});
            }
        });
    }
    void init() { m_app.Init(); }
    void cleanup()
    {
        // A test that stopped halfway may leave windows open. They are closed here, except the
        // main window, which is freed next and before the session it is connected to.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != m_main.get())
                w->close();
        m_main.reset();
        m_app.Cleanup();
    }
    void cleanupTestCase() { m_app.Clear(); }

    void emailedThroughTheUsersMailServer_data() { TAppSessionTests::EngineRows(); }
    void emailedThroughTheUsersMailServer()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = m_app.F(engine);
        // Each engine row starts with no mail settings, as the first export below must find no
        // server to use.
        f.Exec("update UserProfile set SMTPHostAddr=null, SMTP_Username_Encrypt=null, SMTP_Password_Encrypt=null, "
               "UserProfEmail=null where LoginName='OWNER'");
        // The server is running from the start, so the first check shows that nothing reached it
        // even though it was there to be reached. Its name and password must match those typed
        // into the profile page.
        TSmtpTestServer smtp("agency-mail", "Smtp#Login4");
        QTemporaryDir noPrograms;
        const QByteArray oldPath = qgetenv("PATH");
        // PATH points to an empty directory, so no program can be found through it. The guard that
        // follows puts the old value back on every way out, including the early returns of the
        // QVERIFY macros.
        qputenv("PATH", QFile::encodeName(noPrograms.path())); // no desktop mail program on this machine
        auto restorePath = qScopeGuard([&] { qputenv("PATH", oldPath); });
        try {
            LogIn(engine);

            // Nothing set up: the user is told, nothing goes silently nowhere.
            const QString told = EmailStatements();
            QVERIFY2(told.startsWith(QStringLiteral("No mail program took the message")), qPrintable(told));
            QVERIFY(smtp.Mails().isEmpty());

            // Utilities > Setup > User Profile: the user's own row, page E-mail.
            TModalScript script;
            // The settings are typed as a user would: the user's row is selected first, then the
            // page is shown and its fields filled in. The port is asked of the running server.
            script.Then(QStringLiteral("fmAddModifyUserDlg"), [&smtp](QWidget *D) {
                SelectRow(D, QStringLiteral("AddModifyListView"), QStringLiteral("OWNER"));
                auto *pages = Find<QTabWidget>(D, QStringLiteral("PageControl1"));
                pages->setCurrentWidget(Find(D, QStringLiteral("TabEmail")));
                Type(D, QStringLiteral("EditUserProfEmail"), QStringLiteral("office@agency.test"));
                Type(D, QStringLiteral("EditSMTPHost"), QStringLiteral("127.0.0.1"));
                Type(D, QStringLiteral("EditSMTPPort"), QString::number(smtp.Port()));
                Choose(D, QStringLiteral("ComboSMTPSecConn"), QStringLiteral("None"));
                Check(D, QStringLiteral("CheckSMTPLogin"), true);
                Type(D, QStringLiteral("EditSMTPLogin"), QStringLiteral("agency-mail"));
                Type(D, QStringLiteral("EditSMTPPassword"), QStringLiteral("Smtp#Login4"));
                // Stops here with a plain reason; otherwise the unsaved settings would only show
                // up later as missing mail.
                if (!Find<QPushButton>(D, QStringLiteral("UpdateButton"))->isEnabled())
                    throw EDriveFailure("Update stayed disabled after the mail settings were typed");
                Click(D, QStringLiteral("UpdateButton"));
                Click(D, QStringLiteral("Button1"));
            });
            script.AnswerMessagesWith({QStringLiteral("OK")});
            // The menu item is triggered inside Run(), so the script is already in place when the
            // dialog appears.
            NewAgencySteps::Run(script, [&] { TriggerMenu(*m_main, QStringLiteral("UserProfile1")); });
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // Read straight from the table to see what was really stored: something, but not the typed
        // text. Decrypting it with the fixture's key must then give the password back.
        const QString cipher = f.Value("select SMTP_Password_Encrypt from UserProfile where LoginName='OWNER'").toString();
        QVERIFY2(!cipher.isEmpty() && !cipher.contains(QLatin1String("Smtp")), qPrintable(cipher));
        QCOMPARE(RijndaelCipher::DecryptHexToStr(cipher, f.Key()), QStringLiteral("Smtp#Login4"));

        QString raised;
        try {
            // The same steps as before, in the same session with no new login, so the saved
            // settings must take effect at once.
            raised = EmailStatements();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        const QList<TSmtpTestServer::TMail> mails = smtp.Mails();
        // The exact count also protects the indexing in the loop below.
        QCOMPARE(mails.size(), 2);
        for (const TSmtpTestServer::TLogin &l : smtp.Logins())
            QVERIFY(l.accepted && l.user == "agency-mail");
        for (int n = 0; n < 2; ++n) {
            // The index 1 - n picks the other client: 1 for the first mail and 0 for the second.
            // This relies on the mails arriving in the order of kClients.
            const TClient &own = kClients[n], &other = kClients[1 - n];
            const TSmtpTestServer::TMail &mail = mails[n];
            QCOMPARE(mail.mailFrom, QByteArray("<office@agency.test>"));
            QCOMPARE(mail.rcptTo, QList<QByteArray>{"<" + QByteArray(own.Email) + ">"});
            const TMimeMessage mime = TMimeMessage::Parse(mail.data);
            QByteArray pdf;
            int attached = 0;
            // Only a part with a file name counts as an attachment, which leaves the message's own
            // text out of the count.
            for (const TMimeMessage::TPart &p : mime.parts)
                if (!p.fileName.isEmpty()) {
                    ++attached;
                    pdf = p.body;
                    QVERIFY2(p.fileName.endsWith(".pdf"), p.fileName.constData());
                }
            QCOMPARE(attached, 1);
            QVERIFY(pdf.startsWith("%PDF"));
            const QString text = PdfText(pdf);
            QVERIFY2(text.contains(QString::fromLatin1(own.Name)) && text.contains(QString::fromLatin1(own.Amount)),
                     qPrintable(text));
            // The other client's name must be absent: a batch sent whole to everybody would pass
            // the check above but fail here.
            QVERIFY2(!text.contains(QString::fromLatin1(other.Name)), qPrintable(text));
        }
    }
};

// Written out because the test needs the program's own application class, where QTEST_MAIN would
// construct a plain Qt one.
int main(int argc, char *argv[])
{
    TVeskoApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    tst_StatementMail t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_StatementMail.moc"
