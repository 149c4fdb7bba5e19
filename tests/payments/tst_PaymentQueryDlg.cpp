/*
 * Drives the payment search dialog through its own widgets against seeded databases and checks
 * what it lists, enables, prints, copies and voids. Screen gives a test a fresh agency with the
 * same ten payments, a login and a shown dialog; the test then sets criteria, runs the query,
 * selects rows and clicks. Payments are named by a small index in the data tables, and the helpers
 * turn an index into a record number and back. A query must run before rows can be selected,
 * because a row is found through the numbers the dialog lists. The databases and the process-wide
 * settings are shared by the whole run, while collected messages are emptied before each data row.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TSessionValues.h"
#include "payments/ui/TFmPaymentQueryDlg.h"
#include "payments/ui/TfmVoidPayDlg.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// The payment search offscreen over two-tier sessions on each engine: the
// criteria (a payment number wins over every other), what the buttons and the
// list's menu offer by the user's level, printing checks, copying and voiding.
class tst_PaymentQueryDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages caught by the handler that initTestCase installs. Tests compare the whole list, so
    // one unexpected message fails them as surely as a missing one.
    QStringList m_shown;
    // Texts of the yes/no questions the dialog asks. The hook set in Screen records each one and
    // answers yes.
    QStringList m_asked;
    // Raised before use, so the first screen works in agency 521. The databases live for the whole
    // run and record numbers are built from the agency, so a reused number would collide with rows
    // seeded earlier.
    int m_agency = 520;

    // Everything one test needs, owned together. Members are destroyed in reverse order, so the
    // dialog goes first, then the profile picker, then the login. Keep that order: the dialog and
    // the picker are both created with a connection that the login's session owns.
    struct TScreen
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        std::unique_ptr<TFmPaymentQueryDlg> Dlg;
        int Agency = 0;
        // Record number of a seeded payment: in agency 521, index 4 is 521004. Index 0 gives the
        // bare offset, which printCheck subtracts to get back to indexes. The agency is widened
        // before the multiplication, so the product is computed in 64 bits.
        qint64 Payment(int No) const { return qint64(Agency) * 1000 + No; }
        TDMAppServerClient *Connection() { return Login->Session->Connection.get(); }
    };

    // Payments by index: 1 cash receipt (in deposit 7), 2 check receipt "201"
    // on the invoice, 3 ARC settlement, 4 supplier check on the booking, 5 check
    // of bank 2, 6 check "3001", 7 the deposit, 8 voided cash receipt,
    // 9 withdrawal, 10 plain cash receipt. A second agency holds payment 1's twin.
    void Seed(TSqlEngine E, int A)
    {
        // Adds the agency to the bound values of every statement, which is why each insert below
        // uses :A without listing it. The map is taken by value so that it can be extended.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), A);
            m_dbs.Exec(E, Sql, P);
        };
        // Bank numbers are 1 and 2 in every agency, unlike the profile, payment, invoice and
        // booking numbers, which are built from the agency number.
        for (int b : {1, 2})
            exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) "
                                "values (:B, :A, :R, 'USD', 1, 'Y')"),
                 {{"B", b}, {"R", QStringLiteral("Bank %1").arg(b)}});
        // Profile numbers are the agency times 100 plus this number, so Smith in agency 521 is
        // 52101. The payments below use only the first two: Smith for receipts, deposit and
        // withdrawal, Air Vendor for the payments made.
        const struct
        {
            int No;
            const char *Type, *Name;
        } profiles[] = {{1, "I", "Smith"}, {2, "V", "Air Vendor"}, {3, "A", "Agent Ann"}};
        for (const auto &p : profiles)
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                "IsActive) values (:P, :A, :T, :N, :U, 'Y')"),
                 {{"P", A * 100 + p.No}, {"T", QString::fromLatin1(p.Type)}, {"N", QString::fromLatin1(p.Name)},
                  {"U", QString::fromLatin1(p.Name).toUpper()}});
        // The expected lists in criteria_data are worked out from this table, so a changed or
        // added row means going through them again. Payments made carry negative amounts. The day
        // in June 2026 is the index plus 2, which makes a date range easy to turn into indexes: 4
        // to 6 June is payments 2, 3 and 4.
        const struct
        {
            int No, Type, Method, Bank, Profile;
            qint64 Amount;
            int Day;
            const char *Check, *SubmitTo, *Voided, *Payee;
        } rows[] = {{1, 1, 1, 1, 1, 10000, 3, "", nullptr, "N", ""},
                    {2, 1, 2, 1, 1, 5000, 4, "201", nullptr, "N", ""},
                    {3, 2, 2, 1, 2, -3000, 5, "", "A", "N", ""},
                    {4, 2, 2, 1, 2, -4000, 6, "", "S", "N", "Air Lines Inc"},
                    {5, 2, 2, 2, 2, -2000, 7, "", "S", "N", ""},
                    {6, 2, 2, 1, 2, -1000, 8, "3001", "S", "N", ""},
                    {7, 3, 0, 1, 1, 10000, 9, "", nullptr, "N", ""},
                    {8, 1, 1, 1, 1, 7000, 10, "", nullptr, "Y", ""},
                    {9, 4, 4, 1, 1, 500, 11, "", nullptr, "N", ""},
                    {10, 1, 1, 1, 1, 2500, 12, "", nullptr, "N", ""}};
        // A null SubmitTo is bound as a typed null, while a blank check number or payee is stored
        // as an empty string. The date gets an invalid QTime, which QDateTime turns into midnight.
        for (const auto &r : rows)
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                "Bank_LinkNo, Profile_LinkNo, Amount, EquivAmount, ConvRate, PaymentDate, Voided, "
                                "CkCCNo, SubmitTo_LinkCode, PayeeName, AppExCr) values (:N, :A, :T, :M, :B, :P, :Amt, "
                                ":Amt, 10000, :D, :V, :C, :S, :PN, 0)"),
                 {{"N", A * 1000 + r.No},
                  {"T", r.Type},
                  {"M", r.Method},
                  {"B", r.Bank},
                  {"P", A * 100 + r.Profile},
                  {"Amt", r.Amount},
                  {"D", QDateTime(QDate(2026, 6, r.Day), QTime())},
                  {"V", QString::fromLatin1(r.Voided)},
                  {"C", QString::fromLatin1(r.Check)},
                  {"S", r.SubmitTo ? QVariant(QString::fromLatin1(r.SubmitTo)) : QVariant(QMetaType(QMetaType::QString))},
                  {"PN", QString::fromLatin1(r.Payee)}});
        // Ties receipt 1 to deposit 7. This link is what makes the void of payment 1 refused in
        // voidPayment and what enables the deposit entry of the menu in popupMenu.
        exec(QStringLiteral("insert into DepositDtl (DepositDtlNo, Agency_LinkNo, Deposit_LinkNo, Receipt_LinkNo) "
                            "values (:D, :A, :P, :R)"),
             {{"D", A * 10 + 1}, {"P", A * 1000 + 7}, {"R", A * 1000 + 1}});
        // The agency's single invoice, billed to Smith. Payments 2 and 4 both get a detail line on
        // it, so a search by invoice finds exactly those two.
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                            "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) values "
                            "(:I, :A, 1, :C, 'O', 'S', :D, 0)"),
             {{"I", A * 10 + 1}, {"C", A * 100 + 1}, {"D", QDateTime(QDate(2026, 5, 1), QTime(0, 0))}});
        exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                            "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values (:B, :A, :I, 4000, 'O', 'O')"),
             {{"B", A * 10 + 2}, {"I", A * 10 + 1}});
        // Payment 2 settles the invoice without naming a booking, hence the typed null. It is
        // therefore found by the invoice but not by the booking.
        exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                            "Booking_LinkNo, Amount) values (:N, :A, :P, :I, :B, :Amt)"),
             {{"N", A * 10 + 1}, {"P", A * 1000 + 2}, {"I", A * 10 + 1}, {"B", QVariant(QMetaType(QMetaType::LongLong))},
              {"Amt", 5000}});
        // Payment 4 names both the invoice and the booking, so it is the one payment a search by
        // booking returns.
        exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                            "Booking_LinkNo, Amount) values (:N, :A, :P, :I, :B, :Amt)"),
             {{"N", A * 10 + 2}, {"P", A * 1000 + 4}, {"I", A * 10 + 1}, {"B", A * 10 + 2}, {"Amt", -4000}});
    }

    // Builds a complete screen in a new agency: login, seeded rows, rights, session values, then
    // the dialog. Rights have to be in place before the dialog is constructed, since it reads them
    // with the screen. The default level 2 is the one at which buttonsByLevel expects every button
    // enabled.
    TScreen Screen(TSqlEngine E, int Level = 2)
    {
        TScreen s;
        s.Agency = ++m_agency;
        s.Login = std::make_unique<TLookupsLogin>(m_dbs, E, s.Agency);
        // Besides these ten, the insert below adds a payment numbered 999 above the agency's base
        // but owned by agency number plus 5000. If a query ignored the agency, Listed would show
        // an extra 999.
        Seed(E, s.Agency);
        // The same payment in an agency nobody here logs into.
        m_dbs.Exec(E,
                   QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                  "Bank_LinkNo, Profile_LinkNo, Amount, PaymentDate, Voided) values (:N, :A, 1, 1, 1, "
                                  ":P, 10000, :D, 'N')"),
                   {{"N", qint64(s.Agency) * 1000 + 999}, {"A", s.Agency + 5000}, {"P", s.Agency * 100 + 1},
                    {"D", QDateTime(QDate(2026, 6, 3), QTime())}});
        TKDVUserPermissions &p = s.Login->Session->Database->KDVUserPermissions();
        p.PaymentPermissions = Level;
        p.AllowVoidPayMethods = 3;
        p.AlwaysTrackVoidPay = false;
        // The settings from here to the branch list belong to the process, not to the screen, so
        // they are written again for each new agency. cleanupTestCase clears the singletons at the
        // end.
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // Every seeded payment, dated 3 to 12 June 2026, lies after this date.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 31);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        s.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(s.Connection());
        // openedByAnotherScreen opens a dialog without handing over a connection, so one has to be
        // registered for the process. cleanup takes it back after each data row.
        TDMAppServerClient::SetProcessConnection(s.Connection());
        s.Dlg = std::make_unique<TFmPaymentQueryDlg>(nullptr, false, s.Connection());
        // Captures the test object and not the local screen, so the hook stays valid after the
        // screen is returned to the caller.
        s.Dlg->AskYesNo = [this](const QString &Text) {
            m_asked << Text;
            return true;
        };
        // Puts the default criteria in place. Tests rely on starting from them and set only what
        // differs.
        s.Dlg->Reset(false);
        s.Dlg->show();
        return s;
    }
    // Turns the listed record numbers into a comma-separated list of indexes: 521004 and 521002 in
    // agency 521 give "2,4". Sorting makes the result independent of the list's order, and it is
    // done on numbers so that 10 follows 8. A payment of another agency shows up as an index
    // outside 1 to 10.
    static QString Listed(TFmPaymentQueryDlg &D, int Agency)
    {
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers);
        QList<int> out;
        for (qint64 n : numbers)
            out << int(n - qint64(Agency) * 1000);
        std::sort(out.begin(), out.end());
        QStringList text;
        for (int n : out)
            text << QString::number(n);
        return text.join(u',');
    }
    // The position among the listed numbers is used as the row in the view, so both must have the
    // same order. The result is -1 for a payment the last query did not list.
    static int RowOf(TFmPaymentQueryDlg &D, qint64 PaymentNo)
    {
        QVector<qint64> numbers;
        D.GetRecNoList(false, numbers);
        return int(numbers.indexOf(PaymentNo));
    }
    // Replaces the selection with the rows of the given payments; an empty list leaves nothing
    // selected. The payments must be in the current result, so the query has to run first.
    // UpdateButtons is called explicitly, so the button states match the finished selection when
    // the test reads them.
    static void Select(TScreen &S, const QList<int> &Payments)
    {
        TFmPaymentQueryDlg &d = *S.Dlg;
        QItemSelectionModel *sel = d.QueryListView->selectionModel();
        sel->clearSelection();
        for (int p : Payments)
            sel->select(d.QueryListView->model()->index(RowOf(d, S.Payment(p)), 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.UpdateButtons();
    }
    // The default criteria tick only the types received and made, which leaves out deposit 7 and
    // withdrawal 9. Tests that select one of those need this query instead of the plain one.
    static void QueryAll(TScreen &S)
    {
        S.Dlg->CheckListPayType->SetAllChecked(true);
        S.Dlg->DoQueryClick(false);
    }
    // Data table for tests that vary only by engine. It stands outside the private slots section
    // because Qt Test would otherwise run it as a test of its own.
    void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    // Runs once before all tests. Test mode sends QStandardPaths to separate locations, so the
    // user's own settings stay untouched. The message handler collects texts instead of showing
    // them, which lets refusals be compared offscreen.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("paymentquerydlg"));
    }
    // The handler captures this object, so it is removed before the object goes away. The
    // singletons are emptied so that nothing of the last agency remains in the process.
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    // Qt Test calls this before every data row, so a message collected in one row cannot fail the
    // next.
    void init()
    {
        m_shown.clear();
        m_asked.clear();
    }
    // Runs after every data row, failed ones included. A failing check returns from the test at
    // once and can leave a dialog open, so those still visible are deleted here.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits("QDialog"))
                w->deleteLater();
        // deleteLater only queues the deletion, and no event loop is running here to carry it out.
        // Sending the queued events now destroys the dialogs while the test is still being cleaned
        // up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The registered pointer belonged to the login of the test's own screen, which was
        // destroyed when the test function returned. It must not be carried into the next row.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void registeredAsTheTab_data() { EngineRows(); }
    void registeredAsTheTab()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TShellActions::Has(QStringLiteral("TFmPaymentQueryDlg")));
        // The invoice query asks for it with its own spelling.
        QVERIFY(TShellActions::Has(QStringLiteral("TfmPaymentQueryDlg")));
        TScreen s = Screen(engine);
        TFmPaymentQueryDlg &d = *s.Dlg;
        QCOMPARE(d.BatchId, 9);
        QCOMPARE(d.GetRegistryKeyName(), QStringLiteral("PaymentQuery"));
        QCOMPARE(d.GetRecNoFieldName(), QStringLiteral("PaymentNo"));
        QCOMPARE(d.ComboPayeeName->currentIndex(), 5);
        QCOMPARE(d.ComboBoxUnapplied->currentText(), QStringLiteral("No"));
        // The two ticked types are received and made, types 1 and 2 in Seed. All methods are
        // ticked as well, so the first row of criteria_data misses only payments 7 and 9.
        QCOMPARE(d.CheckListPayType->CheckedCount(), 2);
        QVERIFY(d.CheckListPayMethod->AllChecked());
    }

    // Each row sets some criteria; the listed payments by index.
    void criteria_data()
    {
        // Each key in "set" names one criterion that criteria() fills in; a missing key leaves the
        // default. The expected text is in the form Listed returns, sorted indexes joined by
        // commas.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Types 1 and 2 whatever their status, so voided receipt 8 is included while deposit 7
            // and withdrawal 9 are not.
            QTest::newRow(n + " defaults: received and made") << e << QVariantMap{} << "1,2,3,4,5,6,8,10";
            // Payment 7 fails every other criterion here: its type is not ticked, it is on neither
            // the invoice nor the booking, and it is not voided. It is listed because the number
            // alone decides.
            QTest::newRow(n + " number wins over every other")
                << e << QVariantMap{{"recNo", 7}, {"invoice", true}, {"booking", true}, {"voided", 2}} << "7";
            QTest::newRow(n + " invoice record number wins over booking and types")
                << e << QVariantMap{{"invoice", true}, {"booking", true}, {"voided", 2}} << "2,4";
            // Status 2 asks for voided payments and payment 4 is not voided, so its presence shows
            // that the booking overrides the status.
            QTest::newRow(n + " caller's booking") << e << QVariantMap{{"booking", true}, {"voided", 2}} << "4";
            QTest::newRow(n + " every type") << e << QVariantMap{{"allTypes", true}} << "1,2,3,4,5,6,7,8,9,10";
            QTest::newRow(n + " cash only") << e << QVariantMap{{"cashOnly", true}} << "1,8,10";
            // With cash unticked, what remains of the two default types are the five payments of
            // method 2.
            QTest::newRow(n + " all but cash, N/A ticked") << e << QVariantMap{{"notCash", true}} << "2,3,4,5,6";
            // From alone is copied into To: the amount itself, either sign.
            QTest::newRow(n + " amount from copied into to") << e << QVariantMap{{"from", 3000}} << "3";
            QTest::newRow(n + " vendors") << e << QVariantMap{{"profileType", 4}} << "3,4,5,6";
            // Smith is also the profile of 7 and 9, but their types are not ticked by default.
            QTest::newRow(n + " all clients") << e << QVariantMap{{"profileType", 1}} << "1,2,8,10";
            QTest::newRow(n + " voided") << e << QVariantMap{{"voided", 2}} << "8";
            QTest::newRow(n + " valid") << e << QVariantMap{{"voided", 1}} << "1,2,3,4,5,6,10";
            QTest::newRow(n + " bank 2") << e << QVariantMap{{"bank", 2}} << "5";
            // Bank 1 alone would list most of the default payments. Only payment 5 is at bank 2,
            // the bank in the group, so the result shows which criterion was used.
            QTest::newRow(n + " bank group wins over the bank") << e << QVariantMap{{"bank", 1}, {"bankGroup", true}} << "5";
            QTest::newRow(n + " branch group wins over the branch")
                << e << QVariantMap{{"branch", 0}, {"branchGroup", true}} << "3";
            // Matches the name on the check without regard to case. Payments 3 to 6 all belong to
            // the profile Air Vendor, yet only 4 has "Air Lines Inc" as its payee name, so the
            // profile's name is not what is searched.
            QTest::newRow(n + " name on check starting with") << e << QVariantMap{{"payee", "air"}} << "4";
            QTest::newRow(n + " payee profile") << e << QVariantMap{{"profile", 2}} << "3,4,5,6";
            // Both ends count: payment 2 is dated 4 June and payment 4 is dated 6 June.
            QTest::newRow(n + " date range")
                << e << QVariantMap{{"date1", QDate(2026, 6, 4)}, {"date2", QDate(2026, 6, 6)}} << "2,3,4";
        }
    }
    // Fills in the row's criteria, queries, compares, then resets and queries again. The second
    // half runs for every row, so each criterion is also shown to be cleared by the reset.
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, listed);
        TScreen s = Screen(engine);
        TFmPaymentQueryDlg &d = *s.Dlg;
        if (set.contains("recNo"))
            d.EditPaymentNumber->setText(QString::number(s.Payment(set.value("recNo").toInt())));
        if (set.contains("invoice"))
            d.EditInvoiceRecNo->setText(QString::number(s.Agency * 10 + 1));
        if (set.contains("booking"))
            d.BookingNo = s.Agency * 10 + 2;
        if (set.contains("voided"))
            d.ComboBoxPayStatus->setCurrentIndex(set.value("voided").toInt());
        if (set.contains("allTypes"))
            d.CheckListPayType->SetAllChecked(true);
        // All methods start out ticked, so they are cleared first and then only the first entry,
        // cash, is set. The notCash case needs just the one untick.
        if (set.contains("cashOnly")) {
            d.CheckListPayMethod->SetAllChecked(false);
            d.CheckListPayMethod->SetChecked(0, true);
        }
        if (set.contains("notCash"))
            d.CheckListPayMethod->SetChecked(0, false);
        if (set.contains("from"))
            d.EditAmount1->SetValue(set.value("from").toLongLong());
        if (set.contains("profileType")) {
            d.ComboBoxPayProfileType->setCurrentIndex(set.value("profileType").toInt());
        }
        if (set.contains("bank"))
            d.ComboBoxBankNo->SetBankNo(set.value("bank").toInt());
        if (set.contains("branch"))
            d.ComboBoxBranch->SetBranchNo(set.value("branch").toInt());
        // The groups are inserted only now, after the dialog was built, so the cached groups are
        // refreshed and the dialog is reset. That reset also returns the criteria to their
        // defaults, which is why the bank and the branch are entered a second time.
        if (set.contains("bankGroup") || set.contains("branchGroup")) {
            // Group 1 holds bank 2, group 2 branch 2, where payment 3 was made.
            const QString group = QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, "
                                                 "IsActive) values (:G, :A, :N, :T, 'Y')");
            const int g = s.Agency * 10;
            m_dbs.Exec(engine, group, {{"G", g + 1}, {"A", s.Agency}, {"N", "EAST BANKS"}, {"T", 12}});
            m_dbs.Exec(engine, group, {{"G", g + 2}, {"A", s.Agency}, {"N", "EAST BRANCHES"}, {"T", 10}});
            m_dbs.Exec(engine, QStringLiteral("insert into BankGroups (Groups_LinkNo, Bank_LinkNo, Agency_LinkNo) "
                                              "values (:G, 2, :A)"), {{"G", g + 1}, {"A", s.Agency}});
            m_dbs.Exec(engine, QStringLiteral("insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) "
                                              "values (:G, 2, :A)"), {{"G", g + 2}, {"A", s.Agency}});
            // Seed gives no payment a branch, so payment 3 becomes the only one the branch group
            // can match.
            m_dbs.Exec(engine, QStringLiteral("update Payment set Branch_LinkNo=2 where PaymentNo=:P"),
                       {{"P", s.Payment(3)}});
            s.Login->Global->RefreshGroupCDS();
            d.Reset(false);
            if (set.contains("bank"))
                d.ComboBoxBankNo->SetBankNo(set.value("bank").toInt());
            if (set.contains("branch"))
                d.ComboBoxBranch->SetBranchNo(set.value("branch").toInt());
            if (set.contains("bankGroup"))
                d.ComboBankGroup->SetValue(g + 1);
            if (set.contains("branchGroup"))
                d.ComboBranchGroup->SetValue(g + 2);
        }
        if (set.contains("payee"))
            d.EditNameOnCheck->setText(set.value("payee").toString());
        // The table gives the profile's short number; 2 in agency 521 becomes profile 52102.
        if (set.contains("profile"))
            d.EditPayeeName->SetProfileNo(qint64(s.Agency) * 100 + set.value("profile").toInt());
        if (set.contains("date1"))
            d.EditPaymentDate1->SetValue(set.value("date1").toDate());
        if (set.contains("date2"))
            d.EditPaymentDate2->SetValue(set.value("date2").toDate());
        d.DoQueryClick(false);
        // Checked before the list, so a refused criterion fails with its message text and not
        // merely with a wrong set of payments.
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(Listed(d, s.Agency), listed);
        // Rows without date1 read a missing map entry, which converts to a null date, so the
        // report date has to be null there as well.
        QCOMPARE(d.QueryRepFromDate, set.value("date1").toDate());
        // Reset brings the defaults back, the caller's booking too.
        d.BtnResetClick();
        QCOMPARE(d.BookingNo, qint64(0));
        QVERIFY(d.EditPaymentNumber->text().isEmpty());
        // Querying again covers criteria that have no check of their own above: any one left
        // behind would shorten this list.
        d.DoQueryClick(false);
        QCOMPARE(Listed(d, s.Agency), QStringLiteral("1,2,3,4,5,6,8,10"));
    }

    // The two buttons of the Advanced tab fill their fields; a cancelled pick
    // leaves what was typed.
    void advancedButtons_data()
    {
        // "picked" is what the replaced picker returns, and "0" or an empty text stands for a
        // cancelled pick. "field" is the text expected afterwards.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("field");
        QTest::newRow("invoice picked") << "invoice" << "1234" << "1234";
        QTest::newRow("invoice picker cancelled") << "invoice" << "0" << "77";
        QTest::newRow("payment group chosen") << "group" << "VIP PAYERS" << "VIP PAYERS";
        QTest::newRow("group editor cancelled") << "group" << "" << "TYPED";
    }
    // Replaces both pickers by hooks that return the row's value at once, so no second window
    // opens. The rows vary the answer and not the database, and one engine is used.
    void advancedButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, picked);
        QFETCH(QString, field);
        TScreen s = Screen(TestDatabases::Engines().first());
        TFmPaymentQueryDlg &d = *s.Dlg;
        int asked = 0, groupType = 0;
        d.PickInvoice = [&] {
            ++asked;
            return picked.toLongLong();
        };
        d.EditDefaultGroups = [&](int GroupType) {
            ++asked;
            groupType = GroupType;
            return picked;
        };
        // Both fields hold typed text before the click. That makes a cancelled pick visible: the
        // invoice field must still read 77 instead of 0 or blank.
        d.EditInvoiceRecNo->setText(QStringLiteral("77"));
        d.ComboBoxPaymentGroup->setEditText(QStringLiteral("TYPED"));
        if (button == QLatin1String("invoice")) {
            d.BtnInvoiceRecNo->click();
            QCOMPARE(d.EditInvoiceRecNo->text(), field);
        } else {
            d.BtnPaymentGroup->click();
            QCOMPARE(groupType, 6);
            QCOMPARE(d.ComboBoxPaymentGroup->currentText(), field);
        }
        // Both hooks share this counter, so it also shows that the click did not open the other
        // picker or the same one twice.
        QCOMPARE(asked, 1);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }

    void unknownPayeeRefused_data() { EngineRows(); }
    void unknownPayeeRefused()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        // The Advanced tab is put in front first, so that the last check proves the refusal itself
        // switched to the General tab.
        s.Dlg->PageControlCriteria->setCurrentWidget(s.Dlg->PanelAdvanced);
        s.Dlg->EditPayeeName->setText(QStringLiteral("Nobody Here"));
        s.Dlg->BtnQueryClick();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Profile Selection Is Incomplete.  Please Select A Profile.")});
        QCOMPARE(s.Dlg->PageControlCriteria->currentWidget(), s.Dlg->PanelGeneral);
    }

    // The selected payments (in list order) and the check writer's call, or the refusal.
    void printCheck_data()
    {
        // "printed" reads payments|bank|check number as handed to the check writer, so "3,4|1|0"
        // is payments 3 and 4 from bank 1 without a number. Either it or the message is empty in
        // each row.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " one cash receipt") << e << QList<int>{1} << ""
                                                   << "You Can Only print a Check If Payment Type Is Made And Payment "
                                                      "Method Is Check";
            QTest::newRow(n + " two cash receipts pass the type test") << e << QList<int>{1, 8} << "1,8|1|0" << "";
            QTest::newRow(n + " one blank check") << e << QList<int>{4} << "4|1|0" << "";
            // Payment 6 already has number 3001, which is passed on; a blank number arrives as 0.
            // The next row shows that the same payment is refused once another is selected with
            // it.
            QTest::newRow(n + " one numbered check printed again") << e << QList<int>{6} << "6|1|3001" << "";
            QTest::newRow(n + " second numbered")
                << e << QList<int>{4, 6} << "" << "All Selected Checks Must Have a Blank Check Number";
            QTest::newRow(n + " two blank checks") << e << QList<int>{3, 4} << "3,4|1|0" << "";
            // Payments 3 and 5 both have blank numbers and differ in their bank, 1 and 2, so the
            // bank rule is the one that refuses them.
            QTest::newRow(n + " two banks") << e << QList<int>{3, 5} << "" << "Bank No must be the same for all payments";
        }
    }
    void printCheck()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, selected);
        QFETCH(QString, printed);
        QFETCH(QString, message);
        TScreen s = Screen(engine);
        TFmPaymentQueryDlg &d = *s.Dlg;
        QStringList calls;
        // Stands in for the check writer and records its call. Record numbers are reduced to
        // indexes, so one expected text fits every agency: 521003,521004 becomes 3,4.
        d.PrintChecks = [&](const QString &PayList, int BankNo, int CheckNo) {
            QStringList numbers;
            for (const QString &p : PayList.split(u','))
                numbers << QString::number(p.toLongLong() - s.Payment(0));
            calls << QStringLiteral("%1|%2|%3").arg(numbers.join(u','), QString::number(BankNo), QString::number(CheckNo));
        };
        d.DoQueryClick(false);
        Select(s, selected);
        // The button is enabled even for selections that are refused; the rules are applied on the
        // click, which gives the user a message.
        QVERIFY(d.BtnPrintCheck->isEnabled());
        d.BtnPrintCheck->click();
        QCOMPARE(m_shown, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(calls, printed.isEmpty() ? QStringList() : QStringList{printed});
    }

    void copy_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payment");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Payments 3 and 4 have the same type, method, bank and profile. SubmitTo is "A" for
            // the first and "S" for the second.
            QTest::newRow(n + " ARC settlement") << e << 3 << "Cannot Copy ARC Settlement";
            QTest::newRow(n + " supplier payment") << e << 4 << "";
            QTest::newRow(n + " receipt") << e << 2 << "";
        }
    }
    void copy()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payment);
        QFETCH(QString, message);
        TScreen s = Screen(engine);
        TFmPaymentQueryDlg &d = *s.Dlg;
        QList<qint64> copied;
        d.OpenCopy = [&](qint64 From) { copied << From; };
        d.DoQueryClick(false);
        // A copy needs a single source: with payment 10 selected as well the button must be off,
        // and the next Select leaves only the row's own payment.
        Select(s, {payment, 10});
        QVERIFY(!d.BtnCopy->isEnabled());
        Select(s, {payment});
        d.BtnCopy->click();
        QCOMPARE(m_shown, message.isEmpty() ? QStringList() : QStringList{message});
        // The hook receives the record number of the payment to copy from. After a refusal it must
        // not have been called at all.
        QCOMPARE(copied, message.isEmpty() ? QList<qint64>{s.Payment(payment)} : QList<qint64>{});
    }

    // Print Payment hands the selected payments, in list order, to the payment analysis.
    void printPayment_data() { EngineRows(); }
    void printPayment()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPaymentQueryDlg &d = *s.Dlg;
        QList<QVector<qint64>> printed;
        d.PrintPayments = [&](const QVector<qint64> &Payments) { printed << Payments; };
        d.DoQueryClick(false);
        // Selected in the order 4, 2 on purpose: the numbers handed over must follow the list and
        // not the order of selection.
        Select(s, {4, 2});
        QVERIFY(d.BtnPrintPayment->isEnabled());
        d.BtnPrintPayment->click();
        QCOMPARE(m_shown, QStringList());
        // The list's order is looked up instead of assumed, and the pair is swapped when payment 4
        // stands above payment 2.
        QVector<qint64> expected{s.Payment(2), s.Payment(4)};
        if (RowOf(d, s.Payment(4)) < RowOf(d, s.Payment(2)))
            std::swap(expected[0], expected[1]);
        QCOMPARE(printed, QList<QVector<qint64>>{expected});
    }

    // Buttons with one row selected, by the user's payment level.
    void buttonsByLevel_data()
    {
        // "enabled" holds one digit per button in the order given below. At level 1, "110111"
        // means that only Void, the third, is off.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("enabled"); // New View Void Copy PrintPayment PrintCheck
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " read only") << e << 0 << "010011";
            QTest::newRow(n + " read/write") << e << 1 << "110111";
            QTest::newRow(n + " read/write/delete") << e << 2 << "111111";
            QTest::newRow(n + " none") << e << 3 << "000001";
            QTest::newRow(n + " create") << e << 4 << "110111";
        }
    }
    void buttonsByLevel()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, enabled);
        // Level 3 gets no list, so its screen is first opened at level 1 and the right is taken
        // away afterwards.
        TScreen s = Screen(engine, level == 3 ? 1 : level);
        TFmPaymentQueryDlg &d = *s.Dlg;
        d.DoQueryClick(false);
        if (level == 3) {
            // A user without the right never gets a list; the rights are read with the screen.
            s.Login->Session->Database->KDVUserPermissions().PaymentPermissions = 3;
            // A new dialog is needed because the existing one has already read its rights. The
            // assignment destroys the old dialog, so d must not be used after it and the checks go
            // through s.Dlg.
            s.Dlg = std::make_unique<TFmPaymentQueryDlg>(nullptr, false, s.Connection());
            s.Dlg->Reset(false);
            QCOMPARE(s.Dlg->PaymentLevel(), 3);
            return;
        }
        Select(s, {2});
        // Collects the states in the same order as the digits of the data table; both have to
        // change together.
        QString got;
        for (QWidget *w : {static_cast<QWidget *>(d.BtnNew), static_cast<QWidget *>(d.BtnView),
                           static_cast<QWidget *>(d.BtnVoid), static_cast<QWidget *>(d.BtnCopy),
                           static_cast<QWidget *>(d.BtnPrintPayment), static_cast<QWidget *>(d.BtnPrintCheck)})
            got += w->isEnabled() ? u'1' : u'0';
        QCOMPARE(got, enabled);
        // Void works on one payment at a time, so two rows switch it off even at the level that
        // allows it, while printing checks accepts several.
        Select(s, {2, 4});
        QVERIFY(!d.BtnVoid->isEnabled());
        QVERIFY(d.BtnPrintCheck->isEnabled());
    }

    // What the list's menu offers for one selected payment.
    void popupMenu_data()
    {
        // "reapply" and "deposit" are the expected states of the two menu entries. Payment 1 lies
        // in deposit 7, so it can lead to its deposit, whereas the deposit itself cannot.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("reapply");
        QTest::addColumn<bool>("deposit");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " deposited receipt") << e << 2 << QList<int>{1} << true << true;
            QTest::newRow(n + " the deposit itself") << e << 2 << QList<int>{7} << false << false;
            QTest::newRow(n + " read/write user") << e << 1 << QList<int>{1} << false << true;
            QTest::newRow(n + " two rows") << e << 2 << QList<int>{1, 2} << false << false;
            QTest::newRow(n + " nothing selected") << e << 2 << QList<int>{} << false << false;
        }
    }
    void popupMenu()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QList<int>, selected);
        TScreen s = Screen(engine, level);
        TFmPaymentQueryDlg &d = *s.Dlg;
        // All types are needed here, since the row for the deposit selects payment 7.
        QueryAll(s);
        Select(s, selected);
        // Calls the handler that prepares the menu directly, so the entries are brought up to date
        // without opening a menu that would wait for the user.
        d.PopupMenu1Popup();
        // QTEST compares with the named column of the current data row, which is why these two
        // columns are not fetched above.
        QTEST(d.MenuReapply->isEnabled(), "reapply");
        QTEST(d.MenuViewBankDeposit->isEnabled(), "deposit");
        // These two entries depend only on something being selected; two rows or a deposit will
        // do.
        QCOMPARE(d.MenuQueryAllPayables->isEnabled(), !selected.isEmpty());
        QCOMPARE(d.MenuQueryAllInvoices->isEnabled(), !selected.isEmpty());
    }

    void smallHandlers_data() { EngineRows(); }
    void smallHandlers()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TFmPaymentQueryDlg &d = *s.Dlg;
        d.PageControlCriteria->setCurrentWidget(d.PanelAdvanced);
        // Sent key by key, so the second field must have followed every keystroke to end up as
        // 123.
        QTest::keyClicks(d.EditCheckNo1, QStringLiteral("123"));
        QCOMPARE(d.EditCheckNo2->text(), QStringLiteral("123"));
        d.EditCheckNo2->setText(QStringLiteral("150"));
        QCOMPARE(d.EditCheckNo2->text(), QStringLiteral("150"));
        d.EditAmount1->SetValue(5000);
        QCOMPARE(d.EditAmount2->Value(), qint64(5000));
        // The upper amount follows the lower one only while it is empty. Here it already holds
        // 9000, so entering 6000 below leaves it alone; after it is set to 0, which counts as
        // empty, 7000 is copied.
        d.EditAmount2->SetValue(9000);
        d.EditAmount1->SetValue(6000);
        QCOMPARE(d.EditAmount2->Value(), qint64(9000));
        d.EditAmount2->SetValue(0);
        d.EditAmount1->SetValue(7000);
        QCOMPARE(d.EditAmount2->Value(), qint64(7000));
        // A check number that is no 32-bit number is refused before the query runs.
        d.EditCheckNo1->setText(QStringLiteral("99999999999"));
        d.BtnQueryClick();
        QCOMPARE(m_shown.size(), 1);
    }

    // Another screen asks for the payments of a booking or an invoice.
    void openedByAnotherScreen_data() { EngineRows(); }
    void openedByAnotherScreen()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        // Runs the dialog's registered action with the arguments another screen would pass. In
        // agency 521 the invoice number is 5211. RunQuery makes the dialog query by itself, so its
        // list is checked below without any click.
        QVERIFY(TShellActions::Run(QStringLiteral("TfmPaymentQueryDlg"), nullptr,
                                   {{QStringLiteral("RunQuery"), true},
                                    {QStringLiteral("InvoiceNo"), qint64(s.Agency) * 10 + 1},
                                    {QStringLiteral("AdvancedTab"), true},
                                    {QStringLiteral("TitleSuffix"), QStringLiteral(": All Payments For Invoice #1")}}));
        TFmPaymentQueryDlg *opened = nullptr;
        // The action opens a dialog of its own, so the search has to skip the one that belongs to
        // the test's screen.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFmPaymentQueryDlg *>(w); d && d != s.Dlg.get() && d->isVisible())
                opened = d;
        QVERIFY(opened);
        QCOMPARE(opened->windowTitle(), QStringLiteral("Payment Query: All Payments For Invoice #1"));
        QCOMPARE(opened->PageControlCriteria->currentWidget(), opened->PanelAdvanced);
        QCOMPARE(Listed(*opened, s.Agency), QStringLiteral("2,4"));
        // Deleted while the test's login, and with it the connection, still exists.
        delete opened;
    }

    // Void through the screen: the server's refusal is shown and nothing changes; a
    // plain receipt is voided and its row read again.
    void voidPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payment");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("voided");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " deposited") << e << 1 << "Cannot Void. Payment Is Linked To A Bank Deposit" << "N";
            QTest::newRow(n + " plain receipt") << e << 10 << "" << "Y";
        }
    }
    void voidPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payment);
        QFETCH(QString, message);
        QFETCH(QString, voided);
        TScreen s = Screen(engine);
        TFmPaymentQueryDlg &d = *s.Dlg;
        int confirmations = 0;
        // Show returns a replaceable function, and this one confirms the void without opening the
        // dialog. It captures a local counter by reference, so it has to be removed again before
        // the test ends.
        TfmVoidPayDlg::Show() = [&](TfmVoidPayDlg &) {
            ++confirmations;
            return true;
        };
        d.DoQueryClick(false);
        Select(s, {payment});
        d.BtnVoid->click();
        TfmVoidPayDlg::Show() = {};
        // The confirmation is asked once for the deposited receipt too, so the refusal comes after
        // the user has confirmed.
        QCOMPARE(confirmations, 1);
        QCOMPARE(m_shown, message.isEmpty() ? QStringList() : QStringList{message});
        // Reads the flag from the database and not from the list, so it shows what was really
        // stored.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Voided from Payment where PaymentNo=:P"),
                             {{"P", s.Payment(payment)}}),
                 voided);
    }

    // The routine other screens call: declined leaves the payment alone.
    void confirmAndVoid_data() { EngineRows(); }
    void confirmAndVoid()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        // A confirmation that answers no. The call must then return false and leave the stored
        // flag at N.
        TfmVoidPayDlg::Show() = [](TfmVoidPayDlg &) { return false; };
        QVERIFY(!TFmPaymentQueryDlg::ConfirmAndVoidPayment(s.Payment(10), nullptr, s.Connection()));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Voided from Payment where PaymentNo=:P"), {{"P", s.Payment(10)}}),
                 QStringLiteral("N"));
        TfmVoidPayDlg::Show() = [](TfmVoidPayDlg &) { return true; };
        // The last argument answers any further question with yes, in the way the AskYesNo hook
        // does for the dialog's own buttons.
        QVERIFY(TFmPaymentQueryDlg::ConfirmAndVoidPayment(s.Payment(10), nullptr, s.Connection(),
                                                          [](const QString &) { return true; }));
        TfmVoidPayDlg::Show() = {};
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Voided from Payment where PaymentNo=:P"), {{"P", s.Payment(10)}}),
                 QStringLiteral("Y"));
    }
};

// Supplies main with a QApplication and runs the private slots. The class with Q_OBJECT is defined
// in this source and not in a header, so its moc output has to be included after it.
QTEST_MAIN(tst_PaymentQueryDlg)
#include "tst_PaymentQueryDlg.moc"
