/*
 * Tests the bank transfer dialog at two levels: its rules on hand-filled entries without a form,
 * and the form itself through its widgets and BtnOKClick. Each test that opens the form first
 * calls LogIn, which seeds a new agency and fills the process-wide session values and defaults the
 * dialog opens with. Saved payments and entries are then read back by SQL limited to that agency,
 * so tests can share one database per engine. Error messages are collected in m_shown, which is
 * how a test tells a refusal from a clean save.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/ui/TBankTransferForm.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Lets the enum be a test data column and be read back with QFETCH; it has to stand at global
// scope, ahead of that use.
Q_DECLARE_METATYPE(TBankTransferField)

// The bank transfer dialog offscreen over two-tier sessions on each engine:
// the pair of EFT payments with their balanced entries saved in one batch,
// the refusals in their order, continuing with a second transfer, and a
// failed save keeping nothing.
class tst_BankTransferForm : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler set in initTestCase and emptied by init(), which Qt Test runs before
    // every data row, so a row sees only its own messages.
    QStringList m_shown;
    // LogIn increments this before use, so the first agency is 901 and no two logins share one.
    int m_agency = 900;

    // Banks 1 and 2 in USD (G/L 1010 and 1020, G/L branches 1 and 2),
    // bank 3 in CAD (G/L 1030); the transfer account 1500; "Other" profile
    // <agency>70 with account 1500 and <agency>71 without one.
    void Seed(TSqlEngine e, int Agency)
    {
        // Adds the agency as :A to each statement. The map is taken by value because it is changed
        // here; its keys are the parameter names without the colon.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), Agency);
            m_dbs.Exec(e, Sql, P);
        };
        for (int br : {1, 2})
            exec(QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (:B, :A, :N)"),
                 {{"B", br}, {"N", QStringLiteral("Branch %1").arg(br)}});
        for (int gl : {1010, 1020, 1030, 1500, 1600})
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                                "values (:G, :A, :N, 'D', 'Y', 0)"),
                 {{"G", gl}, {"N", QStringLiteral("Account %1").arg(gl)}});
        // The null variant leaves bank 3 without a G/L branch, while banks 1 and 2 each get the
        // branch of their own number.
        const struct {
            int No;
            const char *Currency;
            QVariant GLBranch;
        } banks[] = {{1, "USD", 1}, {2, "USD", 2}, {3, "CAD", QVariant()}};
        for (const auto &b : banks) {
            exec(QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Remarks, CurrCode, ConvRate, GLBranch_LinkNo, "
                                "IsActive) values (:B, :A, :R, :C, 1, :GB, 'Y')"),
                 {{"B", b.No}, {"R", QStringLiteral("Bank %1").arg(b.No)}, {"C", QString::fromLatin1(b.Currency)},
                  {"GB", b.GLBranch}});
            // Links each bank to its G/L account. The number is derived from the bank's: bank 1
            // gives 1000 + 1 * 10 = 1010 and bank 3 gives 1030, which must be among the accounts
            // inserted above.
            exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) "
                                "values (5, :B, :A, :G)"),
                 {{"B", b.No}, {"G", 1000 + b.No * 10}});
        }
        // The profile number is built from the agency to stay unique across logins: agency 901
        // gets 90170 here and 90171 below. Profile() and BareProfile() repeat this arithmetic and
        // must change with it.
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                            "IsActive, GL_LinkNo) values (:P, :A, 'O', 'Bank Transfers', 'BANK TRANSFERS', 'Y', 1500)"),
             {{"P", Agency * 100 + 70}});
        exec(QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, "
                            "IsActive) values (:P, :A, 'O', 'No Account', 'NO ACCOUNT', 'Y')"),
             {{"P", Agency * 100 + 71}});
    }

    // A login of a new agency with its lists built, the pickers made and
    // the dialog's defaults: disbursements from bank 1, receipts into 2.
    struct TLogin
    {
        // Declared first so that it is destroyed last: both pickers are created on this login's
        // connection and have to go before it.
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectGLAcct> GLPicker;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
    };
    TLogin LogIn(TSqlEngine e, int AllowBranch)
    {
        const int agency = ++m_agency;
        TLogin l;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, agency);
        // Seeded before the bank and branch lists and the G/L setup are loaded further down; rows
        // added after that point would need another refresh to be sure of showing up.
        Seed(e, agency);
        TKDVUserPermissions &p = l.Login->Session->Database->KDVUserPermissions();
        p.PaymentPermissions = 2;
        p.GLPermissions = 2;
        // The same branch mode goes into the session's database and into the global defaults, so
        // the two cannot disagree within a test. The value 3 is the one with multiple balance
        // sheets, and the only one here that shows the branch edits.
        l.Login->Session->Database->SetAllowBranch(AllowBranch);
        TGlobalDefaults::Instance().AllowBranch = AllowBranch;
        // These two names are the choices of the dialog's group box; transfer() expects exactly
        // two items there.
        TGlobalDefaults::Instance().GroupNameLists[6] = QStringList{QStringLiteral("Payroll"), QStringLiteral("Sweep")};
        // The dialog opens with bank 1 as FROM and bank 2 as TO because of these defaults; the
        // tests rely on that and mostly do not pick banks themselves.
        TSessionValues::Current().SetDefaultBanks(2, 1, 1);
        LoginSettings::BuildBankList();
        LoginSettings::BuildBranchList();
        l.Login->Global->RefreshGLSetup();
        l.GLPicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(l.Login->Session->Connection.get());
        l.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(l.Login->Session->Connection.get());
        return l;
    }
    // Gives the rows as one comma-separated string, and an empty string for no rows. A query
    // returning several rows needs an "order by" that fixes their order, or the comparison would
    // depend on the engine.
    QString Texts(TSqlEngine e, const QString &Sql, int Agency)
    {
        return m_dbs.Texts(e, Sql, {{"A", Agency}});
    }
    static qint64 Profile(int Agency) { return Agency * 100 + 70; }
    static qint64 BareProfile(int Agency) { return Agency * 100 + 71; }
    // Sets only what the dialog has no default for. Banks, accounts and date stay as the form
    // opened them, and setting the profile also brings in its account as the transfer account. The
    // amount is in hundredths, so 25000 means 250.00.
    static void Fill(TBankTransferForm &F, int Agency, qint64 Amount, const QString &Remark = QStringLiteral("weekly"))
    {
        F.EditAmount->SetValue(Amount);
        F.EditProfileName->SetProfileNo(Profile(Agency));
        F.MemoRemark->setPlainText(Remark);
    }

private slots:
    void initTestCase()
    {
        // Moves Qt's standard locations to test directories, so what a test stores there stays
        // apart from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // The handler captures this object, so it must be removed before the object goes;
        // cleanupTestCase does that first.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("banktransfer"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // LogIn filled both of these process-wide objects; they are emptied before the databases
        // are dropped.
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    // The form is looked up by this string, so a change to the registered name has to be made here
    // too.
    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TBankTransferForm"))); }

    // The rules in their order: each row breaks its rule and every later
    // one, so the expected message is the first of them.
    void checks_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TBankTransferField>("field");
        using F = TBankTransferField;
        const QString glMsg = QStringLiteral("From and To Bank G/L Accounts Must Be Specified");
        const QString brMsg = QStringLiteral("From and To G/L Brances Must Be Specified");
        QTest::newRow("currencies differ, before everything else")
            << "currency" << "The Currency Code In FROM Bank And TO Bank Are Not The Same." << F::FromBank;
        QTest::newRow("no amount") << "amount" << "Transfer Amount Cannot Be Zero" << F::Amount;
        QTest::newRow("no date") << "date" << "Transfer Date Must Be Specified" << F::Date;
        QTest::newRow("same account, at the TO account") << "same" << "From And To Accounts Must Be Different."
                                                         << F::ToGL;
        QTest::newRow("no FROM account") << "fromgl" << glMsg << F::FromGL;
        QTest::newRow("no TO account") << "togl" << glMsg << F::ToGL;
        QTest::newRow("no FROM branch while shown") << "frombr" << brMsg << F::FromGLBranch;
        QTest::newRow("no TO branch while shown") << "tobr" << brMsg << F::ToGLBranch;
        QTest::newRow("no profile") << "profile" << "Transfer Profile Must Be Specified" << F::Profile;
        QTest::newRow("no transfer account") << "transfergl" << "Transfer G/L Account Must Be Specified"
                                             << F::TransferGL;
        // The field in this row is never compared: with an empty message checks() returns before
        // it looks at one.
        QTest::newRow("complete") << "" << "" << F::FromBank;
    }
    void checks()
    {
        QFETCH(QString, broken);
        QFETCH(QString, message);
        QFETCH(TBankTransferField, field);
        // The position in this list is the priority of the rule. It has to match the order in
        // which Check tests them, and each name must match a row of checks_data.
        const QStringList order{"currency", "amount", "date", "same", "fromgl", "togl", "frombr", "tobr", "profile",
                                "transfergl"};
        // For "date" this is 2, so currency (0) and amount (1) hold while date and everything
        // after it break. An empty name gives 10, past the last index, so nothing breaks. A name
        // missing from the list gives -1, which the next line stops.
        const qsizetype from = broken.isEmpty() ? order.size() : order.indexOf(broken);
        QVERIFY(from >= 0);
        auto breaks = [&](const char *Rule) { return order.indexOf(QString::fromLatin1(Rule)) >= from; };
        TBankTransferEntries e;
        e.FromBankNo = 1;
        // Using bank 1 on both sides is what breaks the "same" rule. In later rows, such as
        // "fromgl" at position 4, the banks differ again and the check gets past this rule.
        e.ToBankNo = breaks("same") ? 1 : 2;
        e.FromCurrency = QStringLiteral("USD");
        e.ToCurrency = breaks("currency") ? QStringLiteral("CAD") : QStringLiteral("USD");
        e.Amount = breaks("amount") ? 0 : 25000;
        e.Date = breaks("date") ? QDate() : QDate(2026, 6, 1);
        e.FromGLNo = breaks("fromgl") ? 0 : 1010;
        e.ToGLNo = breaks("togl") ? 0 : 1020;
        // Must be set for the two branch rows to be refused at all; hiddenBranchesAreNotAskedFor
        // covers the other case.
        e.GLBranchesShown = true;
        // A missing branch is -1, while a missing account or profile is 0.
        e.FromGLBranchNo = breaks("frombr") ? -1 : 1;
        e.ToGLBranchNo = breaks("tobr") ? -1 : 2;
        // No login is made here and the entries are plain values, so 70 and 1500 need not exist in
        // a database.
        e.ProfileNo = breaks("profile") ? 0 : 70;
        e.TransferGLNo = breaks("transfergl") ? 0 : 1500;
        // An empty optional means the entries may be saved; otherwise it carries the message and
        // the field it concerns.
        const std::optional<TBankTransferRefusal> refused = BankTransferEntries::Check(e);
        if (message.isEmpty()) {
            QVERIFY(!refused);
            return;
        }
        QVERIFY(refused);
        QCOMPARE(refused->Message, message);
        QCOMPARE(refused->Field, field);
    }

    // Hidden branch lists ask for nothing.
    void hiddenBranchesAreNotAskedFor()
    {
        // GLBranchesShown and the branch numbers are left as constructed. So are the currencies,
        // which are therefore equal and pass the first rule.
        TBankTransferEntries e;
        e.FromBankNo = 1;
        e.ToBankNo = 2;
        e.Amount = 100;
        e.Date = QDate(2026, 6, 1);
        e.FromGLNo = 1010;
        e.ToGLNo = 1020;
        e.ProfileNo = 70;
        e.TransferGLNo = 1500;
        QVERIFY(!BankTransferEntries::Check(e));
    }

    // 250.00 from bank 1 to bank 2: a payment made of -25000 on bank 1 and
    // a payment received of 25000 on bank 2, both by EFT to the profile,
    // both in the chosen group, each with a balanced two-line entry through
    // the transfer account; by branch only with multiple balance sheets.
    void transfer_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("lineBranches");
        QTest::addColumn<QString>("postedByBranch");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The four branches are those of the entry lines, outgoing payment first. "1,1,2,2"
            // means both its lines on branch 1 and both lines of the incoming one on branch 2; "-"
            // means no branch. The last column holds one flag per entry.
            QTest::newRow(n + " single balance sheet") << e << 1 << "-,-,-,-" << "N,N";
            QTest::newRow(n + " multiple balance sheets") << e << 3 << "1,1,2,2" << "Y,Y";
        }
    }
    void transfer()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(QString, lineBranches);
        QFETCH(QString, postedByBranch);
        TLogin login = LogIn(engine, allowBranch);
        const int agency = login.Login->Agency;
        // Declared after the login, so the form is destroyed while the connection it uses still
        // exists.
        TBankTransferForm form(nullptr, true, login.Login->Session->Connection.get());
        form.show();
        // Trouble while opening is collected rather than thrown, so it has to be looked for here,
        // before the defaults are compared.
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(form.ComboBoxFromBankNo->BankNo(), qint64(1));
        QCOMPARE(form.ComboBoxToBankNo->BankNo(), qint64(2));
        QCOMPARE(form.EditFromGL->GLNo(), qint64(1010));
        QCOMPARE(form.EditToGL->GLNo(), qint64(1020));
        QCOMPARE(form.EditDate->Value(), QDate::currentDate());
        // isHidden() reports the widget's own hidden flag, so the answer does not depend on
        // whether its parent is on screen.
        QCOMPARE(form.EditFromGLBr->isHidden(), allowBranch != 3);
        QCOMPARE(form.LabelToGLBr->isHidden(), allowBranch != 3);
        // Each side is the bank number followed by its remarks, here "1" and "Bank 1".
        QCOMPARE(form.windowTitle(), QStringLiteral("Bank Transfer From 1 Bank 1 To 2 Bank 2"));
        if (allowBranch == 3) {
            QCOMPARE(form.EditFromGLBr->GLBranchNo(), qint64(1));
            QCOMPARE(form.EditToGLBr->GLBranchNo(), qint64(2));
        } else {
            // With the edits hidden the branch stays at -1, in line with the expected entry lines
            // that have none.
            QCOMPARE(form.EditFromGLBr->GLBranchNo(), qint64(-1));
        }
        QCOMPARE(form.ComboBoxGroup->count(), 2);

        // Set explicitly because the dialog remembers this box between openings. Ticked, a
        // successful OK would keep the form open, and the Accepted result below would not come.
        form.CheckBoxContinue->setChecked(false);
        Fill(form, agency, 25000);
        // The profile's account becomes the transfer account.
        QCOMPARE(form.EditProfileGL->GLNo(), qint64(1500));
        // Typed as text, since the group box is editable; the text must reach both payments.
        form.ComboBoxGroup->setEditText(QStringLiteral("Sweep"));
        QVERIFY2(form.BtnOKClick(), qPrintable(m_shown.join(u'\n')));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(form.result(), int(QDialog::Accepted));

        // Ordering by amount puts the payment made first, as -25000 sorts before 25000. Type 2 is
        // the payment made, type 1 the one received, and method 6 is EFT. In standard SQL a null
        // operand makes the whole concatenation null, so a match also shows that every column was
        // filled.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select PayType_LinkNo || '/' || Amount || '/' || Bank_LinkNo || '/' || "
                                      "PayMethod_LinkNo || '/' || Profile_LinkNo || '/' || PaymentGroup || '/' || "
                                      "EquivAmount from Payment where Agency_LinkNo=:A order by Amount"),
                       agency),
                 QStringLiteral("2/-25000/1/6/%1/Sweep/-25000,1/25000/2/6/%1/Sweep/25000").arg(Profile(agency)));
        // Each remark names the bank on the other side, then the typed text: the payment on bank 1
        // says "To #2" and the one on bank 2 says "From #1".
        QCOMPARE(Texts(engine, QStringLiteral("select Remarks from Payment where Agency_LinkNo=:A order by Amount"), agency),
                 QStringLiteral("Transfer To #2 Bank 2 weekly,Transfer From #1 Bank 1 weekly"));
        // Only payments with a branch are selected, so the empty result means neither has one,
        // even with multiple balance sheets. The branch is kept on the entry lines instead.
        QCOMPARE(Texts(engine, QStringLiteral("select Branch_LinkNo from Payment where Agency_LinkNo=:A and "
                                              "Branch_LinkNo is not null"),
                       agency),
                 QString());
        // Each payment's own entry: type 1, two lines, debits equal to credits.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select j.JEType_LinkNo || '/' || (select count(*) from JEDtl d where "
                                      "d.JERecord_LinkNo=j.JERecordNo) || '/' || (select sum(coalesce(d.DebitAmount, 0)) "
                                      "from JEDtl d where d.JERecord_LinkNo=j.JERecordNo) || '/' || (select "
                                      "sum(coalesce(d.CreditAmount, 0)) from JEDtl d where d.JERecord_LinkNo=j.JERecordNo) "
                                      "from Payment p join JE j on j.JERecordNo=p.JERecord_LinkNo where "
                                      "p.Agency_LinkNo=:A order by p.Amount"),
                       agency),
                 QStringLiteral("1/2/25000/25000,1/2/25000/25000"));
        // Out: debit transfer, credit bank 1; in: debit bank 2, credit transfer.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select d.GL_LinkNo || ':' || coalesce(d.DebitAmount, 0) || ':' || "
                                      "coalesce(d.CreditAmount, 0) from Payment p join JEDtl d on "
                                      "d.JERecord_LinkNo=p.JERecord_LinkNo where p.Agency_LinkNo=:A order by p.Amount, "
                                      "d.DebitAmount desc"),
                       agency),
                 QStringLiteral("1500:25000:0,1010:0:25000,1020:25000:0,1500:0:25000"));
        // The cast gives the number and the "-" for null a common text type within coalesce.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select coalesce(cast(d.Branch_LinkNo as varchar(10)), '-') from Payment p join "
                                      "JEDtl d on d.JERecord_LinkNo=p.JERecord_LinkNo where p.Agency_LinkNo=:A order by "
                                      "p.Amount, d.DebitAmount desc"),
                       agency),
                 lineBranches);
        // One flag for each of the two entries: "Y" for both only with multiple balance sheets.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select j.PostedByBranch from Payment p join JE j on j.JERecordNo=p.JERecord_LinkNo "
                                      "where p.Agency_LinkNo=:A order by p.Amount"),
                       agency),
                 postedByBranch);
    }

    // Accounts in different currencies are refused before anything else,
    // here before the missing amount and profile; nothing is saved.
    void differentCurrencies_data() { EngineRows(); }
    void differentCurrencies()
    {
        QFETCH(TSqlEngine, engine);
        TLogin login = LogIn(engine, 0);
        TBankTransferForm form(nullptr, true, login.Login->Session->Connection.get());
        form.show();
        // Choosing the bank also replaces its account: 1020 of bank 2 gives way to 1030.
        form.ComboBoxToBankNo->SetBankNo(3);
        QCOMPARE(form.EditToGL->GLNo(), qint64(1030));
        QCOMPARE(form.windowTitle(), QStringLiteral("Bank Transfer From 1 Bank 1 To 3 Bank 3"));
        QVERIFY(!form.BtnOKClick());
        QCOMPARE(m_shown, QStringList{QStringLiteral("The Currency Code In FROM Bank And TO Bank Are Not The Same.")});
        QVERIFY(form.result() != QDialog::Accepted);
        // A refusal must not leave a transaction open on the payment module, or the next save
        // would start inside it.
        QVERIFY(!form.DMPayment->InTransaction());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:A"),
                       login.Login->Agency),
                 QStringLiteral("0"));
    }

    // With the continue box a second transfer starts from the same
    // accounts, date, profile and accounts, amount 0, no remark or group;
    // it saves only its own pair.
    void continueEntering_data() { EngineRows(); }
    void continueEntering()
    {
        QFETCH(TSqlEngine, engine);
        TLogin login = LogIn(engine, 0);
        const int agency = login.Login->Agency;
        TBankTransferForm form(nullptr, true, login.Login->Session->Connection.get());
        form.show();
        // Keeps the form open after a good save, which is what the checks on its second state
        // need.
        form.CheckBoxContinue->setChecked(true);
        Fill(form, agency, 10000, QStringLiteral("first"));
        form.ComboBoxGroup->setEditText(QStringLiteral("Payroll"));
        QVERIFY2(form.BtnOKClick(), qPrintable(m_shown.join(u'\n')));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The form is still open, so the values below are those the next transfer starts from:
        // amount, remark and group are emptied, the rest is kept.
        QVERIFY(form.isVisible());
        QCOMPARE(form.EditAmount->Value(), qint64(0));
        QCOMPARE(form.MemoRemark->toPlainText(), QString());
        QCOMPARE(form.ComboBoxGroup->currentText(), QString());
        QCOMPARE(form.ComboBoxFromBankNo->BankNo(), qint64(1));
        QCOMPARE(form.ComboBoxToBankNo->BankNo(), qint64(2));
        QCOMPARE(form.EditProfileName->ProfileNo(), Profile(agency));
        QCOMPARE(form.EditProfileGL->GLNo(), qint64(1500));
        QCOMPARE(form.EditDate->Value(), QDate::currentDate());

        // A profile without an account keeps the transfer account shown.
        form.EditProfileName->SetProfileNo(BareProfile(agency));
        QCOMPARE(form.EditProfileGL->GLNo(), qint64(1500));
        // Only the profile and amount differ from what the first save left; the group stays empty
        // and is expected as null in the database.
        form.EditAmount->SetValue(500);
        QVERIFY2(form.BtnOKClick(), qPrintable(m_shown.join(u'\n')));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // Ordered by number, so the list shows the order of saving: the payment made comes before
        // the one received in each pair. Exactly four rows prove that the second OK did not store
        // the first pair again. The empty group comes out as "-".
        QCOMPARE(Texts(engine,
                       QStringLiteral("select Amount || '/' || Profile_LinkNo || '/' || coalesce(PaymentGroup, '-') from "
                                      "Payment where Agency_LinkNo=:A order by PaymentNo"),
                       agency),
                 QStringLiteral("-10000/%1/Payroll,10000/%1/Payroll,-500/%2/-,500/%2/-").arg(Profile(agency)).arg(BareProfile(agency)));
        // Two transfers of two payments each, every payment with an entry of its own, make 4.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select count(*) from JE j join Payment p on p.JERecord_LinkNo=j.JERecordNo "
                                      "where p.Agency_LinkNo=:A"),
                       agency),
                 QStringLiteral("4"));

        // The user's box is kept for the next time the dialog opens.
        TBankTransferForm next(nullptr, true, login.Login->Session->Connection.get());
        next.show();
        QVERIFY(next.CheckBoxContinue->isChecked());
        // Goes through a whole save with the box cleared, so the third dialog shows that the
        // cleared state is remembered as well as the ticked one. It comes after the counts above
        // because it adds another pair of payments.
        next.CheckBoxContinue->setChecked(false);
        next.EditAmount->SetValue(100);
        next.EditProfileName->SetProfileNo(Profile(agency));
        QVERIFY2(next.BtnOKClick(), qPrintable(m_shown.join(u'\n')));
        TBankTransferForm third(nullptr, true, login.Login->Session->Connection.get());
        third.show();
        QVERIFY(!third.CheckBoxContinue->isChecked());
    }

    // A save the server refuses (an entry dated before the year end) shows
    // the error, keeps the dialog open and stores nothing of the transfer.
    void failedSaveKeepsNothing_data() { EngineRows(); }
    void failedSaveKeepsNothing()
    {
        QFETCH(TSqlEngine, engine);
        TLogin login = LogIn(engine, 0);
        const int agency = login.Login->Agency;
        // An entry of type 3 acts as the year end. Dated a year ahead, it makes a transfer of
        // today fall before it. The number is built from the agency, so agency 907 would get
        // 900907 and the engines' rows cannot clash.
        m_dbs.Exec(engine,
                   QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate) values "
                                  "(:N, :A, 3, :D)"),
                   {{"N", 900000 + agency}, {"A", agency}, {"D", QDate::currentDate().addYears(1)}});
        TBankTransferForm form(nullptr, true, login.Login->Session->Connection.get());
        form.show();
        form.CheckBoxContinue->setChecked(false);
        Fill(form, agency, 25000);
        // The entries themselves are complete, so the form's own rules pass and the failure comes
        // from the save.
        QVERIFY(!form.BtnOKClick());
        QCOMPARE(m_shown.size(), 1);
        // The form puts its own prefix before the error text. The test looks only for "Year-End"
        // in the rest, so the remaining wording may change.
        QVERIFY2(m_shown.first().startsWith(QLatin1String("Error Saving Payment/JE: ")), qPrintable(m_shown.first()));
        QVERIFY2(m_shown.first().contains(QLatin1String("Year-End")), qPrintable(m_shown.first()));
        QVERIFY(form.result() != QDialog::Accepted);
        // The failed batch must have been ended; an open transaction would spoil the second try
        // below.
        QVERIFY(!form.DMPayment->InTransaction());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:A"), agency),
                 QStringLiteral("0"));
        // The one entry left is the year end inserted above, so neither of the transfer's entries
        // was kept.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from JE where Agency_LinkNo=:A"), agency),
                 QStringLiteral("1"));

        // Once the year end is gone the same entries save.
        m_dbs.Exec(engine, QStringLiteral("delete from JE where Agency_LinkNo=:A"), {{"A", agency}});
        // The earlier refusal is still in the list and would fail the check for no messages.
        m_shown.clear();
        // Nothing is filled in again: the form must have kept its entries, and the payment module
        // must be able to save them after the failure.
        QVERIFY2(form.BtnOKClick(), qPrintable(m_shown.join(u'\n')));
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Payment where Agency_LinkNo=:A"), agency),
                 QStringLiteral("2"));
    }

    // The profile button and the edit's "create new" put the profile the
    // picker or the new profile form gives into the edit.
    void profileDialogs_data() { EngineRows(); }
    void profileDialogs()
    {
        QFETCH(TSqlEngine, engine);
        TLogin login = LogIn(engine, 0);
        const int agency = login.Login->Agency;
        TBankTransferForm form(nullptr, true, login.Login->Session->Connection.get());
        form.show();
        QString askedName;
        // The hooks are static and shared by every form in the process, so the current ones are
        // copied in order to be put back at the end.
        auto oldSelect = TBankTransferForm::SelectProfile();
        auto oldCreate = TBankTransferForm::CreateProfile();
        // Takes the picker's place so that no dialog waits for a user. It notes the name it was
        // asked for and returns the profile with an account.
        TBankTransferForm::SelectProfile() = [&](QWidget *, const QString &Name) {
            askedName = Name;
            return Profile(agency);
        };
        TBankTransferForm::CreateProfile() = [&](QWidget *, const QString &Name) {
            askedName = Name;
            return BareProfile(agency);
        };
        // What is typed in the edit is handed to the picker as the name to look for.
        form.EditProfileName->setText(QStringLiteral("Bank"));
        form.NameButton->click();
        QCOMPARE(askedName, QStringLiteral("Bank"));
        QCOMPARE(form.EditProfileName->ProfileNo(), Profile(agency));
        // A picked profile brings its account along, just as one set by number does.
        QCOMPARE(form.EditProfileGL->GLNo(), qint64(1500));
        form.EditProfileName->setText(QStringLiteral("Zzz New"));
        // The signal is emitted directly, which tests the form's connection to it without going
        // through the edit's own way of offering a new profile.
        emit form.EditProfileName->OnCreateNew(form.EditProfileName);
        QCOMPARE(askedName, QStringLiteral("Zzz New"));
        QCOMPARE(form.EditProfileName->ProfileNo(), BareProfile(agency));
        // The replacements refer to locals of this function, so they are taken out before those
        // locals end.
        TBankTransferForm::SelectProfile() = oldSelect;
        TBankTransferForm::CreateProfile() = oldCreate;
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
    }
};

// Creates a QApplication, which the widgets here need; a main without GUI support would not do.
QTEST_MAIN(tst_BankTransferForm)
#include "tst_BankTransferForm.moc"
