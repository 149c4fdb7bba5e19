/*
 * Runs Qt tests that open the payment dialog and its helper windows against real database engines
 * and compare control states, messages and stored rows with expected values. Tests largely come in
 * pairs: a _data function supplies rows, usually one per engine, and the function of the same name
 * logs in, builds a dialog and acts on it. LogIn gives each login a fresh agency number and seeds
 * it, so keys derived from that number let tests share one database. Errors collect in m_shown,
 * and questions are answered through replaceable functions. Defaults, session values and hooks are
 * process-wide, so what LogIn does not reset has to be put back by the test that changed it.
 */
#include "../setup/LookupsLogin.h"
#include "support/ShellDriver.h"

#include "controls/ControlErrors.h"
#include "controls/ListViewSortSettings.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/ui/TFmVoucherDlg.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "ledger/ui/TfmJEDlg.h"
#include "framework/client/TSessionValues.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/client/TPaymentApplyList.h"
#include "payments/ui/TfmCheckAddrDlg.h"
#include "payments/ui/TfmPayQuickEditDlg.h"
#include "payments/ui/TPaymentQuickEdit.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "payments/ui/TUnappliedDlg.h"
#include "payments/ui/TfmVoidPayDlg.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "setup/client/TdmLocalGlobal.h"
#include "profiles/ui/TfmAddModifyAttachmentsFrame.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

// The payment screens offscreen over two-tier sessions on each engine: the
// void confirmation, the check name and address, the quick booking edit,
// and the payment dialog's loading, number field, open-item query, applying
// and export.
class tst_PaymentDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages passed to the handler that initTestCase installs, in order of arrival. Qt Test
    // calls init before each data row, so the list starts empty every time, and an empty list at
    // the end means that no control reported an error.
    QStringList m_shown;
    // Last agency number handed out. LogIn increments it before use, so the first login works on
    // agency 501. Every seeded key is built from it, which keeps two tests on the same engine from
    // inserting the same primary key.
    int m_agency = 500;

    // Per agency A: bank 1 (USD, last check 1000) and bank 2 (USD, no check
    // number); client A01 "Smith", vendor A02, other A03; payments
    //   A001 client receipt by check, bank 1, 100.00, stored rate 1.2500 and
    //        equivalent 80.00, check "123", entry 77, dated 2026-06-01
    //   A002 voided vendor payment made, 50.00
    //   A003 client receipt by card, 2026-06-01
    //   A004 client receipt in cash on the period end 2026-03-31
    //   A005 agent payment made (no such profile needed) on 2026-03-31
    // and client A01's invoice 1 (partly paid 30.00 before) with bookings of
    // 100.00 and 50.00.
    void Seed(TSqlEngine e, int A)
    {
        // Adds :A to the parameters of each statement, so the callers below list only what is
        // special to their row. P is taken by value, so adding the key leaves the caller's map
        // alone.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), A);
            m_dbs.Exec(e, Sql, P);
        };
        // Both banks are in USD, the default currency that LogIn sets, at a rate of 1. Only bank 1
        // gets a Bank_CheckNo row, a difference that nextCheckNumber depends on.
        for (int b : {1, 2})
            exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) "
                                "values (:B, :A, :R, 'USD', 1, 'Y')"),
                 {{"B", b}, {"R", QStringLiteral("Bank %1").arg(b)}});
        // The stored number is the last one used: a new check payment from bank 1 is expected to
        // propose 1001.
        exec(QStringLiteral("insert into Bank_CheckNo (BankNo, Agency_LinkNo, CheckNo) values (1, :A, 1000)"));
        // The numbers are added to A * 100. In agency 501 the client is profile 50101, the vendor
        // 50102 and the third one 50103, the same formula that TLogin::Profile uses.
        const struct {
            int No;
            const char *Type;
            const char *Name;
        } profiles[] = {{1, "I", "Smith"}, {2, "V", "Airline"}, {3, "O", "Landlord"}};
        for (const auto &p : profiles)
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                "IsActive) values (:P, :A, :T, :N, :U, 'Y')"),
                 {{"P", A * 100 + p.No}, {"T", QString::fromLatin1(p.Type)}, {"N", QString::fromLatin1(p.Name)},
                  {"U", QString::fromLatin1(p.Name).toUpper()}});
        // One statement serves all five payments. Bank 1 and an AppExCr of 0 are fixed in the
        // text, so leaveUnappliedKeepsOwnPart can tell a stored unapplied amount from the seeded
        // state.
        const QString pay = QStringLiteral(
            "insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Bank_LinkNo, "
            "Profile_LinkNo, Amount, EquivAmount, ConvRate, PaymentDate, Voided, CkCCNo, JERecord_LinkNo, AppExCr, "
            "PayeeName, PayeeAddr) values (:N, :A, :T, :M, 1, :P, :Amt, :Eq, :R, :D, :V, :C, :J, 0, :PN, :PA)");
        // Amounts are whole hundredths and rates whole ten-thousandths: 10000 is 100.00 and 12500
        // is 1.2500. The sign follows the direction, so payments made (type 2) are stored as
        // negative amounts. An invalid QVariant for Check or JE is meant to leave that column
        // null.
        const auto row = [&](int No, int Type, int Method, int Profile, qint64 Amount, qint64 Equiv, int Rate,
                             const QDate &Date, const char *Voided, const QVariant &Check, const QVariant &JE) {
            // The payment key is A * 1000 + No, so payment 1 of agency 501 is 501001.
            // TLogin::Payment repeats this formula, and the two have to change together.
            exec(pay, {{"N", A * 1000 + No}, {"T", Type}, {"M", Method}, {"P", A * 100 + Profile}, {"Amt", Amount},
                       {"Eq", Equiv}, {"R", Rate}, {"D", QDateTime(Date, QTime(0, 0))},
                       {"V", QString::fromLatin1(Voided)}, {"C", Check}, {"J", JE},
                       {"PN", QStringLiteral("Payee %1").arg(No)}, {"PA", QStringLiteral("1 Main St")}});
        };
        // Rate and equivalent deliberately differ from 1.0000 and the amount: 100.00 at 1.2500 is
        // 80.00. loadExisting needs this to show that the dialog does not simply display what is
        // stored.
        row(1, 1, 2, 1, 10000, 8000, 12500, QDate(2026, 6, 1), "N", QStringLiteral("123"), 77);
        row(2, 2, 2, 2, -5000, -5000, 10000, QDate(2026, 6, 1), "Y", QVariant(), QVariant());
        row(3, 1, 3, 1, 2000, 2000, 10000, QDate(2026, 6, 1), "N", QVariant(), QVariant());
        // This date equals the CachedEOPDate that LogIn sets. It sits exactly on the boundary, so
        // voidRefusals proves that the closing day itself already counts as closed.
        row(4, 1, 1, 1, 2000, 2000, 10000, QDate(2026, 3, 31), "N", QVariant(), QVariant());
        // Profile 9 is not among the seeded profiles, so this payment's payee has no row. It
        // shares the closing date with payment 4, but voidMissingPaymentSilent expects it to pass
        // the period rule.
        row(5, 2, 2, 9, -2000, -2000, 10000, QDate(2026, 3, 31), "N", QVariant(), QVariant());
        // The partial payment of 3000 comes back in the open-item list as a row of its own with
        // -3000. Together with the two bookings the list then has three rows and a total of 12000,
        // the figures that many tests below compare with.
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                            "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) values "
                            "(:I, :A, 1, :C, 'O', 'S', :D, 3000)"),
             {{"I", A * 10 + 1}, {"C", A * 100 + 1}, {"D", QDateTime(QDate(2026, 5, 1), QTime(0, 0))}});
        // The bookings get the ticket numbers 001 and 002, by which applyAndExport looks one up.
        // Status O on both sides leaves them open, so the client's query can offer them.
        for (int b : {1, 2})
            exec(QStringLiteral("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                                "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, StartingTicketNo) "
                                "values (:B, :A, :I, :F, 'S', 'O', 'O', :T)"),
                 {{"B", A * 10 + b}, {"I", A * 10 + 1}, {"F", b == 1 ? 10000 : 5000},
                  {"T", QStringLiteral("00%1").arg(b)}});
        // Payment A001 paid booking A3 of client A04's invoice 2.
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                            "IsActive) values (:P, :A, 'C', 'Jones', 'JONES', 'Y')"),
             {{"P", A * 100 + 4}});
        // This invoice and its booking are closed (C), and they belong to profile 4 while the
        // payment came from profile 1. The reapply tests need both facts: an item that is already
        // paid, and one that belongs to another client.
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                            "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) values "
                            "(:I, :A, 2, :C, 'C', 'S', :D, 0)"),
             {{"I", A * 10 + 2}, {"C", A * 100 + 4}, {"D", QDateTime(QDate(2026, 5, 2), QTime(0, 0))}});
        exec(QStringLiteral("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                            "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) "
                            "values (:B, :A, :I, 10000, 'S', 'C', 'O')"),
             {{"B", A * 10 + 3}, {"I", A * 10 + 2}});
        // The one seeded payment detail. It covers the full 10000 of payment 1, so loading that
        // payment shows 100.00 applied with nothing left over. The refresh tests reopen its
        // booking and invoice by hand.
        exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                            "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:D, :A, :P, :I, :B, 'C', 10000)"),
             {{"D", A * 10 + 1}, {"P", A * 1000 + 1}, {"I", A * 10 + 2}, {"B", A * 10 + 3}});
    }

    // Holds what a test's session needs and turns the small numbers used in the tests into keys.
    // ProfilePicker is declared after Login, so it is destroyed first, while the connection it was
    // created on still exists. For the same reason tests declare their TLogin before any dialog
    // that uses its connection.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        int Agency = 0;
        // Returns a reference to the session's own permission object, so a test can change a right
        // after LogIn and the next dialog sees it. LogIn sets its payment rights again for each
        // new login.
        TKDVUserPermissions &Rights() { return Login->Session->Database->KDVUserPermissions(); }
        TDMAppServerClient *Connection() { return Login->Session->Connection.get(); }
        // Also used with numbers that were not seeded: Payment(99) gives a key in this agency's
        // range that no row has, for the tests of missing payments.
        qint64 Payment(int No) const { return qint64(Agency) * 1000 + No; }
        qint64 Profile(int No) const { return qint64(Agency) * 100 + No; }
    };
    // Creates a session for a fresh agency, seeds it and puts the shared defaults into a known
    // state. The rows go in before the bank and branch lists are built, so those lists are built
    // over a filled database. A global that is not assigned here, such as AllowClientUnapp or
    // UDIDDescNoList, keeps whatever the previous test left in it.
    TLogin LogIn(TSqlEngine e)
    {
        TLogin l;
        l.Agency = ++m_agency;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, l.Agency);
        Seed(e, l.Agency);
        TKDVUserPermissions &p = l.Rights();
        // The levels the tests rely on are 0 for read only, 1 for read and write without voiding,
        // 2 with voiding and 4 for creating only. Tests that need another level overwrite this one
        // after LogIn returns.
        p.PaymentPermissions = 2;
        // With this value payment 1, made by check, can be voided, while payment 3, made by card,
        // is refused. The second row of voidRefusals rests on it.
        p.AllowVoidPayMethods = 3;
        p.AlwaysTrackVoidPay = false;
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        d.DefaultCurrencyCode = QStringLiteral("USD");
        d.AutoCkNum = true;
        d.ValidateCCMerch = true;
        // The export writes its columns with this separator, and applyAndExport compares whole
        // lines that contain it.
        d.DelimChar = QStringLiteral(";");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // The end of the closed period. Payments 4 and 5 are dated on this very day and
        // saveRefused enters one before it, while the dialogs from NewDialog start in the open
        // period on 2026-06-15.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 31);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        l.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(l.Connection());
        return l;
    }

    // Supplies the single engine column for tests that have no other variation, one row per
    // available engine. It stands outside the slots section, so Qt Test does not run it as a test
    // itself.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    // Turns an expected exception into a string that QCOMPARE can check. An empty result means
    // that F finished without throwing, so a test that expects a message also fails when nothing
    // is thrown. Only the program's Exception type is caught here; others pass through to the test
    // runner.
    static QString Failure(const std::function<void()> &F)
    {
        try {
            F();
        } catch (const Exception &E) {
            return E.Message();
        }
        return QString();
    }

    // A new payment on this login, set up as the main menu does.
    static std::unique_ptr<TfmPaymentDlg> NewDialog(TLogin &L, int PayType, int PayMethod, int ProfileType,
                                                    qint64 ProfileNo = -1)
    {
        // The dialog is built on this login's connection, so it has to be destroyed before the
        // TLogin it came from. Callers get this order by declaring the login first.
        auto d = std::make_unique<TfmPaymentDlg>(nullptr, true, L.Connection());
        // Set before StartNewPayment, so a question raised while the payment is set up gets a yes
        // instead of opening a modal box that nobody would answer. Tests that need a no replace it
        // afterwards.
        d->AskYesNo = [](const QString &) { return true; };
        // The payment date lies after the issue date of both seeded invoices, so invoice 1 of
        // 2026-05-01 falls within the "prior to payment date" limit of the open-item query. A
        // ProfileNo of -1 starts without a payee.
        d->StartNewPayment(PayType, 1, PayMethod, ProfileType, QDate(2026, 6, 15), true, ProfileNo, 0, false, false, 0,
                           0, 0, -1, nullptr);
        return d;
    }
    // Sends real key events to the edit inside the combo box, so the key handling of the number
    // field runs. Calling setText would bypass it, and with it the refusal that
    // maskedNumberNotEdited looks for.
    static void Type(TfmPaymentDlg &D, const QString &Text)
    {
        QTest::keyClicks(D.CheckNo->lineEdit(), Text);
    }
    // Runs the exit check as a control event would, so a message from it reaches the installed
    // handler and ends up in m_shown instead of escaping as an exception into the test.
    static void Leave(TfmPaymentDlg &D)
    {
        ControlErrors::Run(&D, [&] { D.CheckNoExit(); });
    }

private slots:
    // Runs once before the tests. Test mode comes first, so that paths asked for later through
    // QStandardPaths lead to test locations and not to the user's own files. The handler is in
    // place before the databases are created.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("paymentdlg"));
    }
    // Runs once after the last test. The error handler refers to this object and has to go. Show
    // is given back a function that opens the dialog modally, because the void tests leave their
    // own functions in it.
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TfmVoidPayDlg::Show() = [](TfmVoidPayDlg &D) { return D.exec() == QDialog::Accepted; };
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TfmPaymentDlg"))); }

    // The ARC settings' reconciliation button opens the IAR window with the
    // period and the dialog itself (US version) or the HOT file dialog
    // (version 4); other versions have no button.
    void iarReconciliationButton_data()
    {
        // The expected string is assembled by the registered function from the arguments it
        // receives, so one comparison covers the window's name, the period and the dialog
        // reference. An empty string stands for a version without the button.
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("opened");
        QTest::newRow("US") << 1 << "Tfmiarrec2dlg ARCNo=0 ARCFrom=2024-01-05 ARCTo=2024-01-11 dialog";
        QTest::newRow("BSP") << 4 << "TFmHotRecDlg";
        QTest::newRow("Canada") << 2 << "";
    }
    // Registers recording functions under the names of the two reconciliation windows, so that a
    // click reports what would be opened. The country version is set before the dialog is built,
    // since the button's visibility is compared right after construction and again decides whether
    // it is clicked.
    void iarReconciliationButton()
    {
        QFETCH(int, country);
        QFETCH(QString, opened);
        TLogin l = LogIn(TSqlEngine::Firebird);
        TSessionValues::Current().CountryVersionNo = country;
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptARC);
        QString seen;
        for (const char *name : {"Tfmiarrec2dlg", "TFmHotRecDlg"})
            TShellActions::Register(QString::fromLatin1(name), [&seen, name, &d](QWidget *, const QVariantMap &Args) {
                seen = QString::fromLatin1(name);
                if (Args.contains(QStringLiteral("ARCNo")))
                    seen += QStringLiteral(" ARCNo=%1 ARCFrom=%2 ARCTo=%3 %4")
                                .arg(Args.value(QStringLiteral("ARCNo")).toLongLong())
                                .arg(Args.value(QStringLiteral("ARCFrom")).toDate().toString(Qt::ISODate),
                                     Args.value(QStringLiteral("ARCTo")).toDate().toString(Qt::ISODate),
                                     Args.value(QStringLiteral("PaymentDlg")).value<QObject *>() == d.get()
                                         ? QStringLiteral("dialog")
                                         : QStringLiteral("other"));
            });
        d->EditARCFrom->SetValue(QDate(2024, 1, 5));
        d->EditARCTo->SetValue(QDate(2024, 1, 11));
        // The button must be visible exactly when a window is expected. For version 2 it is
        // hidden, nothing is clicked and seen stays empty, which is what that row expects.
        QCOMPARE(!d->BtnIARRec->isHidden(), !opened.isEmpty());
        if (!opened.isEmpty())
            d->BtnIARRec->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(seen, opened);
        // The registered functions refer to local variables of this test, so they are removed
        // before it ends. The country version goes back to 1, the value that quickEditValues and
        // the other tests work with.
        TShellActions::Unregister(QStringLiteral("Tfmiarrec2dlg"));
        TShellActions::Unregister(QStringLiteral("TFmHotRecDlg"));
        TSessionValues::Current().CountryVersionNo = 1;
    }

    // ---- void confirmation

    void voidRefusals_data()
    {
        // Each row breaks one rule and meets the ones before it: the first lacks the right to
        // void, the second has it but not for cards, and the third has both but the payment's date
        // is in the closed period.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("payment");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "read/write user"))
                << e << 1 << 1 << "You Do Not Have Permission To Void Payments.";
            QTest::newRow(qPrintable(n + "card payment with cash and check allowed"))
                << e << 2 << 3 << "You Do Not Have Permission To Void Payments With This Payment Method.";
            QTest::newRow(qPrintable(n + "receipt on the period end date"))
                << e << 2 << 4 << "Cannot void in a closed End-Of-Period.";
        }
    }
    // Show is replaced by a function that records the call and would accept. The test therefore
    // proves two things: the message arrives as an exception, and the refusal comes before the
    // user sees any window.
    void voidRefusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(int, payment);
        QFETCH(QString, message);
        TLogin l = LogIn(engine);
        l.Rights().PaymentPermissions = level;
        bool shown = false;
        TfmVoidPayDlg::Show() = [&](TfmVoidPayDlg &) { return shown = true; };
        bool track = true;
        QCOMPARE(Failure([&] {
                     TfmVoidPayDlg::ConfirmVoidPayment(l.Payment(payment), QStringLiteral("Void"), track, nullptr,
                                                       l.Connection());
                 }),
                 message);
        QVERIFY(!shown);
    }

    // The column offered is the value passed in as track, forced is the user's right and stored is
    // the remembered choice. The first row stores X, a value that is neither yes nor no, so any
    // write by the dialog would show up in storedAfter.
    void voidTracking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("click");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checkedShown");
        QTest::addColumn<bool>("track");
        QTest::addColumn<QString>("storedAfter");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "forced: checked, fixed, nothing written"))
                << e << true << true << "X" << false << false << true << true << "X";
            // Tracking is not offered here although the remembered choice is Y. The box is
            // expected unticked and disabled, and the Y has to survive, so a void without tracking
            // does not overwrite the user's habit.
            QTest::newRow(qPrintable(n + "not offered: off, nothing written"))
                << e << false << false << "Y" << false << false << false << false << "Y";
            // Traced through: Y ticks the box, the click in Show unticks it, so track comes back
            // false and N is stored for the next time.
            QTest::newRow(qPrintable(n + "last choice yes, unticked now"))
                << e << true << false << "Y" << true << true << true << false << "N";
            QTest::newRow(qPrintable(n + "last choice no, ticked now"))
                << e << true << false << "N" << true << true << false << true << "Y";
        }
    }
    // Drives ConfirmVoidPayment through all the ways the tracking box can start. The forced right
    // and the remembered choice are set before the call, and the replaced Show plays the user.
    void voidTracking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, offered);
        QFETCH(bool, forced);
        QFETCH(QString, stored);
        QFETCH(bool, click);
        TLogin l = LogIn(engine);
        l.Rights().AlwaysTrackVoidPay = forced;
        SessionRoutines::SetPerUserRegString(QStringLiteral("TrackVoidPayment"), stored);
        bool enabled = false, checkedShown = false;
        QString caption, label;
        TfmVoidPayDlg::Show() = [&](TfmVoidPayDlg &D) {
            // The state is read before the click below, since it has to reflect what the dialog
            // prepared and not what the user did with it.
            enabled = D.CheckBoxTrackVoid->isEnabled();
            checkedShown = D.CheckBoxTrackVoid->isChecked();
            caption = D.windowTitle();
            label = D.Label1->text();
            if (click)
                D.CheckBoxTrackVoid->click();
            return true;
        };
        // The variable works in both directions: going in it says whether tracking may be offered,
        // coming out it says whether the void is to be tracked.
        bool track = offered;
        QVERIFY(TfmVoidPayDlg::ConfirmVoidPayment(l.Payment(1), QStringLiteral("Void"), track, nullptr, l.Connection()));
        QCOMPARE(caption, QStringLiteral("Confirm Void Payment"));
        QCOMPARE(label, QStringLiteral("Void Payment %1 ?").arg(l.Payment(1)));
        QTEST(enabled, "enabled");
        QTEST(checkedShown, "checkedShown");
        QTEST(track, "track");
        QTEST(SessionRoutines::GetPerUserRegString(QStringLiteral("TrackVoidPayment")), "storedAfter");
    }

    void voidMissingPaymentSilent_data() { Engines(); }
    // A payment that does not exist makes the confirmation return false, with neither an exception
    // nor a window. Callers cannot tell this from a user who pressed Cancel.
    void voidMissingPaymentSilent()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        bool shown = false;
        TfmVoidPayDlg::Show() = [&](TfmVoidPayDlg &) { return shown = true; };
        bool track = true;
        QVERIFY(!TfmVoidPayDlg::ConfirmVoidPayment(l.Payment(99), QStringLiteral("Re-apply"), track, nullptr,
                                                   l.Connection()));
        QVERIFY(!shown);
        // An agent payment in a closed period is not the period rule's.
        TfmVoidPayDlg::Show() = [&](TfmVoidPayDlg &D) {
            // The result is true only if the label starts with the action word that was passed in,
            // so the check on the return value below covers the text as well as the permission to
            // go on.
            shown = true;
            return D.Label1->text().startsWith(QLatin1String("Re-apply Payment"));
        };
        QVERIFY(TfmVoidPayDlg::ConfirmVoidPayment(l.Payment(5), QStringLiteral("Re-apply"), track, nullptr,
                                                  l.Connection()));
        QVERIFY(shown);
    }

    // ---- check name and address

    void checkAddressClear_data() { Engines(); }
    // Edits the payee name and address of a loaded payment row. The function passed to Edit takes
    // the place of running the dialog: returning true counts as OK and writes the fields back,
    // returning false as Cancel.
    void checkAddressClear()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(l.Connection());
        dm->LoadPayment(l.Payment(1), false);
        TClientDataSet &pay = *dm->GetMainQueryDataset();
        QString name, addr;
        bool stillOpen = false;
        QVERIFY(TfmCheckAddrDlg::Edit(pay, false, nullptr, [&](TfmCheckAddrDlg &D) {
            name = D.EditName->text();
            addr = D.EditAddr->toPlainText();
            // Button3 empties both fields but must not end the dialog. A result of 0 together with
            // empty fields shows that it cleared them without accepting.
            D.Button3->click();
            stillOpen = D.result() == 0 && D.EditName->text().isEmpty() && D.EditAddr->toPlainText().isEmpty();
            return true;
        }));
        QCOMPARE(name, QStringLiteral("Payee 1"));
        QCOMPARE(addr, QStringLiteral("1 Main St"));
        QVERIFY(stillOpen);
        // Read from the row and not from the controls: the emptied fields reach the payment only
        // because the function returned true.
        QCOMPARE(pay.FieldByName(QStringLiteral("PayeeName"))->AsString(), QString());
        QCOMPARE(pay.FieldByName(QStringLiteral("PayeeAddr"))->AsString(), QString());
        // Read only: shown, not editable; cancel keeps the row.
        dm->LoadPayment(l.Payment(3), false);
        bool editable = true;
        // The second argument makes the dialog read only. The text is changed from code, which
        // works even on a disabled field, so the row's unchanged name proves that Cancel discards
        // it.
        QVERIFY(!TfmCheckAddrDlg::Edit(*dm->GetMainQueryDataset(), true, nullptr, [&](TfmCheckAddrDlg &D) {
            editable = D.EditName->isEnabled() || D.EditAddr->isEnabled();
            D.EditName->setText(QStringLiteral("changed"));
            return false;
        }));
        QVERIFY(!editable);
        QCOMPARE(dm->GetMainQueryDataset()->FieldByName(QStringLiteral("PayeeName"))->AsString(),
                 QStringLiteral("Payee 3"));
    }

    // ---- quick booking edit

    void quickEdit_data()
    {
        // Each row is one selection in the item list. Several rows set two conditions at once to
        // pin down which wins: agent paid beats both S and C, and a voucher in a closed period
        // gets no adjustment button although the period flag is set.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("inEOP");
        QTest::addColumn<bool>("agentPaid");
        QTest::addColumn<bool>("submitAll");
        QTest::addColumn<bool>("noSelection");
        // Confirmation, commission, tax, dates, total fare enabled; the
        // adjustment button shown; Next enabled.
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<bool>("adjustment");
        QTest::addColumn<bool>("next");
        QTest::newRow("supplier, closed period, All: adjustment shown") << "S" << true << false << true << false
                                                                         << "YYYYN" << true << true;
        QTest::newRow("supplier, closed period without All: nothing editable") << "S" << true << false << false
                                                                                << false << "NNNNN" << true << true;
        QTest::newRow("supplier, open period: no total fare") << "S" << false << false << false << false << "YYYYN"
                                                              << false << true;
        QTest::newRow("agent paid wins over supplier") << "S" << false << true << false << false << "YNNYN" << false
                                                       << true;
        QTest::newRow("agent paid wins over commission tracking") << "C" << false << true << true << false << "YNNYN"
                                                                  << false << true;
        QTest::newRow("commission tracking: everything") << "C" << false << false << false << false << "YYYYY"
                                                         << false << true;
        QTest::newRow("refund: nothing") << "R" << false << false << true << false << "NNNNN" << false << true;
        QTest::newRow("voucher: nothing") << "V" << true << false << true << false << "NNNNN" << false << true;
        QTest::newRow("no selection: nothing, no Next") << "" << false << false << false << true << "NNNNN" << false
                                                        << false;
    }
    // Checks which fields and buttons the quick edit window offers for one kind of item. The five
    // letters in the enabled column are compared as one string, in the order in which they are
    // appended below.
    void quickEdit()
    {
        QFETCH(QString, kind);
        QFETCH(bool, inEOP);
        QFETCH(bool, agentPaid);
        QFETCH(bool, submitAll);
        QFETCH(bool, noSelection);
        QFETCH(QString, enabled);
        QFETCH(bool, adjustment);
        QFETCH(bool, next);
        // The tax field is hidden in version 1, as quickEditValues checks, so another version is
        // used here where that field takes part.
        TSessionValues::Current().CountryVersionNo = 2;
        TfmPayQuickEditDlg d;
        QVector<int> actions;
        d.SetOnUpdate([&](int A) { actions << A; });
        d.SetAdjustmentEnabled(kind, inEOP, agentPaid, submitAll, noSelection);
        const auto yn = [](QWidget *W) { return W->isEnabled() ? QLatin1Char('Y') : QLatin1Char('N'); };
        QString got;
        got += yn(d.EditConfirmationNo);
        got += yn(d.EditCommAmount);
        got += yn(d.EditGSTAmt);
        got += yn(d.EditDepartDate);
        got += yn(d.EditTotalFare);
        QCOMPARE(got, enabled);
        QCOMPARE(d.Label2->isEnabled(), d.EditConfirmationNo->isEnabled());
        QCOMPARE(d.LabelTotalFare->isEnabled(), d.EditTotalFare->isEnabled());
        QCOMPARE(!d.BtnCreateAdj->isHidden(), adjustment);
        // The two buttons exclude each other: where the adjustment is offered, Update is hidden,
        // and the other way round. Both start disabled, because nothing has been changed yet.
        QCOMPARE(d.BtnUpdate->isHidden(), adjustment);
        QVERIFY(!d.BtnUpdate->isEnabled());
        QVERIFY(!d.BtnCreateAdj->isEnabled());
        QCOMPARE(d.BtnNext->isEnabled(), next);
        // The first change enables the action, the adjustment only with All.
        QLineEdit *edit = enabled.contains(QLatin1Char('Y')) ? static_cast<QLineEdit *>(d.EditConfirmationNo) : nullptr;
        // Every row with an editable field has the confirmation number among them, so that field
        // serves for the first change. Typing into it enables Update at once, but the adjustment
        // button only follows when submitAll is set.
        if (edit) {
            QTest::keyClicks(edit, QStringLiteral("7"));
            QCOMPARE(d.BtnUpdate->isEnabled(), true);
            QCOMPARE(d.BtnCreateAdj->isEnabled(), submitAll);
        }
        d.BtnNext->click();
        // A click on a disabled button does nothing, so without a selection the list of actions
        // stays empty. Otherwise the callback has received aNext exactly once.
        QCOMPARE(actions, next ? QVector<int>{TfmPayQuickEditDlg::aNext} : QVector<int>{});
        TSessionValues::Current().CountryVersionNo = 1;
    }

    // Checks what the window keeps when it is disabled. Amounts and dates are emptied, so 12.34
    // commission and 500.00 fare both read 0 afterwards, while passenger name and confirmation
    // number remain.
    void quickEditValues()
    {
        TSessionValues::Current().CountryVersionNo = 1;
        TfmPayQuickEditDlg d;
        QVERIFY(d.EditGSTAmt->isHidden());
        d.SetDepartDate(QDate(2026, 7, 1));
        // An invalid date is the way to say that there is none: the field must be empty and not
        // show some default day.
        d.SetReturnDate(QDate());
        QVERIFY(!d.EditDepartDate->text().isEmpty());
        QVERIFY(d.EditReturnDate->text().isEmpty());
        d.SetPassengerName(QStringLiteral("SMITH/JOHN"));
        d.SetConfirmationNo(QStringLiteral("ABC123"));
        d.SetCommAmt(1234);
        d.SetTotalFare(50000);
        d.SetFormEnabled(false);
        QCOMPARE(d.CommAmt(), qint64(0));
        QCOMPARE(d.TotalFare(), qint64(0));
        QVERIFY(d.EditDepartDate->text().isEmpty());
        QCOMPARE(d.EditPassengerName->text(), QStringLiteral("SMITH/JOHN"));
        QCOMPARE(d.ConfirmationNo(), QStringLiteral("ABC123"));
        QVERIFY(!d.EditCommAmount->isEnabled());
        // No handler: Update does nothing but stays harmless.
        d.SetFormEnabled(true);
        d.BtnUpdate->click();
        // The recorder is set only after the click on Update above, so the single action it
        // receives comes from closing the window.
        QVector<int> actions;
        d.SetOnUpdate([&](int A) { actions << A; });
        d.show();
        d.close();
        QCOMPARE(actions, QVector<int>{TfmPayQuickEditDlg::aClose});
    }

    // ---- loading

    void loadExisting_data() { Engines(); }
    // Opens a saved client receipt by its number and checks what is shown and what is locked. The
    // first argument of LoadRecord is the payment to edit; the second, used by loadCopy, is -1
    // here.
    void loadExisting()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(l.Payment(1), -1);
        // The row was stored with 1.2500 and 80.00, yet the dialog has to show 1.0000 and 100.00.
        // Its bank is in USD, the default currency, so no conversion applies. The next two checks
        // make sure that the row in memory was corrected too, not just the display.
        QCOMPARE(d.ConvRate->Value(), qint64(10000));
        QCOMPARE(d.EquivAmt->Value(), qint64(10000));
        QCOMPARE(d.PaymentRow().FieldByName(QStringLiteral("ConvRate"))->AsInteger(), 10000);
        QCOMPARE(d.PaymentRow().FieldByName(QStringLiteral("EquivAmount"))->AsLargeInt(), qint64(10000));
        QCOMPARE(d.EditAmount->Value(), qint64(10000));
        QCOMPARE(d.ProfileType->currentIndex(), int(TfmPaymentDlg::ptClient));
        QCOMPARE(d.ProfileName->ProfileNo(), l.Profile(1));
        // An existing client payment: amount, date and payee stay.
        QVERIFY(!d.EditAmount->isEnabled());
        QVERIFY(!d.PayDate->isEnabled());
        QVERIFY(d.ProfileName->isReadOnly());
        QVERIFY(!d.NameButton->isEnabled());
        QCOMPARE(d.CheckNo->currentText(), QStringLiteral("123"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Edit Payment Received #%1 Smith").arg(l.Payment(1)));
        // The dialog is never shown in this test, so isVisible would be false for every child.
        // isVisibleTo asks whether the button would appear once the dialog does.
        QVERIFY(d.BtnHistory->isVisibleTo(&d));
        // Its own items, closed, and nothing can be toggled.
        QVERIFY(d.ApplyList());
        // The amount comes from the stored payment detail of 100.00. The settings panel is hidden
        // in favour of the item list, and both closing buttons are off, so a saved payment's items
        // can be seen but not changed.
        QCOMPARE(d.TotalApplied(), qint64(10000));
        QVERIFY(d.ItemPanel->isVisibleTo(&d));
        QVERIFY(!d.SettingsPanel->isVisibleTo(&d));
        QVERIFY(!d.BtnToggleClosed->isEnabled());
        QVERIFY(!d.BtnCloseAll->isEnabled());
    }

    void attachmentsPage_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("readOnly");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "read only user")) << e << 0 << true;
            QTest::newRow(qPrintable(n + "read/write user")) << e << 1 << false;
        }
    }
    // The frame has to work on the attachment dataset of the dialog's own data module. The check
    // compares addresses, because an equal copy would not be saved together with the payment.
    void attachmentsPage()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        TLogin l = LogIn(engine);
        l.Rights().PaymentPermissions = level;
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(l.Payment(1), -1);
        auto *pages = d.findChild<QTabWidget *>(QStringLiteral("PageControl"));
        QVERIFY(pages);
        // Page 1 is chosen before the frame is examined, as a user would open the tab. Only then
        // are its dataset and read-only state compared.
        pages->setCurrentIndex(1);
        QCOMPARE(d.fmAddModifyAttachmentsFrame1->AddModifyListView->Dataset(), &d.DMPayment->AttachmentsCDS());
        QTEST(d.fmAddModifyAttachmentsFrame1->ReadOnly(), "readOnly");
    }

    void loadReapply_data() { Engines(); }
    // Applies an existing payment anew: a blank record is started first and the source payment is
    // then loaded through the third argument of LoadPayment. The result is a new payment with its
    // own number that takes over the date, the check number and the applied items.
    void loadReapply()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(-1, -1);
        d.LoadPayment(-1, -1, l.Payment(1));
        QVERIFY(d.IsReapply);
        QVERIFY(d.PaymentNo != l.Payment(1));
        // Unlike a copy, which carries entry 77 along in CopyJENo, a reapplied payment starts with
        // -1. The check number shows the opposite: it is kept here and emptied in a copy.
        QCOMPARE(d.CopyJENo, qint64(-1));
        QCOMPARE(d.PayDate->Value(), QDate(2026, 6, 1));
        QCOMPARE(d.CheckNo->currentText(), QStringLiteral("123"));
        // Another client's item: "All Clients".
        QVERIFY(d.rbAllClients->isChecked());
        QCOMPARE(d.BookingTotal(), qint64(10000));
        QCOMPARE(d.TotalApplied(), qint64(10000));
        QVERIFY(d.CheckBoxContinue->isHidden());
        QVERIFY(d.BtnToggleClosed->isEnabled());
    }

    // After the re-applied payment is voided its booking is open again and
    // stays applied with its open amount; still paid, it leaves the list.
    void refreshReapply_data()
    {
        // One expected amount serves both checks at the end, because the list contains a single
        // item: if it stays it is applied in full, and if it goes both totals become 0.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<qint64>("applied");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "voided: kept applied")) << e << true << qint64(10000);
            QTest::newRow(qPrintable(n + "still paid: gone")) << e << false << qint64(0);
        }
    }
    // Loads the payment for reapplying, changes the state of its booking in the database and
    // refreshes. The item has to follow the database, not the state it had when the dialog was
    // loaded.
    void refreshReapply()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, reopened);
        TLogin l = LogIn(engine);
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(-1, -1);
        d.LoadPayment(-1, -1, l.Payment(1));
        QCOMPARE(d.TotalApplied(), qint64(10000));
        if (reopened) {
            // Does by SQL what matters to the list after a void: booking and invoice become open
            // again. Both are set, and in the second row neither is, so the item remains paid and
            // has to drop out.
            m_dbs.Exec(engine, QStringLiteral("update Booking set ClientPayStatus_LinkCode='O' where BookingNo=:B"),
                       {{"B", qint64(l.Agency) * 10 + 3}});
            m_dbs.Exec(engine, QStringLiteral("update Invoice set PayStatus_LinkCode='O' where InvoiceNo=:I"),
                       {{"I", qint64(l.Agency) * 10 + 2}});
        }
        d.RefreshReapply();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QTEST(d.TotalApplied(), "applied");
        QTEST(d.BookingTotal(), "applied");
    }

    void vendorPayeeChangeable_data() { Engines(); }
    // The seeded vendor payment is voided, so it is revived first; a voided one is locked
    // entirely, as loadVoided shows. For a payment made to a vendor the payee may still be changed
    // later, while amount and type are fixed.
    void vendorPayeeChangeable()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        m_dbs.Exec(engine, QStringLiteral("update Payment set Voided='N' where PaymentNo=:P"), {{"P", l.Payment(2)}});
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(l.Payment(2), -1);
        QVERIFY(!d.windowTitle().startsWith(QLatin1String("*VOID*")));
        QVERIFY(!d.ProfileName->isReadOnly());
        QVERIFY(d.NameButton->isEnabled());
        QVERIFY(!d.EditAmount->isEnabled());
        QVERIFY(!d.PayType->isEnabled());
    }

    void loadVoided_data() { Engines(); }
    // Payment 2 is loaded as it was seeded. Its title gets the *VOID* prefix, and the payee, which
    // stays changeable on a live vendor payment, is locked along with the bank.
    void loadVoided()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(l.Payment(2), -1);
        QVERIFY2(d.windowTitle().startsWith(QLatin1String("*VOID* ")), qPrintable(d.windowTitle()));
        QCOMPARE(d.ProfileType->currentIndex(), int(TfmPaymentDlg::ptVendor));
        // Voided: the vendor payee is fixed too.
        QVERIFY(d.ProfileName->isReadOnly());
        QVERIFY(!d.BankNo->isEnabled());
    }

    void loadCopy_data() { Engines(); }
    // Starts a new payment from an existing one, given as the second argument of LoadRecord. The
    // amount is taken over and can be edited, the check number is left blank since the new payment
    // needs its own, and the entry number of the source is remembered in CopyJENo.
    void loadCopy()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(-1, l.Payment(1));
        QVERIFY(d.PaymentNo > 0);
        QVERIFY(d.PaymentNo != l.Payment(1));
        QCOMPARE(d.CheckNo->currentText(), QString());
        QCOMPARE(d.CopyJENo, qint64(77));
        QCOMPARE(d.EditAmount->Value(), qint64(10000));
        QVERIFY(d.EditAmount->isEnabled());
        QVERIFY(!d.ProfileName->isReadOnly());
        QVERIFY(d.windowTitle().startsWith(QLatin1String("Create New Payment Received")));
    }

    // Level 4 may create payments but not open them, level 0 may do the opposite. The third row
    // has sufficient rights, so its message can only come from the payment not being found.
    void loadPermission_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "read only, new")) << e << 0 << false
                                                            << "You Do Not Have Permission To Create Payments";
            QTest::newRow(qPrintable(n + "create only, existing")) << e << 4 << true
                                                                   << "You Do Not Have Permission To View Payments";
            QTest::newRow(qPrintable(n + "missing payment")) << e << 2 << true
                                                             << "Error Loading Payment (May have been deleted)";
        }
    }
    void loadPermission()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(bool, existing);
        QFETCH(QString, message);
        TLogin l = LogIn(engine);
        l.Rights().PaymentPermissions = level;
        TfmPaymentDlg d(nullptr, true, l.Connection());
        // Level 2 occurs only in the row for the missing payment, so it doubles as the sign to ask
        // for number 99, which is not seeded.
        const qint64 no = level == 2 ? l.Payment(99) : l.Payment(1);
        QCOMPARE(Failure([&] { d.LoadRecord(existing ? no : -1, -1); }), message);
    }

    // ---- number field

    void nextCheckNumber_data() { Engines(); }
    // Follows the proposed check number while the bank changes. A payment made by check from bank
    // 1 starts with 1001, one above the stored 1000.
    void nextCheckNumber()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptOther);
        QCOMPARE(d->CheckNo->currentText(), QStringLiteral("1001"));
        d->CheckNo->lineEdit()->clear();
        Type(*d, QStringLiteral("555"));
        QVERIFY(d->CheckNoChanged);
        // Setting the bank from code is followed by a direct call of the change handler, as in the
        // other steps here. The typed 555 belonged to bank 1, so it is dropped, and bank 2 has no
        // stored number to put in its place.
        d->BankNo->SetBankNo(2);
        d->BankNoChange(d->BankNo);
        QCOMPARE(d->CheckNo->currentText(), QString());
        d->BankNo->SetBankNo(1);
        d->BankNoChange(d->BankNo);
        QCOMPARE(d->CheckNo->currentText(), QStringLiteral("1001"));
        // A bank without a stored number proposes nothing: the field keeps its number.
        d->BankNo->SetBankNo(2);
        d->BankNoChange(d->BankNo);
        QCOMPARE(d->CheckNo->currentText(), QStringLiteral("1001"));
    }

    // The text is the card number, a slash and the expiry as MMYY. A card is good through the last
    // day of its month: 0125 passes on 31 January 2025 and is refused on 1 February. The month 13
    // fails as a format error before any date is compared.
    void cardTyped_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "month 13")) << e << "4111111111111111/1325" << QDate(2025, 1, 15)
                                                     << "Credit Card Exp Date Is Invalid; must be in /MMYY format.";
            QTest::newRow(qPrintable(n + "January 2025 on 31 January")) << e << "4111111111111111/0125"
                                                                        << QDate(2025, 1, 31) << "";
            QTest::newRow(qPrintable(n + "January 2025 on 1 February")) << e << "4111111111111111/0125"
                                                                        << QDate(2025, 2, 1) << "Credit Card Is Expired.";
        }
    }
    // Types a card number and leaves the field, which starts the check. An accepted number is
    // shown masked while the full text stays in fCKCCNoDecrypt; an empty message column marks that
    // case.
    void cardTyped()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(QDate, today);
        QFETCH(QString, message);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCCMerch, TfmPaymentDlg::ptOther);
        // Replaces the dialog's idea of the current day with the row's date, so the expiry check
        // gives the same result whenever the test runs. It has to be set before the field is left.
        d->Today = [today] { return today; };
        Type(*d, typed);
        Leave(*d);
        QCOMPARE(m_shown.join(QLatin1Char('|')), message);
        if (message.isEmpty()) {
            // The mask keeps the first two and the last four digits. The expiry is not displayed,
            // but it is still part of the full text compared in the next line.
            QCOMPARE(d->CheckNo->currentText(), QStringLiteral("41-XXXX-1111"));
            QCOMPARE(d->fCKCCNoDecrypt, typed);
        }
    }

    void maskedNumberNotEdited_data() { Engines(); }
    // Once the number is masked, a key typed into the field must not change it, since the mask
    // would then no longer match the full number behind it. The key is refused with a message, and
    // both the shown and the kept text stay as they were.
    void maskedNumberNotEdited()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCC, TfmPaymentDlg::ptOther);
        Type(*d, QStringLiteral("4111111111111111/1230"));
        Leave(*d);
        QCOMPARE(d->CheckNo->currentText(), QStringLiteral("41-XXXX-1111"));
        QVERIFY(m_shown.isEmpty());
        // Puts the cursor behind the last character without selecting anything, so that the 5
        // would be appended if it were accepted.
        d->CheckNo->lineEdit()->end(false);
        QTest::keyClick(d->CheckNo->lineEdit(), Qt::Key_5);
        QCOMPARE(m_shown, QStringList{QStringLiteral("View full Account Number before editing.")});
        QCOMPARE(d->CheckNo->currentText(), QStringLiteral("41-XXXX-1111"));
        QCOMPARE(d->fCKCCNoDecrypt, QStringLiteral("4111111111111111/1230"));
    }

    void payeeChosenOrCreated_data() { Engines(); }
    // Replaces the static functions that pick and create profiles, so no other window opens. The
    // dialog has to pass on what the user typed and take the returned number as its payee.
    void payeeChosenOrCreated()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient);
        int kind = -1;
        QString typedName;
        // These functions are shared by all payment dialogs of the process. The previous ones are
        // kept and put back at the end, because the ones set below refer to local variables.
        const auto previousSelect = TfmPaymentDlg::SelectProfile();
        const auto previousCreate = TfmPaymentDlg::CreateProfile();
        TfmPaymentDlg::SelectProfile() = [&](QWidget *, int Kind, const QString &Name) {
            kind = Kind;
            typedName = Name;
            return l.Profile(1);
        };
        d->ProfileName->setText(QStringLiteral("SMI"));
        d->NameButton->click();
        QCOMPARE(kind, 6);
        QCOMPARE(typedName, QStringLiteral("SMI"));
        QCOMPARE(d->ProfileName->ProfileNo(), l.Profile(1));
        QCOMPARE(d->windowTitle(), QStringLiteral("Create New Payment Received"));

        // A new client: leisure or corporate first; cancelling creates nothing.
        QString createdType;
        TfmPaymentDlg::CreateProfile() = [&](QWidget *, const QString &Type, const QString &) {
            createdType = Type;
            return l.Profile(1);
        };
        // Changing the type clears the payee just chosen, so that the payee found at the end can
        // only come from the creation step.
        d->ProfileTypeChange();
        QVERIFY(d->ProfileName->ProfileNo() <= 0);
        // An empty string means the user cancelled the choice between the client types. The
        // creating function must then not be called, which shows in createdType staying empty.
        d->PickClientType = [] { return QString(); };
        d->ProfileNameCreateNew();
        QCOMPARE(createdType, QString());
        d->PickClientType = [] { return QStringLiteral("C"); };
        d->ProfileNameCreateNew();
        QCOMPARE(createdType, QStringLiteral("C"));
        QCOMPARE(d->ProfileName->ProfileNo(), l.Profile(1));
        TfmPaymentDlg::SelectProfile() = previousSelect;
        TfmPaymentDlg::CreateProfile() = previousCreate;
    }

    // ---- open items

    void udidListsTogether_data() { Engines(); }
    // The search offers each UDID in two lists, and choosing in one has to move the other.
    // Descriptions and numbers are set in the defaults before the dialog is created.
    void udidListsTogether()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        TGlobalDefaults::Instance().UDIDDescNoList = {{QStringLiteral("Cost Centre"), 12}, {QStringLiteral("Project"), 30}};
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->BtnResetClick();
        // Two configured entries plus an empty first one give three. Index 2 is therefore the
        // second entry, number 30, not the first.
        QCOMPARE(d->UdidSel->count(), 3);
        QCOMPARE(d->UdidSel->currentText(), QString());
        QCOMPARE(d->ComboUdidCond->count(), 9);
        d->UdidSel2->setCurrentIndex(2);
        // A combo box emits activated only when the user makes a choice, not when the index is set
        // from code. The signal is sent by hand so that the connected code runs.
        emit d->UdidSel2->activated(2);
        QCOMPARE(d->UdidSel->currentText(), QStringLiteral("30"));
        // An unknown UDID value finds nothing; the query still runs.
        d->ComboUdidCond->setCurrentIndex(1);
        d->EditUdidVal->setText(QStringLiteral("X"));
        d->BtnQueryClick();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Profile Has No Open Invoices Prior To Payment Date.")});
        // The list is shared by the whole process and LogIn does not reset it, so it is emptied
        // for the tests that follow.
        TGlobalDefaults::Instance().UDIDDescNoList.clear();
    }

    void savedSettingsAreTheSettlementPage_data() { Engines(); }
    // Collects the control values that the dialog would save for a settlement payment. Only fields
    // of the settlement page may be among them; a control of another page in this list would carry
    // its value over into the next settlement.
    void savedSettingsAreTheSettlementPage()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmEFT, TfmPaymentDlg::ptARC);
        // No settlement profile on file: the name stays typed, nothing asked.
        QVERIFY(d->ProfileName->ProfileNo() <= 0);
        // The entries of the method list start at 0 while the pm constants start at 1, hence the
        // subtraction here and in cardPaymentInDialog.
        QCOMPARE(d->PayMethod->currentIndex(), TfmPaymentDlg::pmEFT - 1);
        TBatchRepFieldList values;
        d->GetControlValues(values, false);
        QStringList names;
        for (const TBatchRepField &f : values)
            names << f.FieldName;
        QVERIFY(names.contains(QStringLiteral("EditARCFrom")));
        const QStringList page{"EditARCFrom", "EditARCTo", "ComboARCNo", "ComboARCIncItems"};
        // Checks the direction that matters: each saved name must be on the page. Not every field
        // of the page has to be saved, only EditARCFrom is required above.
        for (const QString &name : names)
            QVERIFY2(page.contains(name), qPrintable(name));
    }

    void queryNeedsPayee_data() { Engines(); }
    // A client query without a payee stops with a message before any item list is created, so
    // ApplyList is still null. Code that runs after a query has to allow for that.
    void queryNeedsPayee()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient);
        d->BtnQueryClick();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Name Is Missing.")});
        QVERIFY(d->ApplyList() == nullptr);
    }

    void applyAndExport_data() { Engines(); }
    // Takes a receipt of 50.00 through query, closing of all items and export. The amount is
    // smaller than the open items on purpose, so that the unapplied total changes its sign.
    void applyAndExport()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->EditAmount->SetValue(5000);
        // The tests call this handler themselves after SetValue, so that the totals and the
        // equivalent amount are worked out from the new value.
        d->EditAmountValueChanged();
        d->BtnQueryClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QVERIFY(d->ApplyList());
        // Both bookings less the earlier partial payment: 100.00 + 50.00 - 30.00 = 120.00. Nothing
        // is closed yet, so the whole 50.00 of the payment is still unapplied.
        QCOMPARE(d->BookingTotal(), qint64(10000 + 5000 - 3000));
        QCOMPARE(d->TotalUnapplied(), qint64(5000));
        QVERIFY(d->BtnCloseAll->isEnabled());
        d->BtnCloseAllClick(d.get());
        QCOMPARE(d->TotalApplied(), qint64(12000));
        // A second click must leave the total at 120.00. The button closes what is open and does
        // not toggle, so closed items are not opened again.
        d->BtnCloseAllClick(d.get());
        QCOMPARE(d->TotalApplied(), qint64(12000));
        // 50.00 paid against 120.00 closed leaves -70.00. The balance label shows the same
        // difference as the positive amount still due.
        QCOMPARE(d->TotalUnapplied(), qint64(5000 - 12000));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("TextBalanceDue"))->text(), QStringLiteral("70.00"));

        QVERIFY(d->FindBooking(QStringLiteral("002"), QString()));
        QVERIFY(!d->FindBooking(QStringLiteral("999"), QString()));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("items.txt"));
        // Replaces the file dialog with a path in a temporary directory, which Qt removes together
        // with its content when the test ends.
        d->AskExportFile = [&] { return file; };
        // The export writes the visible columns, so four are chosen here. They appear as the
        // header Status, Invoice #, Net Due and Applied.
        d->BookingListView->ShowColumns({0, 2, 17, 22});
        d->ExportItems(false);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.trimmed();
        QCOMPARE(lines.value(0), QStringLiteral("Status;Invoice #;Net Due;Applied"));
        // The rows are sorted as text, so the test does not depend on the order of the list. The
        // minus sign sorts before the digits and "100.00" before "50.00", which gives the expected
        // sequence.
        QStringList rows = lines.mid(1);
        rows.sort();
        QCOMPARE(rows, (QStringList{"Closed;1;-30.00;-30.00", "Closed;1;100.00;100.00", "Closed;1;50.00;50.00"}));
    }

    // The row of an invoice (BookingNo 0) or booking in the list.
    static int RowOf(TfmPaymentDlg &D, qint64 BookingNo)
    {
        // Walks through the list by record number, which counts from 1, while the returned row
        // counts from 0. An invoice row is recognised by its null BookingNo. The search leaves the
        // dataset on the row it found, and StatusOf reads from there; when nothing matches it
        // returns -1 with the last row current.
        TClientDataSet &ds = *D.BookingListView->Dataset();
        for (int row = 0; row < D.BookingListView->ItemCount(); ++row) {
            D.BookingListView->SetCurrentRecNo(row + 1);
            TField *b = ds.FieldByName(QStringLiteral("BookingNo"));
            if (BookingNo == 0 ? b->IsNull() : !b->IsNull() && b->AsLargeInt() == BookingNo)
                return row;
        }
        return -1;
    }

    void partialPaymentInDialog_data() { Engines(); }
    // A partial payment is entered for the invoice as a whole, not for one of its bookings. The
    // test checks the preset, an accepted amount, a refused one and that the button is off on a
    // booking row.
    void partialPaymentInDialog()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->BtnQueryClick();
        const int invoiceRow = RowOf(*d, 0);
        QVERIFY(invoiceRow >= 0);
        d->BookingListView->SelectRow(invoiceRow);
        QVERIFY(d->BtnPartialPay->isEnabled());
        qint64 preset = 0;
        // The amount goes in as a proposal and comes back as the user's entry. The proposal seen
        // here is the -30.00 that the invoice row carries, and 20.00 is entered in its place.
        d->AskPartialAmount = [&](qint64 &Amount) {
            preset = Amount;
            Amount = 2000;
            return true;
        };
        d->BtnPartialPayClick();
        QCOMPARE(preset, qint64(-3000));
        QCOMPARE(d->TotalApplied(), qint64(2000));
        QVERIFY(m_shown.isEmpty());
        // More than the invoice owes is refused and changes nothing.
        d->BookingListView->SelectRow(invoiceRow);
        // 200.00 is more than the 120.00 the invoice has open. The refusal has to leave the 20.00
        // entered before untouched.
        d->AskPartialAmount = [](qint64 &Amount) {
            Amount = 20000;
            return true;
        };
        d->BtnPartialPayClick();
        QCOMPARE(m_shown.size(), 1);
        QVERIFY(m_shown.first().startsWith(QLatin1String("The Partial Payment Cannot Be More Than")));
        QCOMPARE(d->TotalApplied(), qint64(2000));
        // A booking row: no partial payment; toggling closes it and moves on.
        const int bookingRow = RowOf(*d, qint64(l.Agency) * 10 + 1);
        // The row is selected explicitly, because RowOf only moves the current record. Closing
        // this booking of 100.00 adds to the 20.00 already applied, which makes 120.00.
        d->BookingListView->SelectRow(bookingRow);
        QVERIFY(!d->BtnPartialPay->isEnabled());
        d->BtnToggleClosedClick();
        QCOMPARE(d->TotalApplied(), qint64(12000));
    }

    static QString StatusOf(TfmPaymentDlg &D, qint64 BookingNo)
    {
        // Depends on RowOf leaving the dataset on the row it found, so the status is read without
        // moving again. An item that is not in the list gives an empty string, which matches
        // neither O nor C.
        const int row = RowOf(D, BookingNo);
        return row < 0 ? QString()
                       : D.BookingListView->Dataset()->FieldByName(QStringLiteral("PayStatus"))->AsString();
    }

    // The list sorted by status: each toggle moves its row, yet Toggle Closed on two
    // selected bookings closes those two, and the space bar closes the current one and
    // moves on to the item that followed it.
    void sortedToggles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("space");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("two rows, Toggle Closed"))) << e << false;
            QTest::newRow(qPrintable(n + QLatin1String("space bar"))) << e << true;
        }
    }
    // Toggling an item changes its status, and with the list sorted by status it moves away at
    // once. Work that went by row numbers would then hit the wrong item, so the test checks each
    // booking by its key after every step.
    void sortedToggles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, space);
        TLogin l = LogIn(engine);
        // Saved sort settings count columns from 1 and use a negative number for descending order,
        // with 0 for none. So -1 is the first column, the status, descending: O comes before C.
        const QString key = SessionRoutines::PerUserKey() + QStringLiteral("\\PayBooking\\Sort\\0");
        // Status descending: a closed row moves below the open ones.
        ListViewSortSettings::SaveListViewSortSettings(key, {-1, 0, 0});
        // The setting is stored for the user and outlasts the dialog. The guard clears it on every
        // way out, including the early return of a failed check, so later tests start unsorted.
        auto unsort = qScopeGuard([&] { ListViewSortSettings::SaveListViewSortSettings(key, {0, 0, 0}); });
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        // The window is really shown here, since the key press needs a list that can take the
        // focus.
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->BtnQuery->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d->BookingListView->SortBy[0], -1);
        const qint64 first = qint64(l.Agency) * 10 + 1, second = qint64(l.Agency) * 10 + 2;
        if (space) {
            d->BookingListView->SelectRow(RowOf(*d, first));
            d->BookingListView->setFocus();
            QTest::keyClick(d->BookingListView, Qt::Key_Space);
            QCOMPARE(StatusOf(*d, first), QStringLiteral("C"));
            QCOMPARE(StatusOf(*d, second), QStringLiteral("O"));
            QCOMPARE(d->TotalApplied(), qint64(10000));
            // The selection is on the booking that came after the closed one.
            QCOMPARE(d->BookingListView->SelectedRows(), QVector<int>{RowOf(*d, second)});
            QTest::keyClick(d->BookingListView, Qt::Key_Space);
            QCOMPARE(StatusOf(*d, second), QStringLiteral("C"));
            QCOMPARE(d->TotalApplied(), qint64(15000));
        } else {
            QItemSelectionModel *selection = d->BookingListView->selectionModel();
            selection->clearSelection();
            // Adds one whole row after the other to the selection, as a user does with Ctrl held
            // down. Both have to be selected before the button is clicked.
            for (qint64 booking : {first, second})
                selection->select(d->BookingListView->model()->index(RowOf(*d, booking), 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QCOMPARE(d->BookingListView->SelectedRows().size(), 2);
            d->BtnToggleClosed->click();
            QCOMPARE(StatusOf(*d, first), QStringLiteral("C"));
            QCOMPARE(StatusOf(*d, second), QStringLiteral("C"));
            // The invoice row was not selected and has to stay open, so the total is 150.00 and
            // not the 120.00 that closing all three would give.
            QCOMPARE(StatusOf(*d, 0), QStringLiteral("O"));
            QCOMPARE(d->TotalApplied(), qint64(15000));
        }
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
    }

    // An invoice edited from the list is read again: the booking the payment closed stays
    // closed and applied, and the invoice's rows are each listed once.
    void editedInvoiceReadAgain_data() { Engines(); }
    // Reading an edited invoice again replaces its rows in the list. Two things could go wrong:
    // the rows could appear twice, or the booking closed by this payment could come back open.
    // Counts and totals are compared before and after for that reason.
    void editedInvoiceReadAgain()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->BtnQueryClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        const qint64 first = qint64(l.Agency) * 10 + 1;
        QCOMPARE(d->BookingListView->ItemCount(), 3);
        d->BookingListView->SelectRow(RowOf(*d, first));
        d->BtnToggleClosedClick();
        QCOMPARE(d->TotalApplied(), qint64(10000));
        // Selected once more because toggling has moved the selection on to the next item.
        d->BookingListView->SelectRow(RowOf(*d, first));
        int opened = 0;
        // Takes the place of the invoice window. Accepted tells the dialog that the invoice was
        // saved, which is what makes it read the rows again.
        d->QuickEdit->ShowInvoice = [&](const TPaymentQuickEdit::TInvoiceRequest &) {
            ++opened;
            return int(QDialog::Accepted);
        };
        QVERIFY(d->BtnEditInvoice->isEnabled());
        d->BtnEditInvoice->click();
        QCOMPARE(opened, 1);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d->BookingListView->ItemCount(), 3);
        // The view and the dataset behind it are counted separately, so a duplicate record would
        // be noticed even if the list did not show it.
        QCOMPARE(d->BookingListView->Dataset()->RecordCount(), 3);
        d->BookingListView->SetCurrentRecNo(RowOf(*d, first) + 1);
        QCOMPARE(d->BookingListView->Dataset()->FieldByName(QStringLiteral("PayStatus"))->AsString(), QStringLiteral("C"));
        QCOMPARE(d->TotalApplied(), qint64(10000));
        QCOMPARE(d->BookingTotal(), qint64(10000 + 5000 - 3000));
    }

    // Paying a vendor with nothing open (an airline settled through the ARC): the notice is
    // an information box titled with the payment's caption, and the unapplied prompt that
    // follows is titled with the caption too, its question inside.
    void noOpenItemsNotice_data() { Engines(); }
    // Works with the real message box and prompt instead of replaced functions, since their titles
    // and icon are what is being tested. The scripts answer the windows while the call that opened
    // them is still waiting.
    void noOpenItemsNotice()
    {
        using namespace ShellDriver;
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptVendor, l.Profile(2));
        d->EditAmount->SetValue(10000);
        d->EditAmountValueChanged();
        // Takes the recording handler away, so that the notice appears as a message box.
        // SetHandler returns the previous one, which the guard puts back for the other tests.
        const ControlErrors::THandler recorder = ControlErrors::SetHandler({});
        auto restore = qScopeGuard([&] { ControlErrors::SetHandler(recorder); });
        QString noticeTitle, noticeText, promptTitle, promptQuestion;
        int icon = -1;
        {
            // The script has to exist before the query starts, because the call does not return
            // until the box is closed. The inner block ends this script before the next one is set
            // up.
            TModalScript script;
            script.Then(QStringLiteral("QMessageBox"), [&](QWidget *W) {
                auto *box = qobject_cast<QMessageBox *>(W);
                noticeTitle = box->windowTitle();
                noticeText = box->text();
                icon = int(box->icon());
                box->accept();
            });
            d->BtnQueryClick();
            QVERIFY2(script.Done(), qPrintable(OnScreen()));
        }
        QCOMPARE(noticeText, QStringLiteral("Profile Has No Open Invoices Prior To Payment Date."));
        QCOMPARE(icon, int(QMessageBox::Information));
        QCOMPARE(noticeTitle, d->windowTitle());
        TModalScript prompt;
        prompt.Then(QStringLiteral("UnappliedDlg"), [&](QWidget *W) {
            auto *dlg = qobject_cast<TUnappliedDlg *>(W);
            promptTitle = dlg->windowTitle();
            promptQuestion = dlg->Label2->text();
            dlg->BtnCancel->click();
        });
        prompt.AnswerMessagesWith({QStringLiteral("Yes")});
        d->BtnOKClick();
        QVERIFY2(prompt.Done(), qPrintable((prompt.Messages + prompt.Failures).join('|')));
        // A payment made counts as negative: 100.00 paid with nothing closed is -100.00 unapplied.
        // The sentence has to be in the prompt's label and not in its title.
        QCOMPARE(promptQuestion, QStringLiteral("Total Unapplied Is -100.00."));
        QCOMPARE(promptTitle, d->windowTitle());
        QVERIFY(!promptTitle.contains(QLatin1String("Unapplied")));
    }

    void savedSortOrder_data() { Engines(); }
    // The saved order has to be in effect as soon as the items are read. -18 means column 17
    // counted from 1, descending, so the amounts come as 100.00, 50.00 and -30.00.
    void savedSortOrder()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        // Net Due (column 17) descending, kept for client payments.
        ListViewSortSettings::SaveListViewSortSettings(SessionRoutines::PerUserKey() +
                                                           QStringLiteral("\\PayBooking\\Sort\\0"),
                                                       {-18, 0, 0});
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->BtnQueryClick();
        QCOMPARE(d->BookingListView->SortBy[0], -18);
        QStringList order;
        TClientDataSet &ds = *d->BookingListView->Dataset();
        for (int row = 0; row < d->BookingListView->ItemCount(); ++row) {
            d->BookingListView->SetCurrentRecNo(row + 1);
            order << QString::number(ds.FieldByName(QStringLiteral("OpenAmount"))->AsLargeInt());
        }
        QCOMPARE(order, (QStringList{"10000", "5000", "-3000"}));
        // The setting stays stored for the user, so it is cleared again; otherwise later client
        // payments would open with this order.
        ListViewSortSettings::SaveListViewSortSettings(SessionRoutines::PerUserKey() +
                                                           QStringLiteral("\\PayBooking\\Sort\\0"),
                                                       {0, 0, 0});
    }

    // The invoice window's Void items of its payment buttons go through the
    // payment query's confirmation and void.
    void invoiceWindowVoidsThroughPayments_data() { Engines(); }
    // The invoice window voids through a function that it holds. The check first makes sure that
    // one is set, then calls it without the right to void: the message is the one from
    // ConfirmVoidPayment, which shows that the call goes through the same rules.
    void invoiceWindowVoidsThroughPayments()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        l.Rights().PaymentPermissions = 1;
        QVERIFY(TfmInvoiceDlg::VoidPaymentHook());
        QCOMPARE(Failure([&] { TfmInvoiceDlg::VoidPaymentHook()(l.Payment(1), nullptr, l.Connection()); }),
                 QStringLiteral("You Do Not Have Permission To Void Payments."));
    }

    // A click on a column header sorts by that column, then by invoice and
    // booking: the rows of one invoice come invoice row first, then its
    // bookings in order, whichever way the column runs.
    void headerSortKeepsInvoiceOrder_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("clicks");
        for (TSqlEngine e : TestDatabases::Engines())
            for (int clicks : {1, 2})
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + (clicks == 1 ? " ascending" : " descending")))
                    << e << clicks;
    }
    // All three rows belong to invoice 1, so sorting by invoice number leaves them equal and only
    // the further sort columns decide. These must not be turned round with the first one, so the
    // order is the same after one click and after two.
    void headerSortKeepsInvoiceOrder()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, clicks);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->BtnQuery->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // With four visible columns "Invoice #" is the second section of the header, which the
        // next check confirms before the click position is worked out from it.
        d->BookingListView->ShowColumns({0, 2, 17, 22});
        QHeaderView *header = d->BookingListView->header();
        QCOMPARE(header->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Invoice #"));
        const QPoint at(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        // The column has index 2 in the full list and so is stored as 3, with a minus after the
        // second click. The position among the visible columns does not matter.
        QCOMPARE(d->BookingListView->SortBy[0], clicks == 1 ? 3 : -3);
        QStringList order;
        TClientDataSet &ds = *d->BookingListView->Dataset();
        for (int row = 0; row < d->BookingListView->ItemCount(); ++row) {
            d->BookingListView->SetCurrentRecNo(row + 1);
            TField *b = ds.FieldByName(QStringLiteral("BookingNo"));
            // Subtracting the agency's part of the key turns 5011 and 5012 into 1 and 2, so the
            // expected order can be the same for every login.
            order << (b->IsNull() ? QStringLiteral("invoice") : QString::number(b->AsLargeInt() - l.Agency * 10));
        }
        QCOMPARE(order, (QStringList{"invoice", "1", "2"}));
        // "Re&fresh" reads the items again and keeps the order.
        d->BtnRefresh->click();
        QCOMPARE(d->BookingListView->SortBy[0], clicks == 1 ? 3 : -3);
        order.clear();
        for (int row = 0; row < d->BookingListView->ItemCount(); ++row) {
            d->BookingListView->SetCurrentRecNo(row + 1);
            TField *b = ds.FieldByName(QStringLiteral("BookingNo"));
            order << (b->IsNull() ? QStringLiteral("invoice") : QString::number(b->AsLargeInt() - l.Agency * 10));
        }
        QCOMPARE(order, (QStringList{"invoice", "1", "2"}));
        QVERIFY(m_shown.isEmpty());
    }

    // A branch group chosen on the global page limits the items to the
    // invoices of its branches.
    void branchGroupCriterion_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("items");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("no group"))) << e << 0 << 3;
            QTest::newRow(qPrintable(n + QLatin1String("group of the invoice's branch"))) << e << 1 << 3;
            QTest::newRow(qPrintable(n + QLatin1String("group of another branch"))) << e << 2 << 0;
        }
    }
    // Puts invoice 1 into branch 1 and creates one group for branch 1 and one for branch 2. The
    // first group has to keep all three rows, the second has to remove them all.
    void branchGroupCriterion()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, group);
        QFETCH(int, items);
        TLogin l = LogIn(engine);
        const qint64 A = l.Agency;
        m_dbs.Exec(engine, QStringLiteral("update Invoice set Branch_LinkNo=1 where InvoiceNo=:I"), {{"I", A * 10 + 1}});
        for (int g : {1, 2}) {
            m_dbs.Exec(engine,
                       QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                                      "values (:G, :A, :N, 10, 'Y')"),
                       {{"G", A * 10 + g}, {"A", A}, {"N", g == 1 ? QStringLiteral("EAST") : QStringLiteral("WEST")}});
            m_dbs.Exec(engine,
                       QStringLiteral("insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) "
                                      "values (:G, :B, :A)"),
                       {{"G", A * 10 + g}, {"B", g}, {"A", A}});
        }
        // The groups were inserted after the login, so the shared group data is read again before
        // the dialog fills its list from it.
        TdmLocalGlobal::Instance()->RefreshGroupCDS();
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        // The notice of an empty result goes through this function when it is set, so it is
        // recorded instead of waiting for an answer.
        d->Inform = [this](const QString &Text) { m_shown << Text; };
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->BtnReset->click();
        QVERIFY(d->ComboBranchGroup);
        d->SettingsPanel->setCurrentWidget(d->GlobalSettings);
        if (group != 0) {
            // The search uses the start of the entry, so the test does not depend on what may
            // follow the group's name. The signal is then sent by hand, because setting the index
            // alone does not count as the user's choice.
            const int index = d->ComboBranchGroup->findText(group == 1 ? QStringLiteral("EAST") : QStringLiteral("WEST"),
                                                            Qt::MatchStartsWith);
            QVERIFY(index >= 0);
            d->ComboBranchGroup->setCurrentIndex(index);
            Q_EMIT d->ComboBranchGroup->activated(index);
        }
        d->BtnQuery->click();
        QCOMPARE(d->BookingListView->ItemCount(), items);
        QCOMPARE(m_shown, items == 0 ? QStringList{QStringLiteral("Profile Has No Open Invoices Prior To Payment Date.")}
                                     : QStringList());
    }

    // "Locate Invoice" picks an invoice in the invoice query, which offers
    // neither New nor View there: its client becomes the payee and its record
    // number the criterion, so the query lists that invoice's items.
    void locateInvoice_data() { Engines(); }
    // Goes through two real windows. The click on "Locate Invoice" waits until the invoice query
    // closes, so the script that works in that query is prepared first.
    void locateInvoice()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        // As in the program, the session's connection is the process's.
        TDMAppServerClient::SetProcessConnection(l.Connection());
        const auto restore = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });
        l.Rights().InvoicePermissions = 2;
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QVERIFY(d->ProfileName->ProfileNo() <= 0);
        // Both start as true, the values that would fail the test, so a script that never ran
        // cannot pass as two hidden buttons.
        bool newOffered = true, viewOffered = true;
        ShellDriver::TModalScript script;
        script.Then(QStringLiteral("TfmInvoiceQueryDlg"), [&](QWidget *W) {
            newOffered = ShellDriver::Find<QWidget>(W, QStringLiteral("BtnNew"))->isVisible();
            viewOffered = ShellDriver::Find<QWidget>(W, QStringLiteral("BtnView"))->isVisible();
            ShellDriver::Type(W, QStringLiteral("EditInvoiceNumber1"), QStringLiteral("1"));
            ShellDriver::Click(W, QStringLiteral("BtnQuery"));
            auto *list = ShellDriver::Find<QAbstractItemView>(W, QStringLiteral("QueryListView"));
            // Stops the script with the number of rows and the collected messages. Without this
            // check, selecting from an empty list would leave the query open with no hint of the
            // cause.
            if (list->model()->rowCount() != 1)
                throw ShellDriver::EDriveFailure(QStringLiteral("the query listed %1 invoices: %2")
                                                     .arg(list->model()->rowCount())
                                                     .arg(m_shown.join('|'))
                                                     .toStdString());
            list->setFocus();
            list->selectionModel()->setCurrentIndex(list->model()->index(0, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ShellDriver::Click(W, QStringLiteral("BtnSelect"));
        });
        d->SettingsPanel->setCurrentWidget(d->GlobalSettings);
        QVERIFY(d->BtnLocateInvoice);
        QCOMPARE(d->BtnLocateInvoice->text(), QStringLiteral("Locate Invoice"));
        d->BtnLocateInvoice->click();
        QVERIFY2(script.Done(), qPrintable(QStringLiteral("the invoice query did not open: ") + m_shown.join('|') +
                                           script.Failures.join('|')));
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('|')));
        QVERIFY(!newOffered);
        QVERIFY(!viewOffered);
        QCOMPARE(d->ProfileName->ProfileNo(), l.Profile(1));
        // The criterion is the record number, 5011 for agency 501, and not the invoice number 1
        // that was typed into the query.
        QCOMPARE(d->EditInvoiceRecNo->Value(), qint64(l.Agency) * 10 + 1);
        d->BtnQuery->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d->BookingListView->ItemCount(), 3);
        QCOMPARE(d->BookingTotal(), qint64(10000 + 5000 - 3000));
    }

    void cardPaymentInDialog_data() { Engines(); }
    // Changing the method or the date after the items were read would make the list wrong, so the
    // dialog asks first. A no has to restore the old value and keep the three rows; a yes reads
    // the items again.
    void cardPaymentInDialog()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->BtnQueryClick();
        QCOMPARE(d->BookingListView->ItemCount(), 3);
        QStringList asked;
        bool answer = false;
        // The answer is held by reference, so the test can switch it between the steps without
        // setting a new function.
        d->AskYesNo = [&](const QString &Q) {
            asked << Q;
            return answer;
        };
        d->PayMethod->setCurrentIndex(TfmPaymentDlg::pmCC - 1);
        d->PayMethodChange();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().startsWith(QLatin1String("Changing the Payment Method to C/C")));
        QCOMPARE(d->PayMethod->currentIndex(), TfmPaymentDlg::pmCheck - 1);
        QCOMPARE(d->BookingListView->ItemCount(), 3);
        // Yes: the list is read again for card items; none of these was paid by card.
        answer = true;
        d->PayMethod->setCurrentIndex(TfmPaymentDlg::pmCC - 1);
        d->PayMethodChange();
        QCOMPARE(d->PayMethod->currentIndex(), TfmPaymentDlg::pmCC - 1);
        // After the change to card the invoice row may or may not still be listed. Only if it is
        // can it be selected, and then a partial payment must not be offered.
        const int invoiceRow = RowOf(*d, 0);
        if (invoiceRow >= 0) {
            d->BookingListView->SelectRow(invoiceRow);
            QVERIFY(!d->BtnPartialPay->isEnabled());
        }
        // An earlier date asks too; No keeps the date.
        answer = false;
        asked.clear();
        // The 1st lies before the 15th that the dialog started with. After the no the field has to
        // show the 15th again.
        d->PayDate->SetValue(QDate(2026, 6, 1));
        d->PayDateValueChanged();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(d->PayDate->Value(), QDate(2026, 6, 15));
    }

    // A balance is brought in only when the agency keeps vendor balances and the payment is not by
    // card. The other two rows each break one of these conditions and expect 0.
    void priorUnapplied_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("method");
        QTest::addColumn<qint64>("prior");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "vendor balance brought in")) << e << true << int(TfmPaymentDlg::pmCheck)
                                                                       << qint64(-2500);
            QTest::newRow(qPrintable(n + "not when the agency keeps none")) << e << false << int(TfmPaymentDlg::pmCheck)
                                                                            << qint64(0);
            QTest::newRow(qPrintable(n + "not by card")) << e << true << int(TfmPaymentDlg::pmCC) << qint64(0);
        }
    }
    // The payee's balance of -25.00 is set before the dialog is created with that payee. Paying
    // 10.00 then leaves -10.00 - 25.00 = -35.00 unapplied in the first row and -10.00 in the
    // others.
    void priorUnapplied()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, allowed);
        QFETCH(int, method);
        QFETCH(qint64, prior);
        TLogin l = LogIn(engine);
        m_dbs.Exec(engine, QStringLiteral("update Profile set UnappliedBalance=-2500 where ProfileNo=:P"),
                   {{"P", l.Profile(2)}});
        TGlobalDefaults::Instance().AllowVendorUnapp = allowed;
        auto d = NewDialog(l, 2, method, TfmPaymentDlg::ptVendor, l.Profile(2));
        QCOMPARE(d->PriorUnapplied(), prior);
        d->EditAmount->SetValue(1000);
        d->EditAmountValueChanged();
        QCOMPARE(d->TotalUnapplied(), -1000 + prior);
        QCOMPARE(d->TextPriorUnapplied->isVisibleTo(d.get()), allowed && method != TfmPaymentDlg::pmCC);
        TGlobalDefaults::Instance().AllowVendorUnapp = false;
    }

    void settlementPaymentLoaded_data() { Engines(); }
    // The submission code A decides the kind of payee shown. The same payment without the code is
    // loaded as a vendor payment in loadVoided, so the settlement type here can only come from
    // this column.
    void settlementPaymentLoaded()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        m_dbs.Exec(engine, QStringLiteral("update Payment set SubmitTo_LinkCode='A', Voided='N' where PaymentNo=:P"),
                   {{"P", l.Payment(2)}});
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.LoadRecord(l.Payment(2), -1);
        QCOMPARE(d.ProfileType->currentIndex(), int(TfmPaymentDlg::ptARC));
    }

    void unappliedOfPaymentMade_data() { Engines(); }
    // The amount is entered as a positive number even for a payment made. The sign is applied in
    // the totals: 40.00 entered is 40.00 as equivalent but -40.00 unapplied.
    void unappliedOfPaymentMade()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptVendor, l.Profile(2));
        d->EditAmount->SetValue(4000);
        d->EditAmountValueChanged();
        QCOMPARE(d->EquivAmt->Value(), qint64(4000));
        QCOMPARE(d->TotalUnapplied(), qint64(-4000));
        QCOMPARE(d->findChild<QLabel *>(QStringLiteral("TextUnapplied"))->text(), QStringLiteral("-40.00"));
    }

    // ---- saving

    qint64 Count(TSqlEngine e, const QString &Sql, qint64 P)
    {
        // The statement has to name its one parameter :P, whatever it stands for; some callers
        // pass an agency and not a payment. It also fetches amounts and keys, and a null comes
        // back as 0, the same as a real zero.
        return m_dbs.Value(e, Sql, {{"P", P}}).toLongLong();
    }

    void saveAppliedReceipt_data() { Engines(); }
    // Saves a receipt that exactly covers the open items, 120.00, and reads the stored rows back.
    // No question about an unapplied amount may come up.
    void saveAppliedReceipt()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->EditAmount->SetValue(12000);
        d->EditAmountValueChanged();
        d->CheckNo->setEditText(QStringLiteral("555"));
        d->EditInvoiceReference->setText(QStringLiteral("ref 9"));
        d->BtnQueryClick();
        d->BtnCloseAllClick(d.get());
        QCOMPARE(d->TotalUnapplied(), qint64(0));
        // Fails the test if the prompt is reached, instead of answering it and hiding that a
        // difference was found.
        d->AskUnapplied = [](const QString &, const QString &, bool) -> int { QTest::qFail("asked", __FILE__, __LINE__); return 0; };
        d->BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        const qint64 no = d->PaymentNo;
        QVERIFY(no > 0);
        QCOMPARE(d->RecNo(), no);
        QCOMPARE(Count(engine, QStringLiteral("select Amount from Payment where PaymentNo=:P"), no), qint64(12000));
        // The reference was typed in small letters and is stored in capitals.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select InvoiceRef from Payment where PaymentNo=:P"), {{"P", no}})
                     .toString(), QStringLiteral("REF 9"));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select CkCCNo from Payment where PaymentNo=:P"), {{"P", no}})
                     .toString(), QStringLiteral("555"));
        // Both bookings closed in full, the invoice's earlier partial payment
        // as an invoice-level detail.
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from PayDtl where Payment_LinkNo=:P"), no), qint64(3));
        // The sum is cast so that it comes back as a plain integer from each engine. The three
        // details are 100.00, 50.00 and -30.00, together the amount of the payment.
        QCOMPARE(Count(engine, QStringLiteral("select cast(sum(Amount) as bigint) from PayDtl where Payment_LinkNo=:P"), no),
                 qint64(12000));
        QCOMPARE(Count(engine, QStringLiteral("select Amount from PayDtl where Payment_LinkNo=:P and "
                                              "Booking_LinkNo is null"), no), qint64(-3000));
    }

    // Only the voucher answer leads to a saved payment and a detail. Leaving the amount unapplied
    // is listed as refused, because the test switches that permission off.
    void unappliedPrompt_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<qint64>("details");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "cancel")) << e << int(TUnappliedDlg::Cancel) << false << qint64(0);
            QTest::newRow(qPrintable(n + "leave, not allowed")) << e << int(TUnappliedDlg::LeaveUnapplied) << false
                                                              << qint64(0);
            QTest::newRow(qPrintable(n + "voucher")) << e << int(TUnappliedDlg::CreateVoucher) << true << qint64(1);
        }
    }
    // Saves 100.00 without closing any item, so the whole amount is left over and the prompt
    // appears. The test gives each possible answer and counts what was stored.
    void unappliedPrompt()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, answer);
        TLogin l = LogIn(engine);
        TGlobalDefaults::Instance().AllowClientUnapp = false;
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->EditAmount->SetValue(10000);
        d->EditAmountValueChanged();
        QStringList asked;
        bool leaveEnabled = true;
        d->AskUnapplied = [&](const QString &L1, const QString &L2, bool Leave) {
            asked << L1 << L2;
            // The third argument tells the prompt whether leaving the amount is allowed. The
            // second row answers that way all the same, so saving has to refuse it by itself and
            // not rely on the disabled button.
            leaveEnabled = Leave;
            return answer;
        };
        const qint64 voucherInvoice = qint64(l.Agency) * 10 + 1;
        // Reports the seeded invoice 1 as the voucher made, with -1 for no booking. The detail is
        // then stored on that invoice with a null booking, which is what the last check counts.
        d->CreateVoucherForUnapplied = [&](qint64 Amount, TfmPaymentDlg::TVoucher &V) {
            V.InvoiceNo = voucherInvoice;
            V.BookingNo = -1;
            V.Amount = Amount;
            return true;
        };
        d->BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(asked, (QStringList{"Profile Has No Open Invoices Prior To Payment Date.", "Total Unapplied Is 100.00."}));
        QVERIFY(!leaveEnabled);
        const qint64 payments = Count(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:P"),
                                      l.Agency);
        QFETCH(bool, saved);
        // Five payments are seeded for each agency, so a sixth one is the sign that this payment
        // was saved.
        QCOMPARE(payments, qint64(saved ? 6 : 5));
        QTEST(Count(engine, QStringLiteral("select count(*) from PayDtl where Invoice_LinkNo=:P and Booking_LinkNo "
                                           "is null"), voucherInvoice), "details");
    }

    void saveWithdrawal_data() { Engines(); }
    // Pay type 4 needs no payee from the user. The dialog stores the amount as negative, since
    // money leaves the bank, and fills in the payee itself.
    void saveWithdrawal()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDialog(l, 4, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient);
        d->EditAmount->SetValue(5000);
        d->EditAmountValueChanged();
        d->BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        const qint64 no = d->PaymentNo;
        const auto v = [&](const char *Field) {
            return m_dbs.Value(engine, QStringLiteral("select %1 from Payment where PaymentNo=:P").arg(QLatin1String(Field)),
                               {{"P", no}});
        };
        QCOMPARE(v("Amount").toLongLong(), qint64(-5000));
        // The method it was entered with: the bank reconciliation lists it by that.
        QCOMPARE(v("PayMethod_LinkNo").toInt(), int(TfmPaymentDlg::pmCheck));
        // This is the fixed profile number 3, not the seeded profile 3 of the agency, whose key
        // would be A * 100 + 3.
        QCOMPARE(v("Profile_LinkNo").toLongLong(), qint64(3));
        QCOMPARE(d->PaymentRow().FieldByName(QStringLiteral("ProfileType_LinkCode"))->AsString(), QStringLiteral("O"));
    }

    // Each row reaches another check: a zero amount, where answering no ends the saving without a
    // message, a date before the end of the closed period, and a check number that is not a whole
    // number.
    void saveRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payType");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "zero amount answered no")) << e << 1 << qint64(0) << QDate(2026, 6, 15)
                                                                      << "1" << "";
            QTest::newRow(qPrintable(n + "closed period")) << e << 1 << qint64(100) << QDate(2026, 3, 1) << "1"
                                                           << "Cannot Enter Payment In A Closed Period.";
            QTest::newRow(qPrintable(n + "check made, number not whole"))
                << e << 2 << qint64(100) << QDate(2026, 6, 15) << "12A" << "Invalid Check Number";
        }
    }
    // After each refusal the agency must still have just its five seeded payments. The message
    // alone would not show that nothing was written.
    void saveRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payType);
        QFETCH(qint64, amount);
        QFETCH(QDate, date);
        QFETCH(QString, number);
        TLogin l = LogIn(engine);
        // Lets a client amount stay unapplied, so that in the client rows the refusal comes from
        // the rule under test. It is switched off again right after OK, before the checks that can
        // end the test early.
        TGlobalDefaults::Instance().AllowClientUnapp = true;
        const bool made = payType == 2;
        auto d = NewDialog(l, payType, TfmPaymentDlg::pmCheck, made ? TfmPaymentDlg::ptVendor : TfmPaymentDlg::ptClient,
                           l.Profile(made ? 2 : 1));
        // Replaces the yes that NewDialog installed. It is the no to the zero-amount question in
        // the first row.
        d->AskYesNo = [](const QString &) { return false; };
        d->AskUnapplied = [](const QString &, const QString &, bool) { return int(TUnappliedDlg::LeaveUnapplied); };
        d->PayDate->SetValue(date);
        d->EditAmount->SetValue(amount);
        d->EditAmountValueChanged();
        d->CheckNo->setEditText(number);
        d->BtnOKClick();
        TGlobalDefaults::Instance().AllowClientUnapp = false;
        QFETCH(QString, message);
        QCOMPARE(m_shown.join('|'), message);
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:P"), l.Agency),
                 qint64(5));
    }

    // Vendor balance of -25.00 brought in, 10.00 paid with nothing closed:
    // -35.00 unapplied, of which the payment's own -10.00 is kept.
    void leaveUnappliedKeepsOwnPart_data() { Engines(); }
    // The prompt shows the total including the balance from before, but only this payment's share
    // may be stored with it. Storing -35.00 would count the old -25.00 twice.
    void leaveUnappliedKeepsOwnPart()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        m_dbs.Exec(engine, QStringLiteral("update Profile set UnappliedBalance=-2500 where ProfileNo=:P"),
                   {{"P", l.Profile(2)}});
        TGlobalDefaults::Instance().AllowVendorUnapp = true;
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptVendor, l.Profile(2));
        TGlobalDefaults::Instance().AllowVendorUnapp = false;
        d->EditAmount->SetValue(1000);
        d->EditAmountValueChanged();
        d->CheckNo->setEditText(QStringLiteral("4711"));
        bool leave = false;
        d->AskUnapplied = [&](const QString &, const QString &, bool Leave) {
            leave = Leave;
            return int(TUnappliedDlg::LeaveUnapplied);
        };
        // The permission is on while the dialog is built, so that the balance is brought in, and
        // again while OK runs, so that leaving the amount is allowed. It is off in between and
        // afterwards.
        TGlobalDefaults::Instance().AllowVendorUnapp = true;
        d->BtnOKClick();
        TGlobalDefaults::Instance().AllowVendorUnapp = false;
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QVERIFY(leave);
        QCOMPARE(Count(engine, QStringLiteral("select AppExCr from Payment where PaymentNo=:P"), d->PaymentNo),
                 qint64(-1000));
        // Trimmed because a fixed-length column may come back padded with blanks.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select SubmitTo_LinkCode from Payment where PaymentNo=:P"),
                             {{"P", d->PaymentNo}}).toString().trimmed(), QStringLiteral("S"));
    }
    // ---- the journal entry's way back to its payment
    void journalEntryViewsPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("linked");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString name = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(name + QStringLiteral(" entry of a payment"))) << e << true;
            QTest::newRow(qPrintable(name + QStringLiteral(" entry of no payment"))) << e << false;
        }
    }
    // Opens a journal entry, with or without a payment that points to it, and follows the button
    // back to that payment. Without a link the button must not appear, and the opened number stays
    // 0.
    void journalEntryViewsPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, linked);
        TLogin l = LogIn(engine);
        const qint64 je = qint64(l.Agency) * 10 + 7;
        m_dbs.Exec(engine,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) "
                                  "values (:J, :A, 1, :D, 'Receipt')"),
                   {{"J", je}, {"A", l.Agency}, {"D", QDate(2026, 6, 1)}});
        if (linked)
            m_dbs.Exec(engine, QStringLiteral("update Payment set JERecord_LinkNo=:J where PaymentNo=:P"),
                       {{"J", je}, {"P", l.Payment(3)}});
        TfmJEDlg::Session().GLPermissionLevel = 2;
        // The button reaches the payment window by name, on the process's session.
        TDMAppServerClient *before = TDMAppServerClient::ProcessConnection();
        TDMAppServerClient::SetProcessConnection(l.Connection());
        TfmJEDlg dlg(nullptr, l.Connection(), false);
        dlg.LoadJE(je, 1, 0, false);
        QCOMPARE(dlg.BtnViewPymtPayable->isVisibleTo(&dlg), linked);
        qint64 opened = 0;
        QString title;
        if (linked) {
            QCOMPARE(dlg.BtnViewPymtPayable->text(), QStringLiteral("View Payment"));
            // Queued before the click, because the click does not return while the payment window
            // is open. The timer fires inside that window's event loop, reads the number and the
            // title and closes it.
            QTimer::singleShot(0, [&] {
                if (auto *pay = qobject_cast<TfmPaymentDlg *>(QApplication::activeModalWidget())) {
                    opened = pay->PaymentNo;
                    title = pay->windowTitle();
                    static_cast<QDialog *>(pay)->done(QDialog::Rejected);
                }
            });
            dlg.BtnViewPymtPayable->click();
        }
        TDMAppServerClient::SetProcessConnection(before);
        TfmJEDlg::Session().GLPermissionLevel = 3;
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(opened, linked ? l.Payment(3) : 0);
        if (linked)
            QVERIFY2(title.contains(QString::number(l.Payment(3))), qPrintable(title));
    }
    // ---- a voucher for the unapplied amount through the voucher window
    void voucherWindow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("profileType");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("title");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "client")) << e << int(TfmPaymentDlg::ptClient) << true
                                                    << QStringLiteral("Create Client Voucher");
            QTest::newRow(qPrintable(n + "vendor")) << e << int(TfmPaymentDlg::ptVendor) << true
                                                    << QStringLiteral("Create Vendor Voucher");
            QTest::newRow(qPrintable(n + "cancelled")) << e << int(TfmPaymentDlg::ptClient) << false
                                                       << QStringLiteral("Create Client Voucher");
        }
    }
    // Saves a payment whose whole amount goes into a voucher and works in the real voucher window.
    // Its starting values are recorded, then it is confirmed or cancelled, and the stored payment,
    // invoice and detail are compared with it.
    void voucherWindow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, profileType);
        QFETCH(bool, ok);
        TLogin l = LogIn(engine);
        // The counter of 300 is the number the voucher's invoice has to get, as checked near the
        // end. The branch is inserted after LogIn built its lists, so the list entry is supplied
        // by hand in the next statement.
        m_dbs.Exec(engine, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, VoucherInvoiceNextNo) "
                                          "values (1, :A, 'Main', 300)"),
                   {{"A", l.Agency}});
        TGlobalLookupLists::Instance().BranchList = {QStringLiteral("1\t1\tMain\t\tY")};
        const bool vendor = profileType == TfmPaymentDlg::ptVendor;
        TGlobalDefaults::Instance().AllowClientUnapp = false;
        TGlobalDefaults::Instance().AllowVendorUnapp = false;
        auto d = NewDialog(l, vendor ? 2 : 1, TfmPaymentDlg::pmCheck, profileType, l.Profile(vendor ? 2 : 1));
        d->EditAmount->SetValue(10000);
        d->EditAmountValueChanged();
        d->CheckNo->setEditText(QStringLiteral("4712"));
        d->Remarks->setPlainText(QStringLiteral("Deposit"));
        d->PayBranch->SetBranchNo(1);
        d->AskUnapplied = [](const QString &, const QString &, bool) { return int(TUnappliedDlg::CreateVoucher); };
        QString title, remarks;
        bool clientEnabled = true, confirmShown = false;
        qint64 amount = 0, client = -1, branch = -1;
        QTimer poll;
        poll.setInterval(10);
        // BtnOKClick waits inside the voucher window, so a timer looks for that window every 10 ms
        // and operates it. Another or no active window just means trying again at the next tick.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            auto *v = qobject_cast<TFmVoucherDlg *>(w);
            if (!v)
                return;
            // Stopped before anything is clicked, so the function is not entered again while the
            // click is still being handled.
            poll.stop();
            title = v->windowTitle();
            remarks = v->EditRemarks->text();
            clientEnabled = v->EditClient->isEnabled();
            confirmShown = v->ConfirmNo->isVisibleTo(v);
            amount = v->EditVoucherAmount->Value();
            client = v->EditClient->ProfileNo();
            branch = v->EditBranchNo->BranchNo();
            // A vendor payment does not say which client the voucher is for: the field starts at 0
            // and can be edited, so the test fills it in along with the confirmation number. For a
            // client payment the payee is already there and locked.
            if (vendor) {
                v->EditClient->SetProfileNo(l.Profile(1));
                v->ConfirmNo->setText(QStringLiteral("CF1"));
            }
            if (ok)
                v->BtnOK->click();
            else
                v->BtnCancel->click();
            // A refused OK leaves the window open: closed here so the test fails instead of waiting.
            if (v->isVisible())
                static_cast<QDialog *>(v)->done(QDialog::Rejected);
        });
        poll.start();
        d->BtnOKClick();
        // Ends the polling also when no voucher window ever came up; the title then stays empty
        // and the comparison below fails.
        poll.stop();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QTEST(title, "title");
        // The amount left over, signed as stored: a payment made is negative.
        const qint64 unapplied = vendor ? -10000 : 10000;
        QCOMPARE(amount, unapplied);
        QCOMPARE(branch, qint64(1));
        QCOMPARE(clientEnabled, vendor);
        QCOMPARE(confirmShown, vendor);
        QCOMPARE(client, vendor ? qint64(0) : l.Profile(1));
        // The remark combines the payment's number with the text entered in the payment. The
        // number is therefore already assigned while the voucher is being made, before the payment
        // is saved.
        QVERIFY2(remarks.startsWith(QStringLiteral("Pymt #%1 Deposit").arg(d->PaymentNo)), qPrintable(remarks));
        const qint64 saved = Count(engine, QStringLiteral("select count(*) from Payment where PaymentNo=:P"), d->PaymentNo);
        QCOMPARE(saved, qint64(ok ? 1 : 0));
        // Cancelling the voucher cancels the saving too, as the count of 0 above shows, so there
        // are no stored rows left to compare.
        if (!ok)
            return;
        // The saved payment points to the voucher's invoice. All further checks start from this
        // key, since the invoice was created inside the window.
        const qint64 invoice =
            Count(engine, QStringLiteral("select Voucher_LinkNo from Payment where PaymentNo=:P"), d->PaymentNo);
        QVERIFY(invoice > 0);
        QCOMPARE(Count(engine, QStringLiteral("select Client_LinkNo from Invoice where InvoiceNo=:P"), invoice),
                 l.Profile(1));
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from PayDtl where Invoice_LinkNo=:P"), invoice), qint64(1));
        QCOMPARE(Count(engine, QStringLiteral("select Amount from PayDtl where Invoice_LinkNo=:P"), invoice), unapplied);
        QCOMPARE(Count(engine, QStringLiteral("select InvoiceNumber from Invoice where InvoiceNo=:P"), invoice),
                 qint64(300));
        // The confirmation number was typed for vendor vouchers only. It is stored on the booking
        // of the voucher's invoice, not on the invoice or the payment.
        if (vendor)
            QCOMPARE(m_dbs.Value(engine, QStringLiteral("select max(ConfirmNo) from BOOKING where Invoice_LinkNo=:P"),
                                 {{"P", invoice}}).toString(), QStringLiteral("CF1"));
    }

    // A vendor voucher made in the payment window never takes a number an
    // invoice of its branch already has, and no later invoice takes its number.
    void voucherNumberOfItsOwn_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("invoices"); // type and number already in branch 1
        QTest::addColumn<qint64>("voucherNumber");
        QTest::addColumn<qint64>("nextSale");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // In an empty branch the voucher takes 1, and as that number is now used the next sale
            // gets 2. With sale 1 present both move up by one.
            QTest::newRow(qPrintable(n + "new branch")) << e << QStringList() << qint64(1) << qint64(2);
            QTest::newRow(qPrintable(n + "sale 1 there")) << e << QStringList{"S1"} << qint64(2) << qint64(3);
            // A refund's number blocks the voucher but not a sale: the voucher goes to 2, while
            // the first sale of the branch still gets 1.
            QTest::newRow(qPrintable(n + "refund 1 there")) << e << QStringList{"R1"} << qint64(2) << qint64(1);
            // Far behind the sales: the voucher goes on after the highest number.
            QTest::newRow(qPrintable(n + "sales 1-150 there"))
                << e << [] { QStringList l; for (int i = 1; i <= 150; ++i) l << QStringLiteral("S%1").arg(i); return l; }()
                << qint64(151) << qint64(152);
        }
    }
    // Fills branch 1 with the listed invoices, makes a vendor voucher through its window and
    // checks three numbers: the one shown, the one stored and the one offered to the next sale.
    void voucherNumberOfItsOwn()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, invoices);
        TLogin l = LogIn(engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, :A, 'Main')"),
                   {{"A", l.Agency}});
        // Keys start well above the seeded ones: for agency 501 the first is 5010001, while the
        // seeded invoices are 5011 and 5012.
        qint64 key = l.Agency * 10000;
        qint64 sales = 0;
        for (const QString &i : invoices) {
            // An entry such as S12 is the type S followed by the number 12. Only sales raise the
            // highest number kept in sales, since the counter set below is the sales counter.
            const qint64 number = i.mid(1).toLongLong();
            if (i.startsWith(QLatin1Char('S')))
                sales = std::max(sales, number);
            m_dbs.Exec(engine,
                       QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Branch_LinkNo, "
                                      "Client_LinkNo, PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) "
                                      "values (:I, :A, :N, 1, :C, 'O', :T, :D, 0)"),
                       {{"I", ++key}, {"A", l.Agency}, {"N", number}, {"C", l.Profile(1)}, {"T", i.left(1)},
                        {"D", QDateTime(QDate(2026, 5, 1), QTime(0, 0))}});
        }
        // The sales counter as the invoice window leaves it.
        m_dbs.Exec(engine, QStringLiteral("update Branch set SalesInvoiceNextNo=:N where BranchNo=1 and Agency_LinkNo=:A"),
                   {{"N", sales + 1}, {"A", l.Agency}});
        TGlobalLookupLists::Instance().BranchList = {QStringLiteral("1\t1\tMain\t\tY")};
        TGlobalDefaults::Instance().AllowVendorUnapp = false;
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptVendor, l.Profile(2));
        d->EditAmount->SetValue(5000);
        d->EditAmountValueChanged();
        d->CheckNo->setEditText(QStringLiteral("4713"));
        d->PayBranch->SetBranchNo(1);
        d->AskUnapplied = [](const QString &, const QString &, bool) { return int(TUnappliedDlg::CreateVoucher); };
        qint64 shown = -1;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *v = qobject_cast<TFmVoucherDlg *>(QApplication::activeModalWidget());
            if (!v)
                return;
            poll.stop();
            // Read before OK is pressed, so it is the number offered to the user. It is later
            // compared with the same expected value as the stored one: what was shown must also be
            // what was saved.
            shown = v->EditVoucherNo->Value();
            // A vendor voucher starts without a client, so one is chosen before OK.
            v->EditClient->SetProfileNo(l.Profile(1));
            v->BtnOK->click();
            if (v->isVisible())
                static_cast<QDialog *>(v)->done(QDialog::Rejected);
        });
        poll.start();
        d->BtnOKClick();
        poll.stop();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QTEST(shown, "voucherNumber");
        const qint64 invoice =
            Count(engine, QStringLiteral("select Voucher_LinkNo from Payment where PaymentNo=:P"), d->PaymentNo);
        QVERIFY(invoice > 0);
        QTEST(Count(engine, QStringLiteral("select InvoiceNumber from Invoice where InvoiceNo=:P"), invoice),
              "voucherNumber");
        // Counts all invoice types of the branch, so a refund with the same number would be
        // noticed too. Count binds only :P, which is taken by the agency, so the invoice key is
        // written into the text as a number.
        QCOMPARE(Count(engine, QStringLiteral("select count(*) from Invoice where Agency_LinkNo=:P and Branch_LinkNo=1 "
                                              "and InvoiceNumber=(select InvoiceNumber from Invoice where InvoiceNo=") +
                                   QString::number(invoice) + QStringLiteral(")"),
                       l.Agency),
                 qint64(1));
        // The next sale of the branch passes the voucher's number by.
        auto invoices_ = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(l.Connection());
        QTEST(invoices_->GetNextInvoiceNumber(QStringLiteral("S"), 1), "nextSale");
    }

    // "Included Items" offers the translated list of the user's language.
    // Last: the translation stays for the rest of the run.
    void includedItemsTranslated_data() { Engines(); }
    // Stores a translation for the current language and checks that a dialog created afterwards
    // lists it. The order matters, because the entries are read from the newly built dialog.
    void includedItemsTranslated()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        TTranslationManager &t = Translate::TranslationManager();
        t.LookupString(QStringLiteral("ARCItemList"), QString());
        // The text is one string in which a backslash and an n separate the entries. %STRIAR% is a
        // placeholder that has to come out as IAR in each entry, which gives Alle, Nur IAR and
        // Ohne IAR.
        t.AddUpdateString(QString(), QStringLiteral("ARCItemList"), t.CurrentLanguageCode(), t.CurrentCountryCode(),
                          t.CurrentCountryNo(), QStringLiteral("Alle\\nNur %STRIAR%\\nOhne %STRIAR%"));
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptARC);
        QStringList items;
        for (int i = 0; i < d->ComboARCIncItems->count(); ++i)
            items << d->ComboARCIncItems->itemText(i);
        QCOMPARE(items, (QStringList{"Alle", "Nur IAR", "Ohne IAR"}));
    }
};

// Supplies main with an application object for widgets. The class with Q_OBJECT is defined in a
// .cpp file, so the moc output is included right after it; without that the test slots would not
// be found.
QTEST_MAIN(tst_PaymentDlg)
#include "tst_PaymentDlg.moc"
