/*
 * Drives the payment dialog's deposit page through its click handlers and checks both what the
 * page shows and what reaches the database, once per engine. A test row calls LogIn at least once,
 * which takes a new agency number, writes that agency's banks, payer and payments through Seed and
 * opens a session; NewDeposit then opens the dialog over that session's connection. The databases
 * are created once and shared by the tests, so the new agency number is what keeps one row's
 * payments out of another's lists. Error messages land in m_shown, and callbacks set on the page
 * stand in for the receipt editor and the slip preview.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "database/schema/AgencyStarterRows.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/reports/TrmDepositSlip.h"
#include "payments/ui/TPaymentDepositPage.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

// A new deposit's page offscreen over two-tier sessions on each engine: the
// receipts listed for a date range, included or left out, the deposit's
// amount following them, a receipt corrected from the page, the slip's
// totals, and the deposit saved with its receipts.
class tst_PaymentDeposit : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages the controls tried to show, in order. Tests compare the whole list joined with '|',
    // so a second, unexpected message fails the test as well.
    QStringList m_shown;
    // LogIn increments this before use, so the first agency is 701. Payment and profile numbers
    // are derived from it, and reusing a number on the same engine would insert the same keys
    // twice.
    int m_agency = 700;

    // Per agency A, bank 1 "First Bank" and bank 2, payer A01 "Smith":
    //   A001 cash 100.00 on the 3rd        A002 check 50.00 on the 5th
    //   A003 check 50.00 on the 10th        A004 cash 40.00 on the 2nd (too early)
    //   A005 card 20.00 on the 5th          A006 check made -30.00 on the 5th
    //   A007 check 60.00 on bank 2          A008 check 70.00 already in deposit A009
    // all in June 2026.
    void Seed(TSqlEngine e, int A)
    {
        // Adds the agency to the parameters of each statement, so callers bind only what differs.
        // P is taken by value because it is changed here.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), A);
            m_dbs.Exec(e, Sql, P);
        };
        // Bank numbers 1 and 2 repeat in each agency, so only Agency_LinkNo tells the banks of two
        // agencies apart. Bank 1 gets account number 12341, which the slip test expects in its
        // subtitle.
        for (int b : {1, 2})
            exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive, Name, "
                                "RoutingNo, AccountNo) values (:B, :A, :R, 'USD', 1, 'Y', :N, '021000021', :C)"),
                 {{"B", b}, {"R", QStringLiteral("Bank %1").arg(b)},
                  {"N", b == 1 ? QStringLiteral("First Bank") : QStringLiteral("Second Bank")},
                  {"C", QStringLiteral("1234%1").arg(b)}});
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                            "IsActive) values (:P, :A, 'I', 'Smith', 'SMITH', 'Y')"),
             {{"P", A * 100 + 1}});
        // Amounts are in hundredths: 10000 is 100.00. Rows 1 to 3 are the ones a default query
        // should find. Rows 4 to 8 are each kept out by a different condition: the date, the pay
        // method, the pay type, the bank, and an existing deposit. Changing a row shifts the
        // totals expected throughout the tests.
        const struct
        {
            int No, Type, Method, Bank;
            qint64 Amount;
            int Day;
            const char *Number;
        } rows[] = {{1, 1, 1, 1, 10000, 3, ""},   {2, 1, 2, 1, 5000, 5, "201"}, {3, 1, 2, 1, 5000, 10, "202"},
                    {4, 1, 1, 1, 4000, 2, ""},    {5, 1, 3, 1, 2000, 5, ""},    {6, 2, 2, 1, -3000, 5, "9"},
                    {7, 1, 2, 2, 6000, 5, "203"}, {8, 1, 2, 1, 7000, 4, "204"}, {9, 3, 0, 1, 7000, 9, ""}};
        // Payment numbers are agency * 1000 + row number, so row 3 of agency 701 is 701003. The
        // invalid QTime() makes QDateTime use midnight, so PaymentDate carries no time of day.
        for (const auto &r : rows)
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                                "Bank_LinkNo, Profile_LinkNo, Amount, EquivAmount, ConvRate, PaymentDate, Voided, "
                                "CkCCNo, AppExCr, Remarks) values (:N, :A, :T, :M, :B, :P, :Amt, :Amt, 10000, :D, 'N', "
                                ":C, 0, :R)"),
                 {{"N", A * 1000 + r.No}, {"T", r.Type}, {"M", r.Method}, {"B", r.Bank}, {"P", A * 100 + 1},
                  {"Amt", r.Amount}, {"D", QDateTime(QDate(2026, 6, r.Day), QTime())},
                  {"C", QString::fromLatin1(r.Number)}, {"R", QStringLiteral("Receipt %1").arg(r.No)}});
        // The detail row is what marks receipt 8 as taken: it links it to deposit 9, which has the
        // same amount of 70.00. depositSlip deletes this row to make the receipt available again.
        exec(QStringLiteral("insert into DepositDtl (DepositDtlNo, Agency_LinkNo, Deposit_LinkNo, Receipt_LinkNo) "
                            "values (:D, :A, :P, :R)"),
             {{"D", A * 10 + 1}, {"P", A * 1000 + 9}, {"R", A * 1000 + 8}});
    }

    // Keeps a session and what depends on it alive together. Members are destroyed in reverse
    // order, so ProfilePicker goes before the Login whose connection it was created with. Tests
    // declare their TLogin before the dialog for the same reason.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        // The payee field's profile lookup.
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        int Agency = 0;
        // The pointer is borrowed: the session keeps ownership, so it must not outlive this
        // TLogin.
        TDMAppServerClient *Connection() { return Login->Session->Connection.get(); }
        // Turns a row number of Seed into the full payment number; Listed and RowOf go the other
        // way with % 1000.
        qint64 Payment(int No) const { return qint64(Agency) * 1000 + No; }
    };
    // Builds a complete agency and a session on it. The shared defaults set below are overwritten
    // by each call, so they fit the latest login.
    TLogin LogIn(TSqlEngine e)
    {
        TLogin l;
        l.Agency = ++m_agency;
        // The agency's payee of deposits, as the program makes it with the agency.
        m_dbs.Run(e, [&](TSqlTransaction &T) { AgencyStarterRows::AddDepositProfile(T, l.Agency); });
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, l.Agency);
        // The banks have to be in the database before BuildBankList runs further down.
        Seed(e, l.Agency);
        l.Login->Session->Database->KDVUserPermissions().PaymentPermissions = 2;
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // Earlier than all dates used in these tests, which lie in May and June 2026.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 31);
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        l.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(l.Connection());
        return l;
    }

    // A new deposit on bank 1 dated the 10th.
    static std::unique_ptr<TfmPaymentDlg> NewDeposit(TLogin &L)
    {
        auto d = std::make_unique<TfmPaymentDlg>(nullptr, true, L.Connection());
        // Answers yes to any question, so that no prompt waits for a user during the run.
        d->AskYesNo = [](const QString &) { return true; };
        d->StartNewPayment(3, 1, -1, -1, QDate(2026, 6, 10), false, -1, 0, false, false, 0, 0, 0, -1, nullptr);
        return d;
    }

    // Payment numbers listed, in list order, and those included.
    static QList<qint64> Listed(TPaymentDepositPage &P, bool OnlyIncluded = false)
    {
        QList<qint64> out;
        TClientDataSet &ds = *P.ReceiptDataset();
        // Reads through the list's own current record, so the order is that of the view. Rows
        // count from 0 but record numbers from 1, hence row + 1. As a side effect the current
        // record is left on the last row.
        for (int row = 0; row < P.ReceiptListView->ItemCount(); ++row) {
            P.ReceiptListView->SetCurrentRecNo(row + 1);
            if (!OnlyIncluded || ds.FieldByName(QStringLiteral("Included"))->AsString() == QLatin1String("Y"))
                out << ds.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt() % 1000;
        }
        return out;
    }
    // Finds the view row of a seeded payment, or -1 when it is not listed. The current record
    // stays on the match, and rows can move after a query or an edit, so callers look the row up
    // again each time instead of keeping it.
    static int RowOf(TPaymentDepositPage &P, int No)
    {
        TClientDataSet &ds = *P.ReceiptDataset();
        for (int row = 0; row < P.ReceiptListView->ItemCount(); ++row) {
            P.ReceiptListView->SetCurrentRecNo(row + 1);
            if (ds.FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt() % 1000 == No)
                return row;
        }
        return -1;
    }

    // Shared data for tests that differ only by engine. It stands outside the private slots
    // because QtTest would otherwise run it as a test of its own.
    void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        // Redirects the standard writable locations to test folders, so the run does not touch the
        // user's own settings. It comes first so that whatever is set up later already sees the
        // redirected paths.
        QStandardPaths::setTestModeEnabled(true);
        // The handler captures this object, so cleanupTestCase replaces it with an empty one
        // before the object goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("paydeposit"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // These values are shared by the whole process and were filled by LogIn, so they are
        // emptied before the databases are dropped.
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    // QtTest calls this before each data row, not just once per test function, so messages of one
    // engine do not leak into the next.
    void init() { m_shown.clear(); }

    // Both dates empty: the week up to the deposit; cash and check receipts
    // on the bank only, none in another deposit, all included.
    void queryLists_data() { Engines(); }
    void queryLists()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDeposit(l);
        TPaymentDepositPage &p = *d->DepositPage;
        // isVisibleTo asks whether the widget would show if the dialog did, so it works although
        // the dialog itself is never shown.
        QVERIFY(p.isVisibleTo(d.get()));
        QVERIFY(!d->ItemPanel->isVisibleTo(d.get()));
        // With both dates empty the query fills them in from the deposit date: the 10th less seven
        // days gives the 3rd. Receipt 4, dated the 2nd, misses the range by one day.
        p.ReceiptFromDate->SetValue(QDate());
        p.ReceiptToDate->SetValue(QDate());
        p.BtnDepositsQueryClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(p.ReceiptFromDate->Value(), QDate(2026, 6, 3));
        QCOMPARE(p.ReceiptToDate->Value(), QDate(2026, 6, 10));
        QCOMPARE(Listed(p), (QList<qint64>{1, 2, 3}));
        QCOMPARE(Listed(p, true), (QList<qint64>{1, 2, 3}));
        // 100.00 + 50.00 + 50.00 = 200.00. The two totals agree because a fresh query includes
        // each receipt it lists.
        QCOMPARE(d->TotalReceipts, qint64(20000));
        QCOMPARE(d->IncludedReceipts, qint64(20000));
        QCOMPARE(d->EditAmount->Value(), qint64(20000));
        QCOMPARE(p.DisplayReceiptTotal->text(), QStringLiteral("200.00"));
        QCOMPARE(p.DisplayIncReceipts->text(), QStringLiteral("200.00"));
        QVERIFY(p.BtnDepositsToggleReceipt->isEnabled());
        QVERIFY(p.BtnDepositsPrint->isEnabled());
        // Amount, pay method and payor type as words, oldest first.
        QCOMPARE(p.ReceiptListView->ColumnCaption(3), QStringLiteral("Pay Method"));
        // The item's caption is column 0, so SubItems index n belongs to column n + 1: the pay
        // method in column 3 is SubItems 2.
        const TCDSListItem first = p.ReceiptListView->RowItem(0);
        QCOMPARE(first.Caption, QString::number(l.Payment(1)));
        QCOMPARE(first.SubItems.value(0), QStringLiteral("100.00"));
        QCOMPARE(first.SubItems.value(2), QStringLiteral("Cash"));
        // The payer was seeded with profile type 'I'; the list shows it as a word.
        QCOMPARE(first.SubItems.value(5), QStringLiteral("Leisure"));
        QCOMPARE(p.ReceiptListView->RowItem(1).SubItems.value(2), QStringLiteral("Check"));
    }

    void queryRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The deposit is dated the 10th, so the 11th is the first day that must be refused.
            QTest::newRow(qPrintable(n + "to after deposit"))
                << e << QDate(2026, 6, 1) << QDate(2026, 6, 11) << "Receipt Date Range Cannot Be After Deposit Date";
            // The end date is left empty here, so the start date alone has to trigger the refusal.
            QTest::newRow(qPrintable(n + "from after deposit"))
                << e << QDate(2026, 6, 11) << QDate() << "Receipt Date Range Cannot Be After Deposit Date";
            // A valid range that ends before the first seeded payment, so the query runs but finds
            // nothing.
            QTest::newRow(qPrintable(n + "nothing in range"))
                << e << QDate(2026, 5, 1) << QDate(2026, 5, 31) << "No Available Receipts In Specified Date Range";
        }
    }
    void queryRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        TLogin l = LogIn(engine);
        auto d = NewDeposit(l);
        d->DepositPage->ReceiptFromDate->SetValue(from);
        d->DepositPage->ReceiptToDate->SetValue(to);
        d->DepositPage->BtnDepositsQueryClick();
        QFETCH(QString, message);
        QCOMPARE(m_shown.join('|'), message);
        QCOMPARE(d->IncludedReceipts, qint64(0));
    }

    // Toggle, include all and invert, with the amount following a non-zero
    // included total only.
    void includeAndLeaveOut_data() { Engines(); }
    void includeAndLeaveOut()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDeposit(l);
        TPaymentDepositPage &p = *d->DepositPage;
        p.BtnDepositsResetClick();
        p.BtnDepositsQueryClick();
        // Toggling acts on the selected row. Listed and RowOf move only the current record, so the
        // selection has to be made explicitly with SelectRow.
        p.ReceiptListView->SelectRow(RowOf(p, 2));
        p.BtnDepositsToggleReceiptClick();
        QCOMPARE(Listed(p, true), (QList<qint64>{1, 3}));
        QCOMPARE(d->IncludedReceipts, qint64(15000));
        QCOMPARE(d->TotalReceipts, qint64(20000));
        // 200.00 less the 50.00 of receipt 2. The total of the listed receipts stays at 200.00,
        // since leaving a receipt out does not remove it from the list.
        QCOMPARE(d->EditAmount->Value(), qint64(15000));
        QCOMPARE(p.DisplayIncReceipts->text(), QStringLiteral("150.00"));
        // The selection moved on to the next receipt.
        QCOMPARE(p.ReceiptListView->SelectedRows(), (QVector<int>{RowOf(p, 2) + 1}));

        // Inverting {1, 3} gives {2}, worth 50.00; inverting again must restore the first set
        // exactly.
        p.BtnDepositsInvertClick();
        QCOMPARE(Listed(p, true), (QList<qint64>{2}));
        QCOMPARE(d->EditAmount->Value(), qint64(5000));
        p.BtnDepositsInvertClick();
        QCOMPARE(Listed(p, true), (QList<qint64>{1, 3}));
        p.BtnDepositsIncludeAllClick();
        QCOMPARE(Listed(p, true), (QList<qint64>{1, 2, 3}));
        QCOMPARE(d->IncludedReceipts, qint64(20000));

        // Everything left out: the last amount stays.
        p.BtnDepositsInvertClick();
        QCOMPARE(d->IncludedReceipts, qint64(0));
        QCOMPARE(d->EditAmount->Value(), qint64(20000));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
    }

    // A corrected receipt: 40.00 to 45.00 in the list, left out or included;
    // moved to another bank it leaves the list.
    void editReceipt_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("included");
        QTest::addColumn<bool>("otherBank");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("includedTotal");
        QTest::addColumn<int>("rows");
        // Starting from 100.00 + 40.00 + 50.00, the edit to 45.00 gives 195.00. Left out, receipt
        // 2 adds nothing and 150.00 stays included; moved to bank 2, it drops out of both totals
        // and leaves two rows. The qint64 casts are needed because QtTest checks each value
        // against its column's type.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "included")) << e << true << false << qint64(19500) << qint64(19500) << 3;
            QTest::newRow(qPrintable(n + "left out")) << e << false << false << qint64(19500) << qint64(15000) << 3;
            QTest::newRow(qPrintable(n + "moved to bank 2")) << e << true << true << qint64(15000) << qint64(15000)
                                                             << 2;
        }
    }
    void editReceipt()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, included);
        QFETCH(bool, otherBank);
        TLogin l = LogIn(engine);
        // Lowers receipt 2 from 50.00 to 40.00 before the list is loaded, so its amount differs
        // from receipt 3's and a mix-up of the two would show in the totals.
        m_dbs.Exec(engine, QStringLiteral("update Payment set Amount=4000, EquivAmount=4000 where PaymentNo=:P"),
                   {{"P", l.Payment(2)}});
        auto d = NewDeposit(l);
        TPaymentDepositPage &p = *d->DepositPage;
        p.BtnDepositsQueryClick();
        QCOMPARE(d->TotalReceipts, qint64(19000));
        p.ReceiptListView->SelectRow(RowOf(p, 2));
        // Toggling moves the selection to the next receipt, so receipt 2 is selected again;
        // otherwise the edit below would open receipt 3.
        if (!included) {
            p.BtnDepositsToggleReceiptClick();
            p.ReceiptListView->SelectRow(RowOf(p, 2));
        }
        QList<qint64> opened;
        // Stands in for the receipt editor by writing straight to the database. It returns
        // nothing, so the page can learn of the change only by reading the receipt again.
        p.EditReceipt = [&](qint64 No) {
            opened << No;
            m_dbs.Exec(engine, otherBank ? QStringLiteral("update Payment set Bank_LinkNo=2 where PaymentNo=:P")
                                         : QStringLiteral("update Payment set Amount=4500, EquivAmount=4500 "
                                                          "where PaymentNo=:P"),
                       {{"P", No}});
        };
        QVERIFY(p.BtnDepositsEdit->isEnabled());
        p.BtnDepositsEditClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // Opened exactly once, and with the full payment number, not the row number.
        QCOMPARE(opened, (QList<qint64>{l.Payment(2)}));
        // QTEST compares with the named column of the current data row.
        QTEST(d->TotalReceipts, "total");
        QTEST(d->IncludedReceipts, "includedTotal");
        QTEST(p.ReceiptListView->ItemCount(), "rows");
        // The corrected receipt must keep its Included mark: rereading it may not turn a left-out
        // receipt back into an included one.
        if (!otherBank) {
            p.ReceiptListView->SetCurrentRecNo(RowOf(p, 2) + 1);
            QCOMPARE(p.ReceiptDataset()->FieldByName(QStringLiteral("Amount"))->AsLargeInt(), qint64(4500));
            QCOMPARE(p.ReceiptDataset()->FieldByName(QStringLiteral("Included"))->AsString(),
                     included ? QStringLiteral("Y") : QStringLiteral("N"));
        }
    }

    // The slip of the included receipts: one cash 100.00, two checks 50.00;
    // a check left out counts in neither.
    void depositSlip_data() { Engines(); }
    void depositSlip()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        // Moves receipt 8 to the 9th and, with the delete below, frees it from deposit 9. It then
        // sorts between receipt 2 on the 5th and receipt 3 on the 10th.
        m_dbs.Exec(engine, QStringLiteral("update Payment set PaymentDate=:D where PaymentNo=:P"),
                   {{"D", QDateTime(QDate(2026, 6, 9), QTime())}, {"P", l.Payment(8)}});
        m_dbs.Exec(engine, QStringLiteral("delete from DepositDtl where Agency_LinkNo=:P"), {{"P", l.Agency}});
        auto d = NewDeposit(l);
        TPaymentDepositPage &p = *d->DepositPage;
        p.BtnDepositsQueryClick();
        QCOMPARE(Listed(p), (QList<qint64>{1, 2, 8, 3}));
        p.ReceiptListView->SelectRow(RowOf(p, 8));
        p.BtnDepositsToggleReceiptClick();
        // The -1 starting values cannot come from a real slip, so the test fails if the preview is
        // never called.
        qint64 cash = -1, check = -1;
        QString title, subTitle;
        int listed = -1;
        // Copies the figures out during the call, so the checks below do not depend on how long
        // the report lives.
        p.PreviewSlip = [&](TrmDepositSlip &R) {
            cash = R.CashTotal;
            check = R.CheckTotal;
            title = R.ReportTitle;
            subTitle = R.ReportSubTitle;
            listed = R.ReportDataset ? R.ReportDataset->RecordCount() : -1;
        };
        p.BtnDepositsPrintClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(cash, qint64(10000));
        // Checks 2 and 3 at 50.00 each. Had the left-out receipt 8 counted, this would be 170.00
        // and the slip would hold four records.
        QCOMPARE(check, qint64(10000));
        QCOMPARE(title, QStringLiteral("Deposit Slip"));
        QCOMPARE(subTitle, QStringLiteral("First Bank, 021000021 12341"));
        QCOMPARE(listed, 3);
        // The list is whole again afterwards.
        QCOMPARE(p.ReceiptListView->ItemCount(), 4);
        // A filter left on the dataset would hide left-out receipts from the page after printing.
        QVERIFY(!p.ReceiptDataset()->Filtered());
    }

    // Saved: one deposit detail per included receipt, amount as listed; the
    // saved deposit shows them read-only; a mismatched amount is refused.
    void saveDeposit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("typedAmount");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // A typedAmount of 0 means the amount is left as the page filled it in.
            QTest::newRow(qPrintable(n + "amount of the receipts")) << e << qint64(0) << "";
            QTest::newRow(qPrintable(n + "amount typed over"))
                << e << qint64(30000) << "Deposit Amount Does Not Match Receipt Total";
        }
    }
    void saveDeposit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, typedAmount);
        QFETCH(QString, message);
        TLogin l = LogIn(engine);
        // Raises receipt 3 to 150.00, so the list totals 100.00 + 50.00 + 150.00 = 300.00, and
        // 250.00 once receipt 2 is left out.
        m_dbs.Exec(engine, QStringLiteral("update Payment set Amount=15000, EquivAmount=15000 where PaymentNo=:P"),
                   {{"P", l.Payment(3)}});
        auto d = NewDeposit(l);
        TPaymentDepositPage &p = *d->DepositPage;
        p.BtnDepositsQueryClick();
        p.ReceiptListView->SelectRow(RowOf(p, 2));
        p.BtnDepositsToggleReceiptClick();
        QCOMPARE(d->TotalReceipts, qint64(30000));
        QCOMPARE(d->IncludedReceipts, qint64(25000));
        QCOMPARE(d->EditAmount->Value(), qint64(25000));
        // The typed 300.00 equals the total of all listed receipts but not the included 250.00, so
        // the refusal shows that the amount is held against the included ones.
        if (typedAmount != 0) {
            d->EditAmount->SetValue(typedAmount);
            d->EditAmountValueChanged();
        }
        d->BtnOKClick();
        QCOMPARE(m_shown.join('|'), message);
        // Seed already wrote one deposit, number 9, so a refused save leaves the count at 1 and a
        // successful one makes it 2.
        const qint64 deposits = m_dbs.Value(engine, QStringLiteral("select count(*) from Payment where "
                                                                   "Agency_LinkNo=:A and PayType_LinkNo=3"),
                                            {{"A", l.Agency}}).toLongLong();
        if (!message.isEmpty()) {
            QCOMPARE(deposits, qint64(1));
            return;
        }
        QCOMPARE(deposits, qint64(2));
        // After a successful save the dialog holds the number of the new deposit.
        const qint64 no = d->PaymentNo;
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Amount from Payment where PaymentNo=:P"), {{"P", no}})
                     .toLongLong(), qint64(25000));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Receipt_LinkNo from DepositDtl where Deposit_LinkNo=:P "
                                                    "order by Receipt_LinkNo"), {{"P", no}}),
                 QStringLiteral("%1,%2").arg(l.Payment(1)).arg(l.Payment(3)));

        // The saved deposit lists its receipts and cannot change them.
        TfmPaymentDlg shown(nullptr, true, l.Connection());
        try {
            // A second dialog reads the deposit back from the database, so the checks do not rest
            // on state left in the first one.
            shown.LoadRecord(no, -1);
        } catch (const Exception &E) {
            QFAIL(qPrintable(E.Message()));
        }
        TPaymentDepositPage &sp = *shown.DepositPage;
        QVERIFY(sp.isVisibleTo(&shown));
        QCOMPARE(Listed(sp), (QList<qint64>{1, 3}));
        QCOMPARE(shown.IncludedReceipts, qint64(25000));
        QVERIFY(!sp.BtnDepositsToggleReceipt->isEnabled());
        QVERIFY(!sp.BtnDepositsQuery->isEnabled());
        QVERIFY(sp.BtnDepositsPrint->isEnabled());

        // Neither receipt is offered to another deposit.
        auto next = NewDeposit(l);
        // Receipts 1 and 3 now have detail rows, just as receipt 8 has from Seed, so only the
        // left-out receipt 2 remains available.
        next->DepositPage->BtnDepositsQueryClick();
        QCOMPARE(Listed(*next->DepositPage), (QList<qint64>{2}));
    }

    // Agencies sharing the database each deposit to a payee of their own: the
    // saved deposit names the agency's own profile, never another's, and the
    // server refuses a deposit booked to another agency's payee.
    void depositPerAgency_data() { Engines(); }
    void depositPerAgency()
    {
        QFETCH(TSqlEngine, engine);
        QList<int> agencies;
        QList<qint64> payees;
        // Each pass logs in as a new agency, and its dialog and session are gone before the next
        // pass begins.
        for (int n = 0; n < 2; ++n) {
            TLogin l = LogIn(engine);
            auto d = NewDeposit(l);
            d->DepositPage->BtnDepositsQueryClick();
            d->BtnOKClick();
            QCOMPARE(m_shown.join('|'), QString());
            QList<QVariantList> saved;
            m_dbs.Run(engine, [&](TSqlTransaction &T) {
                saved = T.SelectRows(QStringLiteral("select P.Profile_LinkNo, Pr.Agency_LinkNo, Pr.ProfileType_LinkCode "
                                                    "from Payment P join Profile Pr on Pr.ProfileNo=P.Profile_LinkNo "
                                                    "where P.PaymentNo=:P"),
                                     {{"P", d->PaymentNo}});
            });
            QCOMPARE(saved.size(), 1);
            QCOMPARE(saved[0].value(1).toLongLong(), qint64(l.Agency));
            // The seeded payer has type 'I', so 'O' shows that the payee is not simply the
            // receipts' payer.
            QCOMPARE(saved[0].value(2).toString(), QStringLiteral("O"));
            agencies << l.Agency;
            payees << saved[0].value(0).toLongLong();
        }
        QVERIFY(payees[0] != payees[1]);

        // The second agency's session sends a deposit naming the first agency's payee.
        TLogin l = LogIn(engine);
        // Goes through the data module and not the dialog, which would pick the payee itself. This
        // LogIn took yet another agency number, so payees[0] is foreign to the session.
        auto m = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(l.Connection());
        m->NewPayment();
        TClientDataSet &pay = *m->GetMainQueryDataset();
        pay.FieldByName(QStringLiteral("PayType_LinkNo"))->SetAsInteger(3);
        pay.FieldByName(QStringLiteral("PayMethod_LinkNo"))->SetAsInteger(0);
        pay.FieldByName(QStringLiteral("Bank_LinkNo"))->SetAsInteger(1);
        pay.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(100);
        pay.FieldByName(QStringLiteral("EquivAmount"))->SetAsLargeInt(100);
        pay.FieldByName(QStringLiteral("ConvRate"))->SetAsInteger(10000);
        pay.FieldByName(QStringLiteral("PaymentDate"))->SetAsDateTime(QDateTime(QDate(2026, 6, 10), QTime()));
        // The type is the one a deposit's payee has, so that the payee's agency is what gets the
        // record refused.
        pay.FieldByName(QStringLiteral("ProfileType_LinkCode"))->SetAsString(QStringLiteral("O"));
        pay.FieldByName(QStringLiteral("Profile_LinkNo"))->SetAsLargeInt(payees[0]);
        pay.Post();
        // Post only stores the record in the client dataset; ApplyUpdates sends it to the server,
        // which is where the refusal arises.
        QCOMPARE(RaisedText([&] { m->ApplyUpdates(QStringLiteral("Payment")); }),
                 QStringLiteral("Error Saving Payment: The payee is not a profile of this agency."));
        // Only the seeded deposit 9 is there, so nothing of the refused record was stored.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:A and "
                                                    "PayType_LinkNo=3"), {{"A", l.Agency}}).toLongLong(),
                 qint64(1));
    }

    // A change of bank closes the list and clears what was included.
    void bankChangeClosesList_data() { Engines(); }
    void bankChangeClosesList()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto d = NewDeposit(l);
        d->DepositPage->BtnDepositsQueryClick();
        QVERIFY(d->DepositPage->ReceiptsLoaded());
        d->BankNo->SetBankNo(2);
        // The change handler is called directly, so the test does not rely on SetBankNo raising
        // it.
        d->BankNoChange(d->BankNo);
        QVERIFY(!d->DepositPage->ReceiptsLoaded());
        QCOMPARE(d->IncludedReceipts, qint64(0));
        d->DepositPage->BtnDepositsQueryClick();
        // The new query uses bank 2, where receipt 7 of the 5th is the only one seeded.
        QCOMPARE(Listed(*d->DepositPage), (QList<qint64>{7}));
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// the class for the program to link.
QTEST_MAIN(tst_PaymentDeposit)
#include "tst_PaymentDeposit.moc"
