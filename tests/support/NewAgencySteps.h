#pragma once

// A new agency made as a person makes it: the first start on an empty home folder, the
// login dialog, then only the main window's menu items and the windows they open, filled
// field by field. Each step throws EDriveFailure with what went wrong; the program's own
// messages are kept in Said. Shared by the tests that need an agency with one of
// everything in it.

#include "app/ProgramStart.h"
#include "app/TDataModule1.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "controls/TVKBaseComboEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKListBox.h"
#include "database/aliases/AliasLocations.h"
#include "foundation/sql/SqlLogSink.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "support/ShellDriver.h"

#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <memory>

namespace NewAgencySteps
{
using namespace ShellDriver;

inline const QString kAdminPassword = QStringLiteral("Adm1n#First");

// Points the user's home and the machine's alias folder into Home, so the program finds no
// settings, aliases or database of anyone's; called before the application object exists.
inline void UseEmptyHome(const QString &Home)
{
    qputenv("HOME", Home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (Home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (Home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", (Home + QStringLiteral("/xdg")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (Home + QStringLiteral("/cache")).toLocal8Bit());
}

// Makes the offscreen platform show one screen of Size, described in a file written into
// Folder; called before the application object exists. False when the file cannot be written.
inline bool UseOffscreenScreen(const QString &Folder, const QSize &Size)
{
    const QString screens = Folder + QStringLiteral("/screen.json");
    QFile json(screens);
    if (!json.open(QIODevice::WriteOnly))
        return false;
    json.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(Size.width())
                   .arg(Size.height())
                   .toUtf8());
    json.close();
    qputenv("QT_QPA_PLATFORM", (QStringLiteral("offscreen:configfile=") + screens).toLocal8Bit());
    return true;
}

// The program's start once the application object exists: its names, translations, SQL log
// and settings as the desktop program sets them; the machine's aliases, if it has any, kept
// out of the run (the machine's folder is under Home).
inline void StartProgram(const QString &Home)
{
    QApplication::setApplicationName(QStringLiteral("veskowin"));
    QApplication::setOrganizationName(QStringLiteral("VESKO"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vesko Back Office"));
    QApplication::setQuitOnLastWindowClosed(false);
    Translate::TranslationManager();
    GlobalConsts::InitTranslatedConstants();
    SqlLogSink::Install();
    TDMBaseLocalDatasnap::CheckRegistry();
    AliasLocations::SetGlobalFolder(Home + QStringLiteral("/machine-aliases"));
}

// A lookup edit filled as a person does: the text typed, Enter pressed, and the entry of
// the list that drops down starting with Pick taken.
inline void Lookup(QWidget *W, const QString &Name, const QString &Text, const QString &Pick = {})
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

// Runs Steps (clicks and typing, in whatever windows they open) with Script watching the
// modal windows; throws with what went wrong. What the program said is added to Said.
inline void Drive(TModalScript &Script, const std::function<void()> &Steps, QStringList *Said = nullptr)
{
    QStringList failures;
    try {
        Steps();
    } catch (const std::exception &e) {
        failures << QString::fromUtf8(e.what());
    }
    failures << Script.Failures;
    if (Said)
        *Said << Script.Messages;
    if (!failures.isEmpty())
        throw EDriveFailure(failures.join(QLatin1Char('\n')).toStdString());
}

// Runs Action (a click that opens modal windows) with Script answering them.
inline void Run(TModalScript &Script, const std::function<void()> &Action, QStringList *Said = nullptr)
{
    Drive(
        Script,
        [&] {
            Action();
            // The windows an action opens are up before its click returns; a moment's grace
            // for the ones it queues.
            WaitUntil([&] { return Script.Done() || !Script.Failures.isEmpty(); }, 2000);
            if (!Script.Done() && Script.Failures.isEmpty())
                throw EDriveFailure(("a window expected never opened; on screen: " + OnScreen()).toStdString());
        },
        Said);
}

// The login dialog answered as User; the dialling codes given when the agency has none.
// Returns the login's result (-1: logged in, the main window set up).
// Alias is the one chosen in the dialog: the desktop's own unless given.
inline int LogIn(TMainForm &Main, TDataModule1 &Session, const QString &User, const QString &Password,
                 QStringList *Said = nullptr, const QString &Alias = ProgramStart::LocalAliasName())
{
    int code = 0;
    TModalScript script;
    script.Then(QStringLiteral("DatabasePathForm"), [&](QWidget *D) {
        Choose(D, QStringLiteral("ComboBoxAlias"), Alias);
        Type(D, QStringLiteral("EditUserName"), User);
        Type(D, QStringLiteral("EditPassword"), Password);
        Click(D, QStringLiteral("BtnOK"));
    });
    script.Whenever(QStringLiteral("DefaultCodeForm"), [](QWidget *D) {
        Type(D, QStringLiteral("EditCountryCode"), QStringLiteral("1"));
        Type(D, QStringLiteral("EditAreaCode"), QStringLiteral("312"));
        Click(D, QStringLiteral("BtnOK"));
    });
    // Questions a login may ask on a new database are answered as offered.
    script.AnswerMessagesWith({QStringLiteral("OK")});
    Run(
        script,
        [&] {
            code = ProgramStart::LoginAndDispatch(Main, Session);
            if (code == -1)
                Main.AfterLogin();
        },
        Said);
    return code;
}

// Utilities > Setup > Global Defaults: the agency's name and currency.
inline void GlobalDefaults(QMainWindow &Main)
{
    TModalScript script;
    script.Then(QStringLiteral("DefaultForm"), [](QWidget *D) {
        Type(D, QStringLiteral("Title1"), QStringLiteral("Blue Lagoon Travel"));
        Type(D, QStringLiteral("DefaultCurrencyCode"), QStringLiteral("USD"));
        Click(D, QStringLiteral("BtnOK"));
    });
    Run(script, [&] { TriggerMenu(Main, QStringLiteral("GlobalDefault1")); });
}

// Utilities > Setup > Branches, its G/L branches button first, then the branch itself.
inline void BranchAndGLBranch(QMainWindow &Main)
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
    Run(script, [&] { TriggerMenu(Main, QStringLiteral("ARCNumber1")); });
}

// Utilities > Setup > Bank Accounts.
inline void BankAccount(QMainWindow &Main)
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
    Run(script, [&] { TriggerMenu(Main, QStringLiteral("BankAccount1")); });
}

// General-Ledger > Accounts: the accounts the rest of the run posts to, and More (number,
// name) when given.
inline void ChartOfAccounts(QMainWindow &Main, const QList<QPair<QString, QString>> &More = {})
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
    QList<QPair<QString, QString>> all;
    for (const TAccount &a : accounts)
        all << qMakePair(QString::fromLatin1(a.No), QString::fromLatin1(a.Name));
    all << More;
    script.Then(QStringLiteral("fmGLListDlg"), [&all](QWidget *D) {
        for (const auto &a : std::as_const(all)) {
            Click(D, QStringLiteral("NewButton"));
            Type(D, QStringLiteral("EditGLNo"), a.first);
            Type(D, QStringLiteral("EditGLName"), a.second);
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
    Run(script, [&] { TriggerMenu(Main, QStringLiteral("Accounts1")); });
}

// Utilities > Setup > G/L Accts: the air travel type, the bank and the balances; More, when
// given, sets further accounts on the balances page before the window is closed.
inline void GLSetup(QMainWindow &Main, const std::function<void(QWidget *)> &More = {})
{
    TModalScript script;
    script.Then(QStringLiteral("fmGLSetupDlg"), [&More](QWidget *D) {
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
        if (More)
            More(D);
        Click(D, QStringLiteral("Button1"));
    });
    Run(script, [&] { TriggerMenu(Main, QStringLiteral("GLAccts1")); });
}

// A profile made from its Profiles menu item (a window of its own): name and address, and
// the airline number of an airline vendor. A person's name is given as "First Last".
inline void Profile(QMainWindow &Main, const QString &Item, const QString &Name, const QString &AirlineNo = {})
{
    TModalScript script;
    script.AnswerMessagesWith({QStringLiteral("OK")});
    Drive(script, [&] {
        TriggerMenu(Main, Item);
        QWidget *profile = WaitForWindow(QStringLiteral("ProfileForm1"));
        // A person's profile asks for the names apart: "First Last".
        if (!Find<QLineEdit>(profile, QStringLiteral("EditName"))->isEnabled()) {
            Type(profile, QStringLiteral("EditFirstname"), Name.section(QLatin1Char(' '), 0, 0));
            Type(profile, QStringLiteral("EditLastname"), Name.section(QLatin1Char(' '), 1));
        } else {
            Type(profile, QStringLiteral("EditName"), Name);
        }
        Type(profile, QStringLiteral("EditAddress1"), QStringLiteral("10 Market Square"));
        Type(profile, QStringLiteral("EditCity"), QStringLiteral("Springfield"));
        if (!AirlineNo.isEmpty())
            Type(profile, QStringLiteral("EditAirlineNo"), AirlineNo);
        QPointer<QWidget> window(profile);
        Click(profile, QStringLiteral("BtnOK"));
        WaitClosed(window, QStringLiteral("the profile"));
    });
}

// Invoices > Sale: the client, one air booking of the airline (fare, tax, commission).
inline void SaleInvoice(QMainWindow &Main, QStringList *Said = nullptr)
{
    TModalScript script;
    // A new agency has no agents yet: the booking is saved without one.
    script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
    Drive(
        script,
        [&] {
            TriggerMenu(Main, QStringLiteral("Sales1"));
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
        },
        Said);
}

// Payments > Received: the client's check for the invoice, applied to it.
// Travelers, when given, gets the open items' "Traveler Name" texts as the list shows them.
inline void PaymentReceived(QMainWindow &Main, QStringList *Said = nullptr, QStringList *Travelers = nullptr)
{
    TModalScript script;
    script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
    Drive(
        script,
        [&] {
            TriggerMenu(Main, QStringLiteral("Received1"));
            QWidget *pay = WaitForWindow(QStringLiteral("fmPaymentDlg"));
            Choose(pay, QStringLiteral("ProfileType"), QStringLiteral("Client"));
            Lookup(pay, QStringLiteral("ProfileName"), QStringLiteral("Acme"), QStringLiteral("Acme Widgets"));
            Type(pay, QStringLiteral("EditAmount"), QStringLiteral("500.00"));
            auto *number = Find<QComboBox>(pay, QStringLiteral("CheckNo"));
            number->setFocus();
            QTest::keyClicks(number, QStringLiteral("2041"));
            Click(pay, QStringLiteral("BtnQuery"));
            if (Travelers)
                *Travelers = RowTexts(pay, QStringLiteral("BookingListView"),
                                      ColumnOf(pay, QStringLiteral("BookingListView"), QStringLiteral("Traveler Name")));
            SelectRow(pay, QStringLiteral("BookingListView"), QStringLiteral("Acme Widgets"),
                      ColumnOf(pay, QStringLiteral("BookingListView"), QStringLiteral("Client Name")));
            Click(pay, QStringLiteral("BtnToggleClosed"));
            const QString unapplied = Find<QLabel>(pay, QStringLiteral("TextUnapplied"))->text();
            if (unapplied != QLatin1String("0.00"))
                throw EDriveFailure(("the invoice closed leaves " + unapplied + " unapplied").toStdString());
            QPointer<QWidget> window(pay);
            Click(pay, QStringLiteral("BtnOK"));
            WaitClosed(window, QStringLiteral("the payment"));
        },
        Said);
}

// Payments > Deposit: the receipts into the bank; the amount it includes is returned.
inline QString Deposit(QMainWindow &Main, QStringList *Said = nullptr)
{
    QString included;
    TModalScript script;
    script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
    Drive(
        script,
        [&] {
            TriggerMenu(Main, QStringLiteral("Deposit1"));
            QWidget *pay = WaitForWindow(QStringLiteral("fmPaymentDlg"));
            Click(pay, QStringLiteral("BtnDepositsQuery"));
            included = Find<QLabel>(pay, QStringLiteral("DisplayIncReceipts"))->text();
            QPointer<QWidget> window(pay);
            Click(pay, QStringLiteral("BtnOK"));
            WaitClosed(window, QStringLiteral("the deposit"));
        },
        Said);
    return included;
}

// General-Ledger > End of Period: the month so far, its journal entry saved.
inline void EndOfPeriod(QMainWindow &Main, QStringList *Said = nullptr)
{
    TModalScript script;
    script.Then(QStringLiteral("fmJEDlg"), [](QWidget *JE) { Click(JE, QStringLiteral("Button1")); });
    script.AnswerMessagesWith({QStringLiteral("No"), QStringLiteral("OK")});
    Drive(
        script,
        [&] {
            TriggerMenu(Main, QStringLiteral("EndofPeriod1"));
            QWidget *eop = WaitForWindow(QStringLiteral("fmEndOfPeriodDlg"));
            const QDate today = QDate::currentDate();
            // The first period starts where the program proposes: with the earliest document.
            if (Find<QLineEdit>(eop, QStringLiteral("FromDate"))->text().trimmed().isEmpty())
                throw EDriveFailure("the first period's start is not filled in");
            Type(eop, QStringLiteral("ToDate"), SessionRoutines::DateToText(today));
            Click(eop, QStringLiteral("ButtonGenerateEOP"));
            if (!script.Done())
                throw EDriveFailure(("no journal entry to save; on screen: " + OnScreen()).toStdString());
            eop->close();
        },
        Said);
}
} // namespace NewAgencySteps
