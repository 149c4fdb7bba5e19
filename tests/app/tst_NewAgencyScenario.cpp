// A new agency from the first start onwards, as a person meets it: an empty home folder,
// the program's own first run making the embedded database, the login dialog, and from
// then on only the main window's menu items and the windows they open, filled field by
// field. Each step builds on the ones before it, in order.
// With VESKO_SCENARIO_THREE_TIER set, the same run goes through the application server to a
// PostgreSQL database (VESKO_TEST_PG): the server's administrator names it in the server's
// aliases and makes it with the server's own command, and the program then logs in to the
// server; from the login on, every step is the same.

#include "app/ProgramStart.h"
#include "app/TDataModule1.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "app/TVeskoApplication.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TSessionValues.h"
#include "controls/TVKBaseComboEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKListBox.h"
#include "database/aliases/AliasLocations.h"
#include "database/schema/EmbeddedDatabase.h"
#include "foundation/sql/SqlLogSink.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "support/ShellDriver.h"

#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QMap>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>

using namespace ShellDriver;

namespace
{
const QString kAdminPassword = QStringLiteral("Adm1n#First");
const QString kManager = QStringLiteral("MARIA");
const QString kManagerPassword = QStringLiteral("Mgr#Pass42");

// The server alias of the three-tier run's database.
const QString kServerAlias = QStringLiteral("OFFICE");

bool ThreeTier()
{
    return qEnvironmentVariableIsSet("VESKO_SCENARIO_THREE_TIER");
}

// The folder that stands for the user's home, made before the application object reads it.
QTemporaryDir &Home()
{
    static QTemporaryDir dir;
    return dir;
}

// A lookup edit filled as a person does: the text typed, Enter pressed, and the entry of
// the list that drops down starting with Pick taken.
void Lookup(QWidget *W, const QString &Name, const QString &Text, const QString &Pick = {})
{
    auto *e = Find<TVKBaseComboEdit>(W, Name);
    Activate(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, Text);
    QTest::keyClick(e, Qt::Key_Return);
    if (TVKListBox *list = e->DropDownList(); list && list->isVisible()) {
        const QString want = Pick.isEmpty() ? Text : Pick;
        int row = -1;
        for (int i = 0; i < list->count() && row < 0; ++i)
            if (list->item(i)->text().contains(want, Qt::CaseInsensitive))
                row = i;
        if (row < 0)
            throw EDriveFailure(("no \"" + want + "\" offered by " + Name).toStdString());
        // Enter in the list hands the entry to the edit, as leaving the list does.
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
        if (list->isVisible())
            throw EDriveFailure(("the list of " + Name + " stayed open").toStdString());
    }
    if (e->IsInvalid() || e->GetNumber() == 0)
        throw EDriveFailure(("\"" + Text + "\" not found by " + Name).toStdString());
}

struct TSides
{
    qint64 Debit = 0;
    qint64 Credit = 0;
};

struct TPrintedTrialBalance
{
    QMap<QString, TSides> Accounts; // by account number
    TSides Totals;
};

// The trial balance as the program writes it to a text file: each amount counts as a debit
// or a credit by the column heading it is printed under; the line of amounts without an
// account is the totals.
TPrintedTrialBalance ReadTrialBalance(const QString &Text)
{
    TPrintedTrialBalance result;
    int debits = -1, credits = -1;
    static const QRegularExpression amount(QStringLiteral("-?[0-9][0-9,]*\\.[0-9]{2}"));
    static const QRegularExpression account(QStringLiteral("^\\s*([0-9]{4,})\\s"));
    for (const QString &line : Text.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("Debits")) && line.contains(QLatin1String("Credits"))) {
            debits = int(line.indexOf(QLatin1String("Debits")));
            credits = int(line.indexOf(QLatin1String("Credits")));
            continue;
        }
        if (debits < 0)
            continue;
        TSides sides;
        bool any = false;
        for (auto it = amount.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qint64 cents = m.captured().remove(QLatin1Char(',')).remove(QLatin1Char('.')).toLongLong();
            (qAbs(m.capturedStart() - debits) < qAbs(m.capturedStart() - credits) ? sides.Debit : sides.Credit) += cents;
            any = true;
        }
        if (!any)
            continue;
        const QRegularExpressionMatch no = account.match(line);
        if (no.hasMatch())
            result.Accounts.insert(no.captured(1), sides);
        else
            result.Totals = sides;
    }
    return result;
}
} // namespace

class tst_NewAgencyScenario : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<TDataModule1> m_session;
    int m_loginCode = 0;
    // Three-tier: the application server's process and where it listens.
    std::unique_ptr<QProcess> m_server;
    QString m_serverAddress;
    TSqlConnectParams m_pg;

    // The alias the login dialog is given: the desktop's own, or the server's.
    QString Alias() const { return ThreeTier() ? kServerAlias : ProgramStart::LocalAliasName(); }

    // The server's environment: the machine settings it reads are the run's own.
    QProcessEnvironment ServerEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESKO_ADMIN_PASSWORD"), kAdminPassword);
        return env;
    }

    // The server's administrator: the alias in the server's machine settings, written as
    // an administrator types it (credentials in clear; the server enciphers them), then
    // the server's command that makes the database, then the server itself.
    void MakeServerDatabase()
    {
        m_pg = TSqlConnectParams::FromPgConnInfo(qEnvironmentVariable("VESKO_TEST_PG"));
        m_pg.Database = QStringLiteral("newagency_%1").arg(QCoreApplication::applicationPid());
        if (TSqlConnection::DatabaseExists(m_pg))
            TSqlConnection::DropDatabase(m_pg);
        {
            QSettings machine(Home().filePath(QStringLiteral("xdg/VESKO/registry.ini")), QSettings::IniFormat);
            machine.beginGroup(QStringLiteral("Software/vesko/appserver/aliases/") + kServerAlias);
            machine.setValue(QStringLiteral("DBPath"), QStringLiteral("%1/%2:%3").arg(m_pg.Host).arg(m_pg.Port).arg(m_pg.Database));
            machine.setValue(QStringLiteral("DBType"), QStringLiteral("POSTGRESQL"));
            machine.setValue(QStringLiteral("Username"), m_pg.User);
            machine.setValue(QStringLiteral("Password"), m_pg.Password);
            machine.setValue(QStringLiteral("AdminUsername"), m_pg.User);
            machine.setValue(QStringLiteral("AdminPassword"), m_pg.Password);
            machine.endGroup();
            machine.sync();
            QCOMPARE(machine.status(), QSettings::NoError);
        }
        QProcess create;
        create.setProcessEnvironment(ServerEnvironment());
        create.start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--create-database"), kServerAlias});
        QVERIFY(create.waitForFinished(120000));
        const QString said = QString::fromUtf8(create.readAllStandardOutput() + create.readAllStandardError());
        QVERIFY2(create.exitStatus() == QProcess::NormalExit && create.exitCode() == 0, qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("Setting up the agency...")), qPrintable(said));
        // Made once: a second run leaves the agency alone.
        create.start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--create-database"), kServerAlias});
        QVERIFY(create.waitForFinished(120000));
        const QString again = QString::fromUtf8(create.readAllStandardError());
        QCOMPARE(create.exitCode(), 1);
        QVERIFY2(again.contains(QLatin1String("already has an agency")), qPrintable(again));

        quint16 freePort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            freePort = probe.serverPort();
        }
        m_server = std::make_unique<QProcess>();
        m_server->setProcessEnvironment(ServerEnvironment());
        m_server->start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--port"), QString::number(freePort),
                                                              QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        QByteArray seen;
        static const QRegularExpression port(QStringLiteral("listening on port ([0-9]+)"));
        while (!port.match(QString::fromUtf8(seen)).hasMatch() && m_server->waitForReadyRead(20000))
            seen += m_server->readAllStandardOutput();
        const QRegularExpressionMatch m = port.match(QString::fromUtf8(seen));
        QVERIFY2(m.hasMatch(), qPrintable(QString::fromUtf8(seen + m_server->readAllStandardError())));
        m_serverAddress = QStringLiteral("127.0.0.1:") + m.captured(1);
    }

    // Runs Action (a click that opens modal windows) with Script answering them, and fails
    // with what went wrong: a handler that could not do its part, a window nobody expected.
    void Run(TModalScript &Script, const std::function<void()> &Action)
    {
        Drive(Script, [&] {
            Action();
            // The windows an action opens are up before its click returns; a moment's grace
            // for the ones it queues.
            WaitUntil([&] { return Script.Done() || !Script.Failures.isEmpty(); }, 2000);
            if (!Script.Done() && Script.Failures.isEmpty())
                throw EDriveFailure(("a window expected never opened; on screen: " + OnScreen()).toStdString());
        });
    }

    // Runs Steps (clicks and typing, in whatever windows they open) with Script watching the
    // modal windows, and fails with what went wrong and what the program said meanwhile.
    void Drive(TModalScript &Script, const std::function<void()> &Steps)
    {
        QStringList failures;
        try {
            Steps();
        } catch (const std::exception &e) {
            failures << QString::fromUtf8(e.what());
        }
        failures << Script.Failures;
        for (const QString &m : std::as_const(Script.Messages))
            qInfo("the program said: %s", qPrintable(m));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // Logs in through the login dialog as User.
    void LogIn(const QString &User, const QString &Password)
    {
        m_main = std::make_unique<TMainForm>();
        QStringList arguments{QStringLiteral("veskowin")};
        if (ThreeTier())
            arguments << QStringLiteral("-APPSERVER") << m_serverAddress;
        m_session = std::make_unique<TDataModule1>(arguments);
        // As the program starts: the command line read into the session.
        m_session->SetCommandLineParams(arguments.mid(1));
        ProgramStart::ConnectMainForm(*m_main, *m_session);
        m_main->show();
        TModalScript script;
        script.Then(QStringLiteral("DatabasePathForm"), [&](QWidget *D) {
            Choose(D, QStringLiteral("ComboBoxAlias"), Alias());
            Type(D, QStringLiteral("EditUserName"), User);
            Type(D, QStringLiteral("EditPassword"), Password);
            Click(D, QStringLiteral("BtnOK"));
        });
        // The agency's dialling codes, asked while none are set.
        script.Whenever(QStringLiteral("DefaultCodeForm"), [](QWidget *D) {
            Type(D, QStringLiteral("EditCountryCode"), QStringLiteral("1"));
            Type(D, QStringLiteral("EditAreaCode"), QStringLiteral("312"));
            Click(D, QStringLiteral("BtnOK"));
        });
        // Questions a login may ask on a new database are answered as offered.
        script.AnswerMessagesWith({QStringLiteral("OK")});
        Run(script, [&] {
            m_loginCode = ProgramStart::LoginAndDispatch(*m_main, *m_session);
            if (m_loginCode == -1)
                m_main->AfterLogin();
        });
        QCOMPARE(m_loginCode, -1);
        QCOMPARE(TSessionVariables::Current().LoginName, User);
        for (const QString &m : std::as_const(script.Messages))
            qInfo("at login: %s", qPrintable(m));
    }

    void LogOut()
    {
        if (m_session)
            m_session->ExecuteLogout();
        m_main.reset();
        m_session.reset();
    }

    TMainForm &Main() { return *m_main; }

    // What the program stored, read beside the running session.
    QList<QVariantList> Stored(const QString &Sql)
    {
        auto c = TSqlConnection::Open(ThreeTier() ? m_pg : TSqlConnectParams::EmbeddedFirebird(EmbeddedDatabase::DefaultPath()));
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        return t->SelectRows(Sql);
    }

private slots:
    void initTestCase()
    {
        if (ThreeTier() && qEnvironmentVariableIsEmpty("VESKO_TEST_PG"))
            QSKIP("The three-tier run needs a PostgreSQL server (VESKO_TEST_PG).");
        QVERIFY(Home().isValid());
        QVERIFY(!QFile::exists(EmbeddedDatabase::DefaultPath()));
    }

    void cleanupTestCase()
    {
        LogOut();
        if (m_server) {
            m_server->terminate();
            if (!m_server->waitForFinished(30000))
                m_server->kill();
            m_server.reset();
        }
        if (!m_pg.Database.isEmpty() && TSqlConnection::DatabaseExists(m_pg))
            TSqlConnection::DropDatabase(m_pg);
    }

    // A step that failed half-way leaves no window behind for the next one.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != m_main.get() && !qobject_cast<QMenu *>(w))
                w->close();
    }

    // The first start on an empty home folder makes the database and its alias.
    void firstRunMakesDatabase()
    {
        if (ThreeTier()) {
            MakeServerDatabase();
            return;
        }
        const QString path = EmbeddedDatabase::DefaultPath();
        QVERIFY(path.startsWith(Home().path()));
        QVERIFY(EmbeddedDatabase::Ensure(path, [] { return kAdminPassword; }));
        QVERIFY(ProgramStart::EnsureLocalAlias(path));
        QVERIFY(QFile::exists(path));
    }

    void adminLogsIn() { LogIn(QStringLiteral("ADMIN"), kAdminPassword); }

    // Utilities > Setup > Global Defaults: the agency's name and currency.
    void globalDefaults()
    {
        TModalScript script;
        script.Then(QStringLiteral("DefaultForm"), [](QWidget *D) {
            Type(D, QStringLiteral("Title1"), QStringLiteral("Blue Lagoon Travel"));
            Type(D, QStringLiteral("DefaultCurrencyCode"), QStringLiteral("USD"));
            Click(D, QStringLiteral("BtnOK"));
        });
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("GlobalDefault1")); });
    }

    // Utilities > Setup > Branches, its G/L branches button first, then the branch itself.
    void branchAndGLBranch()
    {
        TModalScript script;
        script.Then(QStringLiteral("fmAddModifyBranch"), [&script](QWidget *D) {
            script.Then(QStringLiteral("fmAddModifyGLBranchDlg"), [](QWidget *G) {
                Type(G, QStringLiteral("EditGLBranchNo"), QStringLiteral("1"));
                Type(G, QStringLiteral("EditName"), QStringLiteral("Main Office"));
                Click(G, QStringLiteral("AddButton"));
                Click(G, QStringLiteral("Button1"));
            });
            Click(D, QStringLiteral("GLBranchesButton"));
            if (!WaitUntil([&script] { return script.Done(); }))
                throw EDriveFailure("the G/L branches window did not close");
            Click(D, QStringLiteral("NewButton"));
            Type(D, QStringLiteral("EditName"), QStringLiteral("Downtown"));
            Type(D, QStringLiteral("EditAddress"), QStringLiteral("1 Harbour Street"));
            Type(D, QStringLiteral("EditCityStZip"), QStringLiteral("Springfield, IL 62701"));
            Choose(D, QStringLiteral("ComboGLBranch"), QStringLiteral("Main Office"));
            Type(D, QStringLiteral("EditSalesInvoiceNo"), QStringLiteral("1000"));
            Type(D, QStringLiteral("EditRefundInvoiceNo"), QStringLiteral("5000"));
            Click(D, QStringLiteral("AddButton"));
            Click(D, QStringLiteral("Button1"));
        });
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("ARCNumber1")); });
    }

    // Utilities > Setup > Bank Accounts.
    void bankAccount()
    {
        TModalScript script;
        script.Then(QStringLiteral("FmAddModifyBankDlg"), [](QWidget *D) {
            Click(D, QStringLiteral("NewButton"));
            Type(D, QStringLiteral("EditName"), QStringLiteral("First National"));
            Type(D, QStringLiteral("EditAccountNo"), QStringLiteral("123456789"));
            Type(D, QStringLiteral("EditDescription"), QStringLiteral("Operating account"));
            Click(D, QStringLiteral("AddButton"));
            Click(D, QStringLiteral("Button1"));
        });
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("BankAccount1")); });
    }

    // General-Ledger > Accounts: the accounts the rest of the run posts to.
    void chartOfAccounts()
    {
        struct TAccount
        {
            const char *No;
            const char *Name;
        };
        static const TAccount accounts[] = {
            {"1000", "Bank - First National"}, {"1200", "Client Balances"}, {"2000", "Vendor Balances"},
            {"3000", "Retained Earnings"},     {"4000", "Air Sales"},       {"4100", "Air Commission"},
            {"5000", "Air Cost Of Sales"},     {"6000", "Office Expense"},
        };
        TModalScript script;
        script.Then(QStringLiteral("fmGLListDlg"), [](QWidget *D) {
            for (const TAccount &a : accounts) {
                Click(D, QStringLiteral("NewButton"));
                Type(D, QStringLiteral("EditGLNo"), QString::fromLatin1(a.No));
                Type(D, QStringLiteral("EditGLName"), QString::fromLatin1(a.Name));
                auto *category = Find<QComboBox>(D, QStringLiteral("ComboBoxCategory"));
                if (category->isEnabled() && category->count() > 0)
                    Choose(D, QStringLiteral("ComboBoxCategory"), category->itemText(0));
                auto *expType = Find<QComboBox>(D, QStringLiteral("ComboBoxExpType"));
                if (expType->isEnabled())
                    Choose(D, QStringLiteral("ComboBoxExpType"), QStringLiteral("Fixed"));
                Click(D, QStringLiteral("AddButton"));
            }
            Click(D, QStringLiteral("Button1"));
        });
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("Accounts1")); });
    }

    // Utilities > Setup > G/L Accts: the air travel type, the bank and the balances.
    void glSetup()
    {
        TModalScript script;
        script.Then(QStringLiteral("fmGLSetupDlg"), [](QWidget *D) {
            auto *pages = Find<QTabWidget>(D, QStringLiteral("PageControl"));
            pages->setCurrentIndex(0);
            QWidget *tt = Find(D, QStringLiteral("fmGLSetupByTTFrame"));
            SelectRow(tt, QStringLiteral("AddModifyListView"), QStringLiteral("Air"));
            Lookup(tt, QStringLiteral("EditSalesGLNo"), QStringLiteral("4000"));
            Lookup(tt, QStringLiteral("EditCostGLNo"), QStringLiteral("5000"));
            Lookup(tt, QStringLiteral("EditCommGLNo"), QStringLiteral("4100"));
            Click(tt, QStringLiteral("UpdateButton"));
            pages->setCurrentIndex(1);
            QWidget *bank = Find(D, QStringLiteral("fmGLSetupByBankFrame"));
            SelectRow(bank, QStringLiteral("AddModifyListView"), QStringLiteral("Operating account"));
            Lookup(bank, QStringLiteral("EditBankGLNo"), QStringLiteral("1000"));
            Click(bank, QStringLiteral("UpdateButton"));
            pages->setCurrentIndex(2);
            Lookup(D, QStringLiteral("ClientBalances"), QStringLiteral("1200"));
            Lookup(D, QStringLiteral("VendorBalances"), QStringLiteral("2000"));
            Lookup(D, QStringLiteral("RetainedEarnings"), QStringLiteral("3000"));
            Click(D, QStringLiteral("Button1"));
        });
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("GLAccts1")); });
    }

    // Profiles > Client > Corporate and Profiles > Vendor: each a window of its own.
    void clientAndVendor_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("airlineNo");
        QTest::newRow("corporate client") << "Commercial1" << "Acme Widgets" << QString();
        QTest::newRow("airline vendor") << "Vendor1" << "Sky Airways" << "125";
    }
    void clientAndVendor()
    {
        QFETCH(QString, item);
        QFETCH(QString, name);
        QFETCH(QString, airlineNo);
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), item);
            QWidget *profile = WaitForWindow(QStringLiteral("ProfileForm1"));
            Type(profile, QStringLiteral("EditName"), name);
            Type(profile, QStringLiteral("EditAddress1"), QStringLiteral("10 Market Square"));
            Type(profile, QStringLiteral("EditCity"), QStringLiteral("Springfield"));
            if (!airlineNo.isEmpty())
                Type(profile, QStringLiteral("EditAirlineNo"), airlineNo);
            QPointer<QWidget> window(profile);
            Click(profile, QStringLiteral("BtnOK"));
            WaitClosed(window, QStringLiteral("the profile"));
        });
    }

    // Invoices > Sale: the client, one air booking of the airline (fare, tax, commission).
    void saleInvoice()
    {
        TModalScript script;
        // A new agency has no agents yet: the booking is saved without one.
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), QStringLiteral("Sales1"));
            QWidget *invoice = WaitForWindow(QStringLiteral("fmInvoiceDlg"));
            Lookup(invoice, QStringLiteral("EditClientName"), QStringLiteral("Acme"), QStringLiteral("Acme Widgets"));
            Click(invoice, QStringLiteral("BtnNew"));
            QWidget *booking = WaitForWindow(QStringLiteral("fmBookingDlg"));
            Choose(booking, QStringLiteral("ComboBoxSubmitTo"), QStringLiteral("Supplier"));
            Choose(booking, QStringLiteral("ComboBoxTravelType"), QStringLiteral("Air"));
            Lookup(booking, QStringLiteral("EditVendorName"), QStringLiteral("Sky"), QStringLiteral("Sky Airways"));
            auto *traveler = Find<QComboBox>(booking, QStringLiteral("ComboBoxPassenger"));
            traveler->setFocus();
            QTest::keyClicks(traveler, QStringLiteral("SMITH/JOHN"));
            Type(booking, QStringLiteral("EditConfirmNo"), QStringLiteral("SKY123"));
            Type(booking, QStringLiteral("EditTotalFare"), QStringLiteral("500.00"));
            Type(booking, QStringLiteral("EditTotalTax"), QStringLiteral("50.00"));
            Type(booking, QStringLiteral("EditCommission"), QStringLiteral("40.00"));
            QPointer<QWidget> bookingWindow(booking);
            Click(booking, QStringLiteral("BtnOK"));
            WaitClosed(bookingWindow, QStringLiteral("the booking"));
            if (RowTexts(invoice, QStringLiteral("BookingListView"), 0).size() != 1)
                throw EDriveFailure("the invoice does not list the booking once");
            QPointer<QWidget> invoiceWindow(invoice);
            Click(invoice, QStringLiteral("BtnOK"));
            WaitClosed(invoiceWindow, QStringLiteral("the invoice"));
        });
    }

    // Payments > Received: the client's check for the invoice, applied to it.
    void paymentReceived()
    {
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), QStringLiteral("Received1"));
            QWidget *pay = WaitForWindow(QStringLiteral("fmPaymentDlg"));
            Choose(pay, QStringLiteral("ProfileType"), QStringLiteral("Client"));
            Lookup(pay, QStringLiteral("ProfileName"), QStringLiteral("Acme"), QStringLiteral("Acme Widgets"));
            Type(pay, QStringLiteral("EditAmount"), QStringLiteral("500.00"));
            auto *number = Find<QComboBox>(pay, QStringLiteral("CheckNo"));
            number->setFocus();
            QTest::keyClicks(number, QStringLiteral("2041"));
            Click(pay, QStringLiteral("BtnQuery"));
            SelectRow(pay, QStringLiteral("BookingListView"), QStringLiteral("Acme Widgets"), ColumnOf(pay, QStringLiteral("BookingListView"), QStringLiteral("Client Name")));
            Click(pay, QStringLiteral("BtnToggleClosed"));
            const QString unapplied = Find<QLabel>(pay, QStringLiteral("TextUnapplied"))->text();
            if (unapplied != QLatin1String("0.00"))
                throw EDriveFailure(("the invoice closed leaves " + unapplied + " unapplied").toStdString());
            QPointer<QWidget> window(pay);
            Click(pay, QStringLiteral("BtnOK"));
            WaitClosed(window, QStringLiteral("the payment"));
        });
    }

    // Payments > Deposit: the week's receipts into the bank.
    void deposit()
    {
        TModalScript script;
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), QStringLiteral("Deposit1"));
            QWidget *pay = WaitForWindow(QStringLiteral("fmPaymentDlg"));
            Click(pay, QStringLiteral("BtnDepositsQuery"));
            const QString included = Find<QLabel>(pay, QStringLiteral("DisplayIncReceipts"))->text();
            if (included != QLatin1String("500.00"))
                throw EDriveFailure(("the deposit includes " + included).toStdString());
            QPointer<QWidget> window(pay);
            Click(pay, QStringLiteral("BtnOK"));
            WaitClosed(window, QStringLiteral("the deposit"));
        });
        // Booked to the agency's own payee of deposits, which the first run made.
        const QList<QVariantList> payee =
            Stored(QStringLiteral("select P.Agency_LinkNo, Pr.Agency_LinkNo, Pr.ProfileType_LinkCode, Pr.Name from Payment P "
                                  "join Profile Pr on Pr.ProfileNo=P.Profile_LinkNo where P.PayType_LinkNo=3"));
        QCOMPARE(payee.size(), 1);
        QCOMPARE(payee[0].value(1).toLongLong(), payee[0].value(0).toLongLong());
        QCOMPARE(payee[0].value(2).toString(), QStringLiteral("O"));
        QCOMPARE(payee[0].value(3).toString(), QStringLiteral("Deposits and Withdrawals"));
    }

    // General-Ledger > End of Period: the month so far, its journal entry saved.
    void endOfPeriod()
    {
        TModalScript script;
        script.Then(QStringLiteral("fmJEDlg"), [](QWidget *JE) { Click(JE, QStringLiteral("Button1")); });
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), QStringLiteral("EndofPeriod1"));
            QWidget *eop = WaitForWindow(QStringLiteral("fmEndOfPeriodDlg"));
            const QDate today = QDate::currentDate();
            Type(eop, QStringLiteral("FromDate"), SessionRoutines::DateToText(QDate(today.year(), today.month(), 1)));
            Type(eop, QStringLiteral("ToDate"), SessionRoutines::DateToText(today));
            Click(eop, QStringLiteral("ButtonGenerateEOP"));
            if (!script.Done())
                throw EDriveFailure(("no journal entry to save; on screen: " + OnScreen()).toStdString());
            eop->close();
        });
        QCOMPARE(TSessionValues::Current().GetEOPDate(), QDate::currentDate());
    }

    // Reports > General Ledger > Trial Balance, exported as text: balanced, and showing
    // the sale, the commission and the bank.
    void trialBalance()
    {
        const QString file = Home().filePath(QStringLiteral("trial-balance.txt"));
        TModalScript script;
        script.Then(QStringLiteral("QFileDialog"), [&file](QWidget *D) {
            Type(D, QStringLiteral("fileNameEdit"), file);
            Click(D, QStringLiteral("Save"));
        });
        script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
        Drive(script, [&] {
            TriggerMenu(Main(), QStringLiteral("TrialBalance1"));
            QWidget *report = WaitForWindow(QStringLiteral("TfmTrialBalanceDlg"));
            // As offered: the end of period's entry counted before it is posted.
            if (!Find<QCheckBox>(report, QStringLiteral("chPseudoPost"))->isChecked())
                throw EDriveFailure("the trial balance does not count the entries not yet posted");
            auto *asText = report->findChild<QAction *>(QStringLiteral("FileAsText"));
            if (!asText)
                throw EDriveFailure("no Export > To File > As Text");
            asText->trigger();
            if (!script.Done() || !QFile::exists(file))
                throw EDriveFailure(("the report was not saved; on screen: " + OnScreen()).toStdString());
            report->close();
        });
        QFile text(file);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const TPrintedTrialBalance printed = ReadTrialBalance(QString::fromUtf8(text.readAll()));
        QVERIFY2(printed.Totals.Debit != 0, "no totals line");
        QCOMPARE(printed.Totals.Debit, printed.Totals.Credit);
        // The client paid the sale into the bank; the airline is owed the fare less the
        // agency's commission, which is what the sale leaves over its cost.
        QCOMPARE(printed.Accounts.value(QStringLiteral("1000")).Debit, qint64(50000));
        QCOMPARE(printed.Accounts.value(QStringLiteral("4000")).Credit, qint64(50000));
        QCOMPARE(printed.Accounts.value(QStringLiteral("5000")).Debit, qint64(46000));
        QCOMPARE(printed.Accounts.value(QStringLiteral("2000")).Credit, qint64(46000));
        QCOMPARE(printed.Accounts.value(QStringLiteral("4000")).Credit - printed.Accounts.value(QStringLiteral("5000")).Debit,
                 qint64(4000));
        // Paid in full: nothing left on the client's balance.
        QVERIFY(!printed.Accounts.contains(QStringLiteral("1200")));
    }

    // Utilities > Setup > User Profile: a manager with full rights in every area and every
    // bank, branch and G/L branch.
    void managerUser()
    {
        TModalScript script;
        script.Then(QStringLiteral("fmAddModifyUserDlg"), [](QWidget *D) {
            Click(D, QStringLiteral("NewButton"));
            Type(D, QStringLiteral("EditLoginName"), kManager);
            Type(D, QStringLiteral("EditPassword"), kManagerPassword);
            Type(D, QStringLiteral("EditUserName"), QStringLiteral("Maria Lopez"));
            Choose(D, QStringLiteral("ComboBoxAuthorization"), QStringLiteral("Manager"));
            Find<QTabWidget>(D, QStringLiteral("PageControl1"))->setCurrentIndex(1);
            for (const char *level : {"ComboBoxInvoice", "ComboBoxPayment", "ComboBoxProfile", "ComboBoxGL"})
                Choose(D, QString::fromLatin1(level), QStringLiteral("Read/Write/Delete"));
            for (const char *list : {"AllowBankCheckList", "AllowBranchCheckList", "AllowGLBranchCheckList"}) {
                auto *l = Find<TVKComboCheckList>(D, QString::fromLatin1(list));
                l->SetAllChecked(true);
                Q_EMIT l->OnValueChanged(l);
            }
            Click(D, QStringLiteral("AddButton"));
            Click(D, QStringLiteral("Button1"));
        });
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("UserProfile1")); });
    }

    // File > Login as the manager.
    void managerLogsIn()
    {
        TModalScript script;
        script.Then(QStringLiteral("DatabasePathForm"), [this](QWidget *D) {
            Choose(D, QStringLiteral("ComboBoxAlias"), Alias());
            Type(D, QStringLiteral("EditUserName"), kManager);
            Type(D, QStringLiteral("EditPassword"), kManagerPassword);
            Click(D, QStringLiteral("BtnOK"));
        });
        script.AnswerMessagesWith({QStringLiteral("OK")});
        Run(script, [&] { TriggerMenu(Main(), QStringLiteral("Login1")); });
        QCOMPARE(TSessionVariables::Current().LoginName, kManager);
    }

    // The manager opens the windows the administrator used, and each opens without a word.
    void managerOpensWindows_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("modal");
        QTest::newRow("global defaults") << "GlobalDefault1" << "DefaultForm" << true;
        QTest::newRow("branches") << "ARCNumber1" << "fmAddModifyBranch" << true;
        QTest::newRow("bank accounts") << "BankAccount1" << "FmAddModifyBankDlg" << true;
        QTest::newRow("accounts") << "Accounts1" << "fmGLListDlg" << true;
        QTest::newRow("g/l setup") << "GLAccts1" << "fmGLSetupDlg" << true;
        QTest::newRow("client") << "Commercial1" << "ProfileForm1" << false;
        QTest::newRow("sale") << "Sales1" << "fmInvoiceDlg" << false;
        QTest::newRow("payment received") << "Received1" << "fmPaymentDlg" << false;
        QTest::newRow("deposit") << "Deposit1" << "fmPaymentDlg" << false;
        QTest::newRow("end of period") << "EndofPeriod1" << "fmEndOfPeriodDlg" << false;
        QTest::newRow("trial balance") << "TrialBalance1" << "TfmTrialBalanceDlg" << false;
    }
    void managerOpensWindows()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(bool, modal);
        TModalScript script;
        if (modal) {
            script.Then(window, [](QWidget *D) { TModalScript::ClickMessageButton(D, QStringLiteral("Cancel")); });
            Run(script, [&] { TriggerMenu(Main(), item); });
            return;
        }
        Drive(script, [&] {
            TriggerMenu(Main(), item);
            QWidget *w = WaitForWindow(window);
            QPointer<QWidget> open(w);
            w->close();
            WaitClosed(open, window);
        });
    }
};

int main(int argc, char *argv[])
{
    // An empty home: the program finds no settings, aliases or database of anyone's.
    const QString home = Home().path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", (home + QStringLiteral("/xdg")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
    TVeskoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veskowin"));
    QApplication::setOrganizationName(QStringLiteral("VESKO"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vesko Back Office"));
    QApplication::setQuitOnLastWindowClosed(false);
    Translate::TranslationManager();
    GlobalConsts::InitTranslatedConstants();
    SqlLogSink::Install();
    TDMBaseLocalDatasnap::CheckRegistry();
    // Aliases of the machine, if it has any, stay out of the run.
    AliasLocations::SetGlobalFolder(home + QStringLiteral("/machine-aliases"));
    tst_NewAgencyScenario t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_NewAgencyScenario.moc"
