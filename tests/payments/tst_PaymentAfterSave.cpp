/*
 * Presses OK on real payment dialogs and checks what follows in the entry window, the other
 * windows and the database. A test calls LogIn, which takes a fresh agency number, seeds it and
 * sets the process-wide defaults, then builds a dialog, arms WatchEntryWindow where an entry may
 * appear, and calls BtnOKClick. The watch records the shown entry in a TShownEntry, and its flag
 * decides whether the entry is saved or cancelled. Messages are collected in m_shown, which init
 * empties before each data row. Those defaults are shared, so tests that change one put it back
 * before their first check.
 */
#include "PaymentEntryWatch.h"
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "ledger/ui/TfmJEDlg.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/client/TJEPayAmt.h"
#include "payments/reports/TfmCheckWriterDlg.h"
#include "payments/ui/TPaymentAfterSave.h"
#include "payments/ui/TUnappliedDlg.h"
#include "payments/ui/TfmAgentAdjDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// What follows a saved payment on its dialog, offscreen over two-tier
// sessions on each engine: the journal entry proposed by the agency's prompt
// letter with its lines and the values the entry is checked against, the
// payment's own entry shown or refused, the entry saved with its link to the
// payment, a blank agent adjustment, the check printed, the inactive bank
// refused, and a second OK after a failed apply.
class tst_PaymentAfterSave : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler set in initTestCase, so a refusal becomes text to compare instead of a
    // window that waits for a click.
    QStringList m_shown;
    // Raised before use, so the first login gets 701. As the seeded keys are built from it, data
    // rows on one engine do not meet each other's records.
    int m_agency = 700;

    // Per agency A: bank 1 (USD, G/L 1000, conversion 1010) and bank 2
    // (inactive) and a check layout; client A01 with invoice 1 (bookings of 100.00 and 50.00,
    // 30.00 paid before); vendor A02; other A03 on G/L 6000 with its second
    // account 2200 (VAT payable) at 10%; agent A05 on G/L 6100; payment A001
    // of 110.00 received from A03 with its entry A7.
    void Seed(TSqlEngine e, int A)
    {
        // Adds the agency to the parameters of each statement. The map is taken by value, so the
        // caller's stays as it was.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), A);
            m_dbs.Exec(e, Sql, P);
        };
        // Banks keep the numbers 1 and 2 in each agency and are told apart by Agency_LinkNo,
        // unlike profiles, bookings and payments, whose numbers contain the agency.
        for (int b : {1, 2})
            exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, IsActive) "
                                "values (:B, :A, :R, 'USD', 1, :I)"),
                 {{"B", b}, {"R", QStringLiteral("Bank %1").arg(b)}, {"I", b == 1 ? "Y" : "N"}});
        // The new check number is later expected to lie above this 1000.
        exec(QStringLiteral("insert into Bank_CheckNo (BankNo, Agency_LinkNo, CheckNo) values (1, :A, 1000)"));
        exec(QStringLiteral("insert into CheckWriterSetup (CWNo, Agency_LinkNo, CWName, CheckLength, CheckWidth) "
                            "values (:A, :A, 'Stock', 3.0, 8.5)"));
        // A zero in the last three columns is stored as null, meaning no account or no rate. Rates
        // count hundredths of a percent, so 1000 is 10%.
        const struct {
            int No;
            const char *Type;
            const char *Name;
            int GL, GL2, Rate;
        } profiles[] = {{1, "I", "Smith", 0, 0, 0},
                        {2, "V", "Airline", 0, 0, 0},
                        {3, "O", "Landlord", 6000, 2200, 1000},
                        {5, "A", "Outside Agent", 6100, 0, 0}};
        for (const auto &p : profiles)
            exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                                "IsActive, GL_LinkNo, GL2_LinkNo, GL2Rate) values (:P, :A, :T, :N, :U, 'Y', :G1, :G2, "
                                ":R)"),
                 {{"P", A * 100 + p.No},
                  {"T", QString::fromLatin1(p.Type)},
                  {"N", QString::fromLatin1(p.Name)},
                  {"U", QString::fromLatin1(p.Name).toUpper()},
                  {"G1", p.GL ? QVariant(p.GL) : QVariant()},
                  {"G2", p.GL2 ? QVariant(p.GL2) : QVariant()},
                  {"R", p.Rate ? QVariant(p.Rate) : QVariant()}});
        // Account 6500 is absent, and unknownAccount relies on that.
        const struct {
            int No;
            const char *Name;
        } accounts[] = {{1000, "Bank"},          {1010, "Conversion"}, {1200, "Client Balances"},
                        {2000, "Vendor Balances"}, {2200, "VAT Payable"}, {6000, "Rent"},
                        {6100, "Agent Commission"}};
        for (const auto &g : accounts)
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                                "values (:G, :A, :N, 'D', 'Y', 0)"),
                 {{"G", g.No}, {"N", QString::fromLatin1(g.Name)}});
        // Ties the accounts to their roles: type 5 gives the account of bank 1, type 6 its
        // conversion account, and type 7 the agency-wide accounts for clients, vendors and VAT.
        const struct {
            int Type, Number, GL;
            const char *Name;
        } setup[] = {{5, 1, 1000, "Bank 1"},
                     {6, 1, 1010, "Bank 1"},
                     {7, 1, 1200, "Client Balances"},
                     {7, 2, 2000, "Vendor Balances"},
                     {7, 8, 2200, "VAT Payable"}};
        for (const auto &s : setup)
            exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, "
                                "SetupName) values (:T, :S, :A, :G, :N)"),
                 {{"T", s.Type}, {"S", s.Number}, {"G", s.GL}, {"N", QString::fromLatin1(s.Name)}});
        // Bookings of 10000 and 5000 less the 3000 paid leave 12000 open, the amount the client
        // receipts below use to come out even.
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                            "PayStatus_LinkCode, InvoiceType_LinkCode, IssueDate, PartPayAmt) values "
                            "(:I, :A, 1, :C, 'O', 'S', :D, 3000)"),
             {{"I", A * 10 + 1}, {"C", A * 100 + 1}, {"D", QDateTime(QDate(2026, 5, 1), QTime(0, 0))}});
        for (int b : {1, 2})
            exec(QStringLiteral("insert into BOOKING (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                                "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) "
                                "values (:B, :A, :I, :F, 'S', 'O', 'O')"),
                 {{"B", A * 10 + b}, {"I", A * 10 + 1}, {"F", b == 1 ? 10000 : 5000}});
        // Entry A7 has 11000 debit on the bank account and 11000 credit on 6000. It has no tax
        // line, which makes a copy of it distinguishable from a fresh proposal for profile 3.
        exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) "
                            "values (:J, :A, 1, :D, 'Rent received')"),
             {{"J", A * 10 + 7}, {"D", QDateTime(QDate(2026, 6, 1), QTime(0, 0))}});
        exec(QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, "
                            "IndexNo) values (:N, :A, :J, 1000, 11000, 1)"),
             {{"N", A * 10 + 1}, {"J", A * 10 + 7}});
        exec(QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, CreditAmount, "
                            "IndexNo) values (:N, :A, :J, 6000, 11000, 2)"),
             {{"N", A * 10 + 2}, {"J", A * 10 + 7}});
        // Refers to the profile and the entry inserted above. Its number is the agency times 1000
        // plus 1, so agency 701 has payment 701001.
        exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                            "Bank_LinkNo, Profile_LinkNo, Amount, EquivAmount, ConvRate, PaymentDate, Voided, "
                            "JERecord_LinkNo, AppExCr, CkCCNo) values (:N, :A, 1, 2, 1, :P, 11000, 11000, 10000, :D, "
                            "'N', :J, 0, '77')"),
             {{"N", A * 1000 + 1}, {"P", A * 100 + 3}, {"D", QDateTime(QDate(2026, 6, 1), QTime(0, 0))},
              {"J", A * 10 + 7}});
    }

    // Keeps a test's session and pickers together. Members are destroyed in reverse order, so the
    // pickers go before the login whose connection they were created on. A dialog must be declared
    // after its TLogin for the same reason.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        std::unique_ptr<TDMLocalSelectGLAcct> GLPicker;
        int Agency = 0;
        // A borrowed pointer: the session owns the connection, and it is valid as long as this
        // login.
        TDMAppServerClient *Connection() { return Login->Session->Connection.get(); }
        // Payment and Profile repeat the key formulas of Seed and must change with them: for
        // agency 701, Payment(1) is 701001 and Profile(3) is 70103.
        qint64 Payment(int No) const { return qint64(Agency) * 1000 + No; }
        qint64 Profile(int No) const { return qint64(Agency) * 100 + No; }
    };
    // Prompt is the agency's letter for proposing entries. The values set here are process-wide,
    // so a test that needs others has to set them after this call.
    TLogin LogIn(TSqlEngine e, const QString &Prompt)
    {
        TLogin l;
        l.Agency = ++m_agency;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, l.Agency);
        Seed(e, l.Agency);
        TKDVUserPermissions &p = l.Login->Session->Database->KDVUserPermissions();
        p.PaymentPermissions = 2;
        p.GLPermissions = 2;
        TGlobalDefaults &d = TGlobalDefaults::Instance();
        d.DefaultCurrencyCode = QStringLiteral("USD");
        d.AutoCkNum = true;
        // One letter is kept; an empty text gives a null character instead of reading past its
        // end.
        d.JEPrompt = Prompt.isEmpty() ? QChar() : Prompt.at(0);
        // Differs from the 1000 of profile 3, so a split made with the wrong rate would show in
        // the expected lines.
        d.GSTRate = 500;
        TSessionValues::Current().SetDefaultBanks(1, 1, 1);
        // Lies before the June dates of the payments and entries used here.
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 31);
        TSessionValues::Current().CountryVersionNo = 1;
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        // The lists are built after the banks are seeded and the branches allowed, so that they
        // can take in what this agency has.
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        TfmJEDlg::Session().GLPermissionLevel = 2;
        l.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(l.Connection());
        l.GLPicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(l.Connection());
        return l;
    }

    // Starts a new payment dated 15 June 2026. A ProfileNo of -1 means no payee. The preset
    // remains the caller's and should outlive the dialog.
    static std::unique_ptr<TfmPaymentDlg> NewDialog(TLogin &L, int PayType, int PayMethod, int ProfileType,
                                                    qint64 ProfileNo, TJEPayAmt *Preset = nullptr)
    {
        auto d = std::make_unique<TfmPaymentDlg>(nullptr, true, L.Connection());
        // Answers yes to each question; a test that cares about the questions puts in its own
        // function.
        d->AskYesNo = [](const QString &) { return true; };
        // No test using this helper expects money left unapplied. qFail records the failure but
        // does not leave the function, so Cancel is still returned to let the dialog go on.
        d->AskUnapplied = [](const QString &, const QString &, bool) -> int {
            QTest::qFail("unapplied prompt", __FILE__, __LINE__);
            return TUnappliedDlg::Cancel;
        };
        d->StartNewPayment(PayType, 1, PayMethod, ProfileType, QDate(2026, 6, 15), true, ProfileNo, 0, false, false, 0,
                           0, 0, -1, Preset);
        return d;
    }

    // Shared by the tests that differ by nothing but the engine.
    static void Engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    // A null or missing value comes back as 0, so a payment without an entry gives 0 for its entry
    // number.
    qint64 Number(TSqlEngine e, const QString &Sql, qint64 P)
    {
        return m_dbs.Value(e, Sql, {{"P", P}}).toLongLong();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        // The databases are made once for the whole run; the tests stay apart through their agency
        // numbers.
        m_dbs.Create(QStringLiteral("payaftersave"));
        // Two details of one booking cannot be stored here: a detail of an
        // earlier payment on the booking makes the next apply fail.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.Exec(e, QStringLiteral("create unique index IX_Test_PayDtlBooking on PayDtl (Booking_LinkNo)"));
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it must be gone before the object is.
        ControlErrors::SetHandler({});
        // Undoes what WatchEntryWindow put in place, and the singletons are cleared next, while
        // the databases still exist.
        RestoreEntryWindow();
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    // ---- the proposed entry

    void proposal_data()
    {
        // Lines are written as account:branch:debit:credit, with a dash for no branch and commas
        // between lines. Where they are empty no window may open, and the columns after them are
        // not compared.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("payType");
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("profileType");
        QTest::addColumn<int>("payee");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("equivalent");
        QTest::addColumn<int>("country");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<qint64>("promptAmount");
        QTest::addColumn<qint64>("bankGL");
        QTest::addColumn<int>("isPrompt");
        QTest::addColumn<QString>("memo");
        const int C = TfmPaymentDlg::ptClient, O = TfmPaymentDlg::ptOther, Ag = TfmPaymentDlg::ptAgent;
        const int Ck = TfmPaymentDlg::pmCheck, Ot = TfmPaymentDlg::pmOther;
        const QString ask = QStringLiteral("Create Journal Entry?");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Returns an address because a plain auto return type would drop the reference and try
            // to copy the row, which QTestData forbids.
            auto row = [&](const char *Name) { return &QTest::newRow(qPrintable(n + QLatin1String(Name))); };
            // A debit below zero shows in the entry window as a credit.
            *row("none: withdrawal") << e << "N" << 4 << Ck << C << 0 << qint64(5000) << qint64(0) << 1 << true << ""
                                     << "" << qint64(0) << qint64(0) << 0 << "";
            *row("prompted: client receipt by check") << e << "P" << 1 << Ck << C << 1 << qint64(12000) << qint64(0)
                                                      << 1 << true << "" << "" << qint64(0) << qint64(0) << 0 << "";
            *row("prompted: client receipt by other, no") << e << "P" << 1 << Ot << C << 1 << qint64(12000)
                                                          << qint64(0) << 1 << false << ask << "" << qint64(0)
                                                          << qint64(0) << 0 << "";
            *row("prompted: client receipt by other, yes")
                << e << "P" << 1 << Ot << C << 1 << qint64(12000) << qint64(0) << 1 << true << ask
                << "1200:-:0:12000" << qint64(-12000) << qint64(0) << 1 << "Rent:Smith";
            *row("recommended: withdrawal") << e << "R" << 4 << Ck << C << 0 << qint64(5000) << qint64(0) << 1 << true
                                            << "" << "1000:-:0:5000" << qint64(-5000) << qint64(1000) << 1
                                            << "Rent:Withdrawal";
            *row("recommended: agent receipt at another rate")
                << e << "R" << 1 << Ck << Ag << 5 << qint64(10000) << qint64(8000) << 1 << true << ""
                << "1000:-:10000:0,1010:-:0:2000,6100:-:0:8000" << qint64(10000) << qint64(1000) << 1
                << "Rent:Outside Agent";
            *row("mandatory: other profile, tax included") << e << "M" << 1 << Ck << O << 3 << qint64(11000)
                                                           << qint64(0) << 5 << true << ""
                                                           << "1000:-:11000:0,6000:-:0:10000,2200:-:0:1000"
                                                           << qint64(11000) << qint64(1000) << 2 << "Rent:Landlord";
            *row("mandatory: other profile, split by its rate") << e << "M" << 1 << Ck << O << 3 << qint64(11000)
                                                                << qint64(0) << 1 << true << ""
                                                                << "1000:-:11000:0,6000:-:0:9900,2200:-:0:1100"
                                                                << qint64(11000) << qint64(1000) << 2 << "Rent:Landlord";
        }
    }
    void proposal()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, prompt);
        QFETCH(int, payType);
        QFETCH(int, method);
        QFETCH(int, profileType);
        QFETCH(int, payee);
        QFETCH(qint64, amount);
        QFETCH(qint64, equivalent);
        QFETCH(int, country);
        QFETCH(bool, answer);
        QFETCH(QString, lines);
        TLogin l = LogIn(engine, prompt);
        // Has to follow LogIn, which sets the country to 1.
        TSessionValues::Current().CountryVersionNo = country;
        // Payee 0 in the table stands for none and becomes -1.
        auto d = NewDialog(l, payType, method, profileType, payee ? l.Profile(payee) : -1);
        QStringList asked;
        d->AskYesNo = [&](const QString &Q) {
            asked << Q;
            return answer;
        };
        // The value is set in code and the change handler called directly, so the dialog has taken
        // in the amount before OK.
        d->EditAmount->SetValue(amount);
        d->EditAmountValueChanged();
        // Set after the amount's handler, so that the handler cannot overwrite it. Zero leaves the
        // dialog's own figure alone.
        if (equivalent)
            d->EquivAmt->SetValue(equivalent);
        d->Remarks->setPlainText(QStringLiteral("Rent"));
        // Lists the client's open items and applies the payment to them. Without this the 12000
        // would stay unapplied and the prompt in NewDialog would fail the test.
        if (profileType == TfmPaymentDlg::ptClient && payee) {
            d->BtnQueryClick();
            d->BtnCloseAllClick(d.get());
        }
        TShownEntry shown;
        // Must be armed before OK, since the entry window opens and closes inside that call. False
        // cancels the entry.
        WatchEntryWindow(shown, false);
        d->BtnOKClick();
        // Put back before the first check, because a failed check returns at once and would leave
        // the changed country to later tests.
        TSessionValues::Current().CountryVersionNo = 1;
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QVERIFY(d->PaymentNo > 0);
        // QTEST compares with the column of that name in the current data row, so the expected
        // value needs no QFETCH.
        QTEST(asked.join('|'), "asked");
        // Also catches a second window, not just a missing one.
        QCOMPARE(shown.Count, lines.isEmpty() ? 0 : 1);
        if (lines.isEmpty())
            return;
        QCOMPARE(shown.Lines, lines);
        QTEST(shown.PromptAmount, "promptAmount");
        QTEST(shown.BankGLNo, "bankGL");
        QTEST(shown.IsPrompt, "isPrompt");
        QTEST(shown.Memo, "memo");
        QVERIFY(shown.IsNew);
        // The new entry already points at the payment, so the payment had its number before the
        // window opened.
        QCOMPARE(shown.PaymentLink, d->PaymentNo);
        QCOMPARE(shown.ActivityDate, QDate(2026, 6, 15));
        QCOMPARE(shown.PromptDate, QDate(2026, 6, 15));
        QVERIFY(!shown.ContinueShown);
        // Cancelled: the payment stays saved, without an entry.
        QCOMPARE(Number(engine, QStringLiteral("select count(*) from Payment where PaymentNo=:P and "
                                               "JERecord_LinkNo is null"), d->PaymentNo),
                 qint64(1));
    }

    // A reconciliation's preset amounts replace the proposed lines.
    void presetLines_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Amounts above zero become debits, those below zero credits, and zeros give no line.
            // The set at index 0 gives 5000 credit, 4500 and 500 debit; the one at index 2 gives
            // 100 credit and 100 debit. Both sides come to 5100.
            QTest::newRow(qPrintable(n + "one balance sheet"))
                << e << 0 << "1000:-:0:5000,6000:-:4500:0,2200:-:500:0,6000:-:0:100,2200:-:100:0";
            // Same amounts, but now the index in the array appears as the branch, 0 and 2.
            QTest::newRow(qPrintable(n + "a balance sheet per branch"))
                << e << 3 << "1000:0:0:5000,6000:0:4500:0,2200:0:500:0,6000:2:0:100,2200:2:100:0";
        }
    }
    void presetLines()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        TLogin l = LogIn(engine, QStringLiteral("R"));
        TGlobalDefaults::Instance().AllowBranch = allowBranch;
        // Declared before the dialog, so it is destroyed after it; the dialog gets a bare pointer.
        auto preset = std::make_unique<TJEPayAmt>();
        // -1 leaves the first account to the bank: the expected lines show 1000 there.
        preset->GLNo1 = -1;
        preset->GLNo2 = 6000;
        preset->GLNo3 = 2200;
        // The first three amounts belong to GLNo1, GLNo2 and GLNo3 in that order.
        preset->JEPayAmtArray[0] = {-5000, 4500, 500, 0, 0};
        preset->JEPayAmtArray[2] = {0, -100, 100, 0, 0};
        auto d = NewDialog(l, 4, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, -1, preset.get());
        d->EditAmount->SetValue(5000);
        d->EditAmountValueChanged();
        TShownEntry shown;
        // The entry is saved just in the case without branches; the other one is cancelled and
        // checked by its lines alone.
        WatchEntryWindow(shown, allowBranch == 0);
        d->BtnOKClick();
        // Reset before the checks, so a failure does not carry the branch setting into later
        // tests.
        TGlobalDefaults::Instance().AllowBranch = 0;
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QTEST(shown.Lines, "lines");
        // The bank's side of the entry, which the second set does not touch.
        QCOMPARE(shown.PromptAmount, qint64(-5000));
        if (allowBranch != 0)
            return;
        // Saved: the entry is the payment's.
        QCOMPARE(Number(engine, QStringLiteral("select JERecord_LinkNo from Payment where PaymentNo=:P"), d->PaymentNo),
                 shown.JENo);
    }

    // Accounts the caller gives win over the payee's own.
    void callerAccounts_data() { Engines(); }
    void callerAccounts()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("R"));
        // Built here and not by NewDialog, which has no parameters for accounts and a rate.
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.AskYesNo = [](const QString &) { return true; };
        // Agent 5 has account 6100, yet the lines must show the given 6000 and 2200. The amount
        // comes in with the call, so the edit is not filled. Although the country is 1, the tax is
        // taken as included: 11000 x 10 / 110 = 1000 and not 1100.
        d.StartNewPayment(1, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptAgent, QDate(2026, 6, 15), false,
                          l.Profile(5), 11000, true, true, 6000, 2200, 1000, -1, nullptr);
        TShownEntry shown;
        WatchEntryWindow(shown, false);
        d.BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(shown.Lines, QStringLiteral("1000:-:11000:0,6000:-:0:10000,2200:-:0:1000"));
        QCOMPARE(shown.PromptAmount, qint64(11000));
    }

    // The entry saved from the proposal belongs to the payment.
    void entrySavedWithPayment_data() { Engines(); }
    void entrySavedWithPayment()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("M"));
        TSessionValues::Current().CountryVersionNo = 5;
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptOther, l.Profile(3));
        d->EditAmount->SetValue(11000);
        d->EditAmountValueChanged();
        TShownEntry shown;
        // True saves the entry as shown, which the queries below depend on.
        WatchEntryWindow(shown, true);
        d->BtnOKClick();
        TSessionValues::Current().CountryVersionNo = 1;
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        const qint64 je = Number(engine, QStringLiteral("select JERecord_LinkNo from Payment where PaymentNo=:P"),
                                 d->PaymentNo);
        // Zero would mean that the payment was saved without its link; the next check then ties
        // the link to the entry seen in the window.
        QVERIFY(je > 0);
        QCOMPARE(je, shown.JENo);
        // Sorted by account, so 2200 comes before 6000, unlike in the window. The side a line does
        // not use may be null, and a null would blank the whole text, hence coalesce.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select GL_LinkNo || ':' || coalesce(DebitAmount, 0) || ':' || "
                                            "coalesce(CreditAmount, 0) from JEDtl where JERecord_LinkNo=:J order by "
                                            "GL_LinkNo"),
                             {{"J", je}}),
                 QStringLiteral("1000:11000:0,2200:0:1000,6000:0:10000"));
    }

    // A copied payment proposes a copy of its source's entry, nothing more.
    void copiedPaymentCopiesEntry_data() { Engines(); }
    void copiedPaymentCopiesEntry()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("A"));
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.AskYesNo = [](const QString &) { return true; };
        // The second argument names the source of a copy; existingEntry opens a payment for
        // editing by passing its number first.
        d.LoadRecord(-1, l.Payment(1));
        // Entry A7 of the seeded payment, remembered for the copy to be made after saving.
        QCOMPARE(d.CopyJENo, qint64(l.Agency) * 10 + 7);
        TShownEntry shown;
        WatchEntryWindow(shown, false);
        d.BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        // OK must have created a payment of its own instead of saving over the source.
        QVERIFY(d.PaymentNo != l.Payment(1));
        QCOMPARE(shown.Count, 1);
        QVERIFY(shown.IsNew);
        // The credit stays whole on 6000. A proposal worked out from profile 3 would have split
        // off a part for 2200.
        QCOMPARE(shown.Lines, QStringLiteral("1000:-:11000:0,6000:-:0:11000"));
        QCOMPARE(shown.PromptAmount, qint64(11000));
        QCOMPARE(shown.BankGLNo, qint64(1000));
        QCOMPARE(shown.PaymentLink, d.PaymentNo);
    }

    // An account missing from the chart stops the proposal, not the payment.
    void unknownAccount_data() { Engines(); }
    void unknownAccount()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("R"));
        // 6500 is not in the seeded chart. Clearing the second account leaves it as the payee's
        // one account, so the message can name no other.
        m_dbs.Exec(engine, QStringLiteral("update Profile set GL_LinkNo=6500, GL2_LinkNo=null where ProfileNo=:P"),
                   {{"P", l.Profile(3)}});
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptOther, l.Profile(3));
        d->EditAmount->SetValue(4000);
        d->EditAmountValueChanged();
        TShownEntry shown;
        WatchEntryWindow(shown, false);
        d->BtnOKClick();
        QCOMPARE(m_shown.join('|'), QStringLiteral("Invalid G/L Number: 6500"));
        QCOMPARE(shown.Count, 0);
        // The dialog still closes as accepted, and the query below finds the payment: saving it
        // does not depend on the proposal.
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(Number(engine, QStringLiteral("select Amount from Payment where PaymentNo=:P"), d->PaymentNo),
                 qint64(4000));
    }

    // ---- the payment's own entry

    void existingEntry_data()
    {
        // The message is compared in each row; an empty one means that nothing was shown to the
        // user.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("showJE");
        QTest::addColumn<int>("windows");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "shown")) << e << 2 << true << 1 << "";
            QTest::newRow(qPrintable(n + "not asked for")) << e << 2 << false << 0 << "";
            QTest::newRow(qPrintable(n + "no right to view"))
                << e << 3 << true << 0 << "You Do Not Have Permission To View Journal Entries.";
        }
    }
    void existingEntry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(bool, showJE);
        // With the letter N no entry is proposed, so a window that opens here shows the payment's
        // own entry.
        TLogin l = LogIn(engine, QStringLiteral("N"));
        TfmPaymentDlg d(nullptr, true, l.Connection());
        d.AskYesNo = [](const QString &) { return true; };
        d.LoadRecord(l.Payment(1), -1);
        d.Show_JE = showJE;
        d.Remarks->setPlainText(QStringLiteral("June rent"));
        // Set after LogIn, which puts the level at 2, and reset before the checks for the tests
        // that follow.
        TfmJEDlg::Session().GLPermissionLevel = level;
        TShownEntry shown;
        WatchEntryWindow(shown, false);
        d.BtnOKClick();
        TfmJEDlg::Session().GLPermissionLevel = 2;
        QTEST(m_shown.join('|'), "message");
        QTEST(shown.Count, "windows");
        // The payment is saved and the window closed whatever became of its entry.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Remarks from Payment where PaymentNo=:P"),
                             {{"P", l.Payment(1)}})
                     .toString(),
                 QStringLiteral("June rent"));
        if (shown.Count == 0)
            return;
        QCOMPARE(shown.JENo, qint64(l.Agency) * 10 + 7);
        QVERIFY(!shown.IsNew);
        QCOMPARE(shown.Lines, QStringLiteral("1000:-:11000:0,6000:-:0:11000"));
        QCOMPARE(shown.PromptAmount, qint64(11000));
        QCOMPARE(shown.BankGLNo, qint64(1000));
        // The payment's own date, 1 June, and not the 15 June that NewDialog gives new payments.
        QCOMPARE(shown.PromptDate, QDate(2026, 6, 1));
        QCOMPARE(shown.IsPrompt, 1);
    }

    // ---- agent adjustment and check after saving

    void agentAdjustmentAndCheck_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("adjustment");
        QTest::addColumn<bool>("check");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "neither")) << e << false << false;
            QTest::newRow(qPrintable(n + "adjustment")) << e << true << false;
            QTest::newRow(qPrintable(n + "check")) << e << false << true;
            QTest::newRow(qPrintable(n + "both")) << e << true << true;
        }
    }
    void agentAdjustmentAndCheck()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, adjustment);
        QFETCH(bool, check);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        // The windows opened after saving get no connection from this test, so the process-wide
        // one is pointed at this login. The guard puts the former one back even when a check
        // returns early, and it runs before the login is destroyed.
        TDMAppServerClient *before = TDMAppServerClient::ProcessConnection();
        TDMAppServerClient::SetProcessConnection(l.Connection());
        auto restore = qScopeGuard([&] { TDMAppServerClient::SetProcessConnection(before); });
        // Pay type 2 is money paid out, the kind a check is printed for; checkOnlyForChecksMade
        // covers the receipt.
        auto d = NewDialog(l, 2, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptOther, l.Profile(3));
        d->EditAmount->SetValue(2500);
        d->EditAmountValueChanged();
        // Suggested by the dialog from the seeded number 1000, so it must be higher. Zero, from an
        // empty or unreadable text, fails as well.
        const int checkNo = d->CheckNo->currentText().toInt();
        QVERIFY(checkNo > 1000);
        d->CheckBoxAgentAdj->setChecked(adjustment);
        d->CheckBoxPrintCheck->setChecked(check);
        d->BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QVERIFY(d->PaymentNo > 0);
        // These take over the windows that the dialog left open, so that they are gone when the
        // test row ends and the next row does not find them.
        std::unique_ptr<TfmAgentAdjDlg> adj;
        std::unique_ptr<TfmCheckWriterDlg> writer;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Windows that are merely hidden do not count as opened.
            if (auto *a = qobject_cast<TfmAgentAdjDlg *>(w); a && a->isVisible())
                adj.reset(a);
            if (auto *c = qobject_cast<TfmCheckWriterDlg *>(w); c && c->isVisible())
                writer.reset(c);
        }
        QCOMPARE(bool(adj), adjustment);
        QCOMPARE(bool(writer), check);
        if (adj) {
            // A modal window would have held up BtnOKClick until it was closed.
            QVERIFY(!adj->IsModal());
            QVERIFY2(adj->windowTitle().startsWith(QStringLiteral("Create New Agent Adjustment")),
                     qPrintable(adj->windowTitle()));
        }
        if (writer) {
            // The check is written for this single payment, so the list stays empty, and the bank
            // is fixed to the one of the payment.
            QCOMPARE(writer->PaymentNo, d->PaymentNo);
            QVERIFY(writer->PaymentList.isEmpty());
            QCOMPARE(writer->EditBankNo->BankNo(), qint64(1));
            QVERIFY(!writer->EditBankNo->isEnabled());
            // The unique_ptr deletes the window, so closing it must not delete it a second time.
            writer->setAttribute(Qt::WA_DeleteOnClose, false);
        }
    }

    // A receipt by check is not printed.
    void checkOnlyForChecksMade_data() { Engines(); }
    void checkOnlyForChecksMade()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptOther, l.Profile(3));
        d->EditAmount->SetValue(2500);
        d->EditAmountValueChanged();
        // Enabled and ticked by hand, so that the state of the box cannot be the reason why
        // nothing is printed.
        d->CheckBoxPrintCheck->setEnabled(true);
        d->CheckBoxPrintCheck->setChecked(true);
        d->BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<TfmCheckWriterDlg *>(w) || !w->isVisible());
    }

    // ---- refusals and a second attempt

    void inactiveBank_data()
    {
        // The refusal concerns new payments: one already saved on the inactive bank can still be
        // changed.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("existing");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "new payment")) << e << false;
            QTest::newRow(qPrintable(n + "saved payment")) << e << true;
        }
    }
    void inactiveBank()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, existing);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        // Moves the seeded payment to bank 2 in the database before the dialog loads it, as the
        // seed puts it on bank 1.
        if (existing)
            m_dbs.Exec(engine, QStringLiteral("update Payment set Bank_LinkNo=2 where PaymentNo=:P"),
                       {{"P", l.Payment(1)}});
        std::unique_ptr<TfmPaymentDlg> d;
        if (existing) {
            d = std::make_unique<TfmPaymentDlg>(nullptr, true, l.Connection());
            d->AskYesNo = [](const QString &) { return true; };
            d->LoadRecord(l.Payment(1), -1);
            // Keeps the payment's entry from being shown; no watch is armed here to close the
            // window.
            d->Show_JE = false;
        } else {
            d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptOther, l.Profile(3));
            // Inactive banks must be let into the list before number 2 is chosen. The check below
            // makes sure the choice took.
            d->BankNo->SetShowInactive(true);
            d->BankNo->SetBankNo(2);
            d->EditAmount->SetValue(2500);
            d->EditAmountValueChanged();
        }
        QCOMPARE(d->BankNo->BankNo(), qint64(2));
        // Serves as a mark: the query at the end counts the agency's payments that carry it. Here
        // :P is the agency, not a payment.
        d->Remarks->setPlainText(QStringLiteral("Inactive"));
        d->BtnOKClick();
        QCOMPARE(m_shown.join('|'),
                 existing ? QString() : QStringLiteral("Cannot Create A Payment For An Inactive Bank Account"));
        QCOMPARE(Number(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:P and "
                                               "Remarks='Inactive'"), l.Agency),
                 qint64(existing ? 1 : 0));
    }

    void secondOkAfterFailedApply_data() { Engines(); }
    void secondOkAfterFailedApply()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, QStringLiteral("N"));
        auto d = NewDialog(l, 1, TfmPaymentDlg::pmCheck, TfmPaymentDlg::ptClient, l.Profile(1));
        d->EditAmount->SetValue(12000);
        d->EditAmountValueChanged();
        d->BtnQueryClick();
        d->BtnCloseAllClick(d.get());
        // 12000 covers exactly what is open, so OK can go on to the save without asking about a
        // remainder.
        QCOMPARE(d->TotalUnapplied(), qint64(0));
        // Meanwhile the first booking got a detail of payment A001: the apply fails.
        m_dbs.Exec(engine,
                   QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                  "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:D, :A, :P, :I, :B, 'C', 1)"),
                   {{"D", l.Agency * 10 + 9},
                    {"A", l.Agency},
                    {"P", l.Payment(1)},
                    {"I", l.Agency * 10 + 1},
                    {"B", l.Agency * 10 + 1}});
        // The new detail for the first booking meets the unique index from initTestCase, so the
        // apply fails after the dialog's own checks have passed.
        d->BtnOKClick();
        QCOMPARE(m_shown.size(), 1);
        QVERIFY2(m_shown.first().startsWith(QStringLiteral("Error Saving")), qPrintable(m_shown.first()));
        QVERIFY(d->result() != QDialog::Accepted);
        // The failed attempt must take its details out of the data set again, or the second OK
        // would add the same ones twice.
        QCOMPARE(d->DMPayment->PayDtlCDS().RecordCount(), 0);
        // The seeded payment alone: the failed save left no payment without details.
        QCOMPARE(Number(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:P"), l.Agency),
                 qint64(1));

        // Removes the obstacle and nothing else. The same dialog is used again, so the retry has
        // to work from what the first attempt left in it.
        m_dbs.Exec(engine, QStringLiteral("delete from PayDtl where PayDtlNo=:D"), {{"D", l.Agency * 10 + 9}});
        m_shown.clear();
        d->BtnOKClick();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('|')));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        const qint64 no = d->PaymentNo;
        // The seeded payment and one new one, so the first attempt did not get stored late as a
        // second copy.
        QCOMPARE(Number(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:P"), l.Agency),
                 qint64(2));
        QCOMPARE(Number(engine, QStringLiteral("select count(*) from PayDtl where Payment_LinkNo=:P"), no), qint64(3));
        // The bookings appear at their full 5000 and 10000, and the 3000 paid before is a negative
        // detail without a booking: 15000 - 3000 = 12000. The order is by amount, so the second
        // booking comes first and fills %1.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select coalesce(cast(Booking_LinkNo as varchar(20)), '-') || ':' || Amount "
                                            "from PayDtl where Payment_LinkNo=:P order by Amount"),
                             {{"P", no}}),
                 QStringLiteral("-:-3000,%1:5000,%2:10000").arg(l.Agency * 10 + 2).arg(l.Agency * 10 + 1));
    }
};

// The dialogs are widgets and need a QApplication, which the GUI-less main does not create.
QTEST_MAIN(tst_PaymentAfterSave)
#include "tst_PaymentAfterSave.moc"
