// A new agency from the first start onwards, as a person meets it: an empty home folder,
// the program's own first run making the embedded database, the login dialog, and from
// then on only the main window's menu items and the windows they open, filled field by
// field. Each step builds on the ones before it, in order.

#include "app/ProgramStart.h"
#include "app/TDataModule1.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "app/TVeskoApplication.h"
#include "controls/TVKBaseComboEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKListBox.h"
#include "database/aliases/AliasLocations.h"
#include "database/schema/EmbeddedDatabase.h"
#include "foundation/sql/SqlLogSink.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "support/ShellDriver.h"

#include <QLabel>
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
        list->setCurrentRow(row);
        list->SelectItem();
    }
    if (e->IsInvalid() || e->GetNumber() == 0)
        throw EDriveFailure(("\"" + Text + "\" not found by " + Name).toStdString());
}
} // namespace

class tst_NewAgencyScenario : public QObject
{
    Q_OBJECT

    std::unique_ptr<TMainForm> m_main;
    std::unique_ptr<TDataModule1> m_session;
    int m_loginCode = 0;

    // Runs Action (a click that opens modal windows) with Script answering them, and fails
    // with what went wrong: a handler that could not do its part, a window nobody expected.
    void Run(TModalScript &Script, const std::function<void()> &Action)
    {
        try {
            Action();
        } catch (const std::exception &e) {
            Script.Failures << QString::fromUtf8(e.what());
        }
        WaitUntil([&] { return Script.Done() || !Script.Failures.isEmpty(); }, 20000);
        if (!Script.Done())
            Script.Failures << QStringLiteral("a window expected never opened");
        QVERIFY2(Script.Failures.isEmpty(), qPrintable(Script.Failures.join(QStringLiteral("\n"))));
    }

    // Logs in through the login dialog as User.
    void LogIn(const QString &User, const QString &Password)
    {
        m_main = std::make_unique<TMainForm>();
        m_session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
        ProgramStart::ConnectMainForm(*m_main, *m_session);
        m_main->show();
        TModalScript script;
        script.Then(QStringLiteral("DatabasePathForm"), [&](QWidget *D) {
            Choose(D, QStringLiteral("ComboBoxAlias"), ProgramStart::LocalAliasName());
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
        script.AnswerMessagesWith(QStringLiteral("OK"));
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

private slots:
    void initTestCase()
    {
        QVERIFY(Home().isValid());
        QVERIFY(!QFile::exists(EmbeddedDatabase::DefaultPath()));
    }

    void cleanupTestCase() { LogOut(); }

    // The first start on an empty home folder makes the database and its alias.
    void firstRunMakesDatabase()
    {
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
            auto *list = Find<QAbstractItemView>(tt, QStringLiteral("AddModifyListView"));
            bool air = false;
            for (int r = 0; r < list->model()->rowCount() && !air; ++r)
                if (list->model()->index(r, 0).data().toString().startsWith(QStringLiteral("Air"))) {
                    list->setCurrentIndex(list->model()->index(r, 0));
                    list->selectionModel()->select(list->model()->index(r, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    air = true;
                }
            if (!air)
                throw EDriveFailure("no Air travel type in the G/L setup");
            Lookup(tt, QStringLiteral("EditSalesGLNo"), QStringLiteral("4000"));
            Lookup(tt, QStringLiteral("EditCostGLNo"), QStringLiteral("5000"));
            Lookup(tt, QStringLiteral("EditCommGLNo"), QStringLiteral("4100"));
            Click(tt, QStringLiteral("UpdateButton"));
            pages->setCurrentIndex(1);
            QWidget *bank = Find(D, QStringLiteral("fmGLSetupByBankFrame"));
            auto *banks = Find<QAbstractItemView>(bank, QStringLiteral("AddModifyListView"));
            if (banks->model()->rowCount() == 0)
                throw EDriveFailure("no bank in the G/L setup");
            banks->setCurrentIndex(banks->model()->index(0, 0));
            banks->selectionModel()->select(banks->model()->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
        script.AnswerMessagesWith(QStringLiteral("OK"));
        QWidget *profile = nullptr;
        try {
            TriggerMenu(Main(), item);
            profile = WaitForWindow(QStringLiteral("ProfileForm1"));
            Type(profile, QStringLiteral("EditName"), name);
            Type(profile, QStringLiteral("EditAddress1"), QStringLiteral("10 Market Square"));
            Type(profile, QStringLiteral("EditCity"), QStringLiteral("Springfield"));
            if (!airlineNo.isEmpty())
                Type(profile, QStringLiteral("EditAirlineNo"), airlineNo);
            QPointer<QWidget> window(profile);
            Click(profile, QStringLiteral("BtnOK"));
            QVERIFY2(WaitUntil([&] { return !window || !window->isVisible(); }),
                     qPrintable(QStringLiteral("the profile stayed open: ") + script.Messages.join(QLatin1Char(' '))));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join(QLatin1Char('\n'))));
    }

    // Invoices > Sale: the client, one air booking of the airline (fare, tax, commission).
    void saleInvoice()
    {
        TModalScript script;
        script.AnswerMessagesWith(QStringLiteral("No"));
        try {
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
            QVERIFY2(WaitUntil([&] { return !bookingWindow || !bookingWindow->isVisible(); }),
                     qPrintable(QStringLiteral("the booking stayed open: ") + script.Messages.join(QLatin1Char(' '))));
            auto *bookings = Find<QTreeWidget>(invoice, QStringLiteral("BookingListView"));
            QCOMPARE(bookings->topLevelItemCount(), 1);
            QPointer<QWidget> invoiceWindow(invoice);
            Click(invoice, QStringLiteral("BtnOK"));
            QVERIFY2(WaitUntil([&] { return !invoiceWindow || !invoiceWindow->isVisible(); }),
                     qPrintable(QStringLiteral("the invoice stayed open: ") + script.Messages.join(QLatin1Char(' '))));
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join(QLatin1Char('\n'))));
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
        script.Then(QStringLiteral("DatabasePathForm"), [](QWidget *D) {
            Choose(D, QStringLiteral("ComboBoxAlias"), ProgramStart::LocalAliasName());
            Type(D, QStringLiteral("EditUserName"), kManager);
            Type(D, QStringLiteral("EditPassword"), kManagerPassword);
            Click(D, QStringLiteral("BtnOK"));
        });
        script.AnswerMessagesWith(QStringLiteral("OK"));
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
        try {
            TriggerMenu(Main(), item);
            QWidget *w = WaitForWindow(window);
            QPointer<QWidget> open(w);
            w->close();
            WaitUntil([&] { return !open || !open->isVisible(); });
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join(QLatin1Char('\n'))));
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
