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
#include "support/NewAgencySteps.h"
#include "support/ScenarioRun.h"

#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QMap>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <poppler-qt6.h>

#include <cstdlib>
#include <memory>

using namespace ShellDriver;
using namespace ScenarioRun;
using NewAgencySteps::Lookup;

namespace
{
const QString kAdminPassword = NewAgencySteps::kAdminPassword;
const QString kManager = QStringLiteral("MARIA");
const QString kManagerPassword = QStringLiteral("Mgr#Pass42");
} // namespace

class tst_NewAgencyScenario : public QObject
{
    Q_OBJECT

    TScenarioProgram m_run{QStringLiteral("newagency")};

    // The alias the login dialog is given: the desktop's own, or the server's.
    QString Alias() const { return m_run.Alias(); }

    void Step(const std::function<void(QStringList *)> &Steps) { TScenarioProgram::Step(Steps); }
    void Run(TModalScript &Script, const std::function<void()> &Action) { TScenarioProgram::Run(Script, Action); }
    void Drive(TModalScript &Script, const std::function<void()> &Steps) { TScenarioProgram::Drive(Script, Steps); }
    void LogIn(const QString &User, const QString &Password) { m_run.LogIn(User, Password); }
    TMainForm &Main() { return m_run.Main(); }

    // Item's report window, its criteria as offered, exported "As PDF" from the window's
    // own menu: the PDF's title and its first page's text. A window that writes one file
    // per document (Several) asks for their folder instead of a file name.
    void PrintedAsPdf(const QString &Item, const QString &Window, bool Several, QString &Title, QString &Text)
    {
        m_run.PrintedAsPdf(Item, Window, Several, Title, Text);
    }

    // Every pattern found in Text.
    static void ExpectIn(const QString &Text, const QStringList &Patterns)
    {
        for (const QString &e : Patterns)
            QVERIFY2(Text.contains(QRegularExpression(e)), qPrintable(e + QStringLiteral(" not in: ") + Text));
    }

    // What every printed page carries: the agency, the day it was printed, its page number.
    static QStringList PageHeadings()
    {
        return {QStringLiteral("Blue Lagoon Travel"),
                QStringLiteral("Printed ") + QRegularExpression::escape(SessionRoutines::DateToText(QDate::currentDate())),
                QStringLiteral("Page 1 of [0-9]+\\b")};
    }

    // What the program stored, read beside the running session.
    QList<QVariantList> Stored(const QString &Sql) { return m_run.Stored(Sql); }

private slots:
    void initTestCase()
    {
        if (ThreeTier() && qEnvironmentVariableIsEmpty("VESKO_TEST_PG"))
            QSKIP("The three-tier run needs a PostgreSQL server (VESKO_TEST_PG).");
        QVERIFY(Home().isValid());
        QVERIFY(!QFile::exists(EmbeddedDatabase::DefaultPath()));
    }

    void cleanupTestCase() { m_run.Stop(); }

    // A step that failed half-way leaves no window behind for the next one.
    void cleanup() { m_run.CloseWindows(); }

    // The first start on an empty home folder makes the database and its alias.
    void firstRunMakesDatabase() { m_run.FirstRun(); }

    void adminLogsIn() { LogIn(QStringLiteral("ADMIN"), kAdminPassword); }

    // Utilities > Setup > Global Defaults: the agency's name and currency.
    void globalDefaults()
    {
        Step([&](QStringList *) { NewAgencySteps::GlobalDefaults(Main()); });
    }

    // Utilities > Setup > Branches, its G/L branches button first, then the branch itself.
    void branchAndGLBranch()
    {
        Step([&](QStringList *) { NewAgencySteps::BranchAndGLBranch(Main()); });
    }

    // Utilities > Setup > Bank Accounts.
    void bankAccount()
    {
        Step([&](QStringList *) { NewAgencySteps::BankAccount(Main()); });
    }

    // General-Ledger > Accounts: the accounts the rest of the run posts to.
    void chartOfAccounts()
    {
        Step([&](QStringList *) { NewAgencySteps::ChartOfAccounts(Main()); });
    }

    // Utilities > Setup > G/L Accts: the air travel type, the bank and the balances.
    void glSetup()
    {
        Step([&](QStringList *) { NewAgencySteps::GLSetup(Main()); });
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
        Step([&](QStringList *) { NewAgencySteps::Profile(Main(), item, name, airlineNo); });
    }

    // Invoices > Sale: the client, one air booking of the airline (fare, tax, commission).
    void saleInvoice()
    {
        Step([&](QStringList *Said) { NewAgencySteps::SaleInvoice(Main(), Said); });
    }

    // Printed from the menus as PDF while the sale is open: the invoice, the client's
    // statement and the client balances carry the agency's heading, their titles, whom they
    // are for and the page number, from the layouts the first run made.
    void printedFromMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("several");
        QTest::addColumn<QStringList>("expected"); // patterns, each found in the first page's text
        const QString today = QRegularExpression::escape(SessionRoutines::DateToText(QDate::currentDate()));
        const QStringList address{QStringLiteral("Acme Widgets"), QStringLiteral("10 Market Square"),
                                  QStringLiteral("Springfield")};
        QTest::newRow("invoice") << "InvoicePrinting1" << "TfmInvoicePrintDlg" << true
                                 << address + QStringList{QStringLiteral("Invoice 1000\\b"),
                                                          QStringLiteral("Date: ") + today,
                                                          QStringLiteral("SMITH/JOHN")};
        QTest::newRow("client statement") << "Statement1" << "TfmClientStmtDlg" << true
                                          << address + QStringList{QStringLiteral("Statement")};
        QTest::newRow("client balances") << "ClientBalance1" << "TfmClientBalanceQuery" << false
                                         << QStringList{QStringLiteral("Client Balance"), QStringLiteral("Acme Widgets"),
                                                        QStringLiteral("Acme Widgets 500\\.00"),
                                                        // As Of left blank: the balances stand at today.
                                                        QStringLiteral("As Of ") + today};
    }
    void printedFromMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(bool, several);
        QFETCH(QStringList, expected);
        QString title, text;
        PrintedAsPdf(item, window, several, title, text);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!title.isEmpty(), "the PDF has no title");
        ExpectIn(text, PageHeadings() + expected);
    }

    // Payments > Received: the client's check for the invoice, applied to it.
    // The open items are the invoice's one booking and the invoice's own balance line,
    // which says what it is rather than repeating the booking.
    void paymentReceived()
    {
        QStringList travelers;
        Step([&](QStringList *Said) { NewAgencySteps::PaymentReceived(Main(), Said, &travelers); });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(travelers.size(), 2);
        QCOMPARE(travelers.count(QStringLiteral("Invoice Balance")), 1);
        QVERIFY2(travelers.filter(QStringLiteral("SMITH/JOHN")).size() == 1, qPrintable(travelers.join(" | ")));
    }

    // Payments > Deposit: the week's receipts into the bank.
    void deposit()
    {
        QString included;
        Step([&](QStringList *Said) { included = NewAgencySteps::Deposit(Main(), Said); });
        QCOMPARE(included, QStringLiteral("500.00"));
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
        Step([&](QStringList *Said) { NewAgencySteps::EndOfPeriod(Main(), Said); });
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

    // The trial balance printed as PDF: its title, the period and the headings over its
    // columns under the agency's name.
    void trialBalancePrinted()
    {
        QString title, text;
        PrintedAsPdf(QStringLiteral("TrialBalance1"), QStringLiteral("TfmTrialBalanceDlg"), false, title, text);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(title.contains(QLatin1String("Trial Balance")), qPrintable(title));
        ExpectIn(text, PageHeadings() + QStringList{QStringLiteral("Trial Balance"), QStringLiteral("Debits"),
                                                    QStringLiteral("Credits")});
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
    NewAgencySteps::UseEmptyHome(Home().path());
    const QString home = Home().path();
    TVeskoApplication app(argc, argv);
    NewAgencySteps::StartProgram(home);
    tst_NewAgencyScenario t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_NewAgencyScenario.moc"
