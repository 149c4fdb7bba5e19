/*
 * Drives the journal-entry dialog through its widgets and methods, then compares the lines it
 * lists, the rows in the database and the messages and questions it raised. A typical test calls
 * LogIn, which seeds a fresh agency, opens a dialog with NewDialog, adds lines and presses Ok.
 * Errors collect in m_shown, questions in m_asked, and m_answer is the reply given. init() resets
 * these three before each data row, while the databases and the agency counter last for the whole
 * run. LogIn also resets shared session values such as CachedEOPDate, so a test must set its own
 * values after that call.
 */
#include "JEDlgLines.h"
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboGLBranch.h"
#include "controls/TShellActions.h"
#include "controls/TVKGLNoEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TSessionValues.h"
#include "ledger/client/JEImport.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "ledger/ui/TStatusDlg.h"
#include "ledger/ui/TfmJEDlg.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// The journal-entry dialog offscreen over two-tier sessions on each engine:
// the balance and branch-balance checks with their offsetting lines, the
// proposed next line, budget entries, the closed period, the import file,
// the generated year-end and budget entries and the rights of the login.
class tst_JEDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Holds the two settings files that initTestCase points RegistryStore at. The directory is
    // deleted together with the test object, so no setting carries over to a later run.
    QTemporaryDir m_registry;
    // Messages that reached the ControlErrors handler, in order. Tests that press Ok twice clear
    // it in between if the first press was meant to fail.
    QStringList m_shown;
    // Question texts passed to the dialog's Ask callback, in order. Comparing the whole list also
    // proves that no second question followed.
    QStringList m_asked;
    // Last agency number handed out. LogIn increments it before use, so the first login gets 701,
    // and init() leaves it alone so that rows written by earlier tests stay out of later queries.
    int m_agency = 700;

    // Assets 1000-1999, sales 4000-4999, expenses 5000-5999; G/L branches
    // 1, 2 and 1200; the transfer account 1500 when asked for.
    void Seed(TSqlEngine e, int Agency, bool Transfer, int AllowBranch)
    {
        // Each insert binds :A, so the lambda adds the agency itself. P is taken by value, which
        // lets callers pass only the parameters that differ.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), Agency);
            m_dbs.Exec(e, Sql, P);
        };
        // Category numbers run 1 to 4 within the agency. They are separate from the type codes,
        // which are 1, 2, 4 and 6.
        int cat = 0;
        // Each entry is type, lowest account, highest account and posting rule. Rule 1 stands on
        // the asset and expense ranges and -1 on the 2000 and 4000 ranges; the budget test gets a
        // debit for account 5000 and a credit for 4000 in line with this.
        for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{2, 2000, 2999, -1},
                                            std::array{4, 4000, 4999, -1}, std::array{6, 5000, 5999, 1}})
            exec(QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, "
                                "PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'c')"),
                 {{"N", ++cat}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
        // Branch 1200 is there for the branchOffsets row that needs a number above 999.
        for (int br : {1, 2, 1200})
            exec(QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (:B, :A, 'Br')"),
                 {{"B", br}});
        // 1500 serves as the transfer account and 3900 as retained earnings. 3900 lies in none of
        // the four category ranges above. An account missing here, such as 7777, is what the
        // import test uses as an unknown one.
        for (int gl : {1000, 1500, 3900, 4000, 5000})
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                                "values (:G, :A, :N, 'D', 'Y', 0)"),
                 {{"G", gl}, {"N", QStringLiteral("Account %1").arg(gl)}});
        // Setup number 14 names the account that takes the offsetting branch lines.
        // branchOffsetRefused leaves it out to show that no question is asked when there is
        // nowhere to post them.
        if (Transfer)
            exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, "
                                "SetupName) values (7, 14, :A, 1500, 'Transfer')"));
        // Setup number 4 names the account that receives the year-end difference, so yearEnd and
        // copyOfYearEnd both depend on this row.
        exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, "
                            "SetupName) values (7, 4, :A, 3900, 'Retained Earnings')"));
        // The setting is stored as text. LogIn puts the same number into the session database
        // object and the global defaults, and the three have to agree for a test to describe one
        // configuration.
        exec(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                            "AppType_LinkNo) values (29, :A, 'ALLOWBRANCH', :V, 1)"),
             {{"V", QString::number(AllowBranch)}});
    }

    // Keeps a login alive for one test. Members are destroyed in reverse order, so GLPicker goes
    // before the Login whose connection it was created with. Tests declare this object ahead of
    // their dialogs for the same reason: the dialogs are destroyed first.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectGLAcct> GLPicker;
        int Agency = 0;
        // Returns a plain pointer that the session still owns. It is valid only as long as this
        // TLogin exists.
        TDMAppServerClient *Connection() const { return Login->Session->Connection.get(); }
    };
    // Builds the whole environment for one data row: a new agency, its seed data, the branch mode,
    // the rights level and cleared session values. The defaults give a login with a transfer
    // account and level 2, at which the tests here can create and save entries.
    TLogin LogIn(TSqlEngine e, int AllowBranch, bool Transfer = true, int Level = 2)
    {
        TLogin l;
        // A new number per call isolates the rows of each test, because the databases are shared
        // and are not emptied between tests.
        l.Agency = ++m_agency;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, l.Agency);
        Seed(e, l.Agency, Transfer, AllowBranch);
        // The level is written here and again to TfmJEDlg::Session() below. The rights test later
        // changes only the dialog's copy.
        l.Login->Session->Database->KDVUserPermissions().GLPermissions = Level;
        l.Login->Session->Database->SetAllowBranch(AllowBranch);
        TGlobalDefaults::Instance().AllowBranch = AllowBranch;
        TGlobalDefaults::Instance().GroupNameLists[15] = QStringList{QStringLiteral("ACCRUAL")};
        TfmJEDlg::Session().GLPermissionLevel = Level;
        // These session values are shared by the whole process. Resetting them here means that a
        // closedPeriod row which stops at a failed check cannot affect the next login.
        TfmJEDlg::Session().ProhibitClosedPeriod = false;
        TSessionValues::Current().CachedEOPDate = QDate();
        TSessionValues::Current().EOPDateReader = nullptr;
        // Created last, when the accounts are already in the database and the branch mode is set.
        l.GLPicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(l.Connection());
        return l;
    }
    // Opens a shown dialog on a new, unsaved entry of the given type, dated 2 March 2026. Other
    // tests rely on that date: closedPeriod sets the closing date to the same day, and proposed
    // compares its payment date with it.
    std::unique_ptr<TfmJEDlg> NewDialog(TLogin &L, int Type = 1)
    {
        auto dlg = std::make_unique<TfmJEDlg>(nullptr, L.Connection(), false);
        // The callback reads m_answer when a question comes up, not when the dialog is made, so a
        // test may still change the answer after NewDialog returns.
        dlg->Ask = [this](TClientPrompt::TKind, const QString &Text) {
            m_asked << Text;
            return m_answer;
        };
        // -1 asks for a new entry instead of loading one. The third argument is the number of an
        // entry to copy, with 0 for none, and the last one reverses that copy.
        dlg->LoadJE(-1, Type, 0, false);
        dlg->EditActivityDate->SetValue(QDate(2026, 3, 2));
        // Shown because several tests read isVisible() to tell whether Ok closed the dialog, and
        // that would be false for a window that was not shown to begin with.
        dlg->show();
        // One window per entry unless a test asks otherwise.
        dlg->CheckBoxContinue->setChecked(false);
        return dlg;
    }
    // Reads the agency's stored lines as account:branch:debit:credit in cents, joined by commas,
    // with "-" for a missing branch and 0 for a missing amount. A 100.00 debit on 1000 without a
    // branch gives 1000:-:10000:0. Entries of type 2 are left out. Sorting is by account, branch
    // and then amounts, so the result does not show the order in which lines were entered.
    QString Saved(TSqlEngine e, int Agency)
    {
        return m_dbs.Texts(e,
                           QStringLiteral("select d.GL_LinkNo || ':' || coalesce(cast(d.Branch_LinkNo as varchar(10)), "
                                          "'-') || ':' || coalesce(d.DebitAmount, 0) || ':' || "
                                          "coalesce(d.CreditAmount, 0) from JEDtl d join JE j on "
                                          "j.JERecordNo=d.JERecord_LinkNo where d.Agency_LinkNo=:A and "
                                          "j.JEType_LinkNo<>2 order by d.GL_LinkNo, d.Branch_LinkNo, coalesce(d.DebitAmount, 0), "
                                          "coalesce(d.CreditAmount, 0)"),
                           {{"A", Agency}});
    }
    // Lists the lines held in the dialog, saved or not, in the same notation as Saved() but in the
    // dialog's current order. Use this one to check moves and Saved() to check what was stored.
    static QString Lines(TfmJEDlg &D) { return JEDlgLines(D); }
    // Reply given to every question from a NewDialog dialog. init() sets it back to yes.
    bool m_answer = true;

    // The rows the year-end screen hands over: account, G/L branch, balance, side.
    static void YearEndSet(TClientDataSet &D)
    {
        D.FieldDefs().Add(QStringLiteral("GLNo"), ftInteger);
        D.FieldDefs().Add(QStringLiteral("GLBranchNo"), ftInteger);
        D.FieldDefs().Add(QStringLiteral("Balance"), ftLargeint);
        D.FieldDefs().Add(QStringLiteral("PostRule"), ftInteger);
        D.CreateDataSet();
    }

private slots:
    // Runs once before the first test. The settings files are redirected before any dialog exists,
    // so none can read or write the real user's settings.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The user's saved window settings start empty on every run.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_registry.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_registry.filePath("user.ini"));
        GlobalConsts::InitTranslatedConstants();
        // Messages go into a list, where tests can compare them. The handler holds this object,
        // which is why cleanupTestCase removes it.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("jedlg"));
    }
    // Empties the process-wide objects before the databases are cleared.
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    // Qt Test calls this before each data row as well as before each test, so a row starts with
    // empty lists and the answer yes.
    void init()
    {
        m_shown.clear();
        m_asked.clear();
        m_answer = true;
    }

    // Expected values are whole cents. For 1.0049 the exact amount is 100.49 cents and gives 100,
    // while -2.345 is -234.5 cents and gives -235, since a half moves away from zero on either
    // side.
    void importAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("two decimals") << "12.34" << qint64(1234);
        QTest::newRow("whole") << "250" << qint64(25000);
        QTest::newRow("one decimal") << "0.5" << qint64(50);
        QTest::newRow("half a cent rounds up") << "1.005" << qint64(101);
        QTest::newRow("below half a cent drops") << "1.0049" << qint64(100);
        QTest::newRow("negative half rounds away from zero") << "-2.345" << qint64(-235);
        QTest::newRow("thousands separator") << "1,234.56" << qint64(123456);
        QTest::newRow("blank is nothing") << " " << qint64(0);
        QTest::newRow("beyond double precision stays exact") << "123456789012.35" << qint64(12345678901235);
    }
    void importAmount()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(JEImport::AmountToCents(text, TMoneyRounding::HalfAwayFromZero), cents);
    }
    // Text with a letter in it has to raise an error instead of being read as 12. Only the fact
    // that some text was raised is checked, not its wording.
    void importAmountRefused()
    {
        QVERIFY(!RaisedText([] { JEImport::AmountToCents(QStringLiteral("12a"), TMoneyRounding::HalfAwayFromZero); })
                     .isEmpty());
    }
    // Half a cent goes to the even cent; anything beyond the half goes up.
    void importAmountHalfEven_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("half to even below") << "1.005" << qint64(100);
        QTest::newRow("half to even above") << "1.015" << qint64(102);
        QTest::newRow("beyond the half") << "1.00501" << qint64(101);
        QTest::newRow("negative half") << "-2.345" << qint64(-234);
        QTest::newRow("below the half") << "2.3449" << qint64(234);
    }
    void importAmountHalfEven()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(JEImport::AmountToCents(text, TMoneyRounding::HalfEven), cents);
    }

    // Ok refuses an entry whose sides differ either way, naming credits minus
    // debits; a line on the short side makes it good.
    void unbalanced_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("credit");
        QTest::addColumn<QString>("difference");
        QTest::addColumn<QString>("saved");
        // Each case is repeated for every engine, and the engine name goes in front of the row
        // name so that a failure shows where it happened.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The correcting 40.00 credit is entered last but listed before the 60.00 one, because
            // Saved() sorts equal accounts by amount.
            QTest::newRow(n + " debits over credits")
                << e << qint64(6000) << "-40.00" << "1000:-:10000:0,4000:-:0:4000,4000:-:0:6000";
            QTest::newRow(n + " credits over debits")
                << e << qint64(14000) << "40.00" << "1000:-:4000:0,1000:-:10000:0,4000:-:0:14000";
        }
    }
    // Presses Ok twice on the same dialog. The first press must leave it open with nothing stored;
    // the second, after the missing amount is added, must store the original lines as well as the
    // correcting one.
    void unbalanced()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, credit);
        QFETCH(QString, difference);
        QFETCH(QString, saved);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        // The arguments used here are the account, the branch in third place with -1 for none, and
        // the debit and credit in cents at the end.
        dlg->AddDetail(1000, QString(), -1, QString(), QString(), 10000, 0);
        dlg->AddDetail(4000, QString(), -1, QString(), QString(), 0, credit);
        QCOMPARE(dlg->EditDebitTotal->text(), QStringLiteral("100.00"));
        // Whole division is exact here because both credit values are full currency units.
        QCOMPARE(dlg->EditCreditTotal->text(), QStringLiteral("%1.00").arg(credit / 100));
        dlg->Button1->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Credits and Debits do not balance: Difference is: ") + difference});
        QVERIFY(dlg->isVisible());
        QCOMPARE(Saved(engine, l.Agency), QString());
        // Made good, it saves.
        if (credit < 10000)
            dlg->AddDetail(4000, QString(), -1, QString(), QString(), 0, 10000 - credit);
        else
            dlg->AddDetail(1000, QString(), -1, QString(), QString(), credit - 10000, 0);
        // Without this the message from the refused attempt would still be in the list and fail
        // the next check.
        m_shown.clear();
        dlg->Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(!dlg->isVisible());
        QCOMPARE(Saved(engine, l.Agency), saved);
    }

    // The line typed in the fields: a 250.00 debit proposes a 250.00
    // credit next; the credit then leaves both sides empty.
    void proposesNextLine_data() { EngineRows(); }
    // Works through the entry fields and AddButton, not AddDetail, because the proposal is made
    // from the fields.
    void proposesNextLine()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        dlg->GLNameNo->SetGLNo(1000);
        dlg->EditDr->SetValue(25000);
        dlg->AddButton->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The account field is emptied along with the proposal, so the user has to choose the
        // second account while the balancing amount is already filled in.
        QCOMPARE(dlg->EditCr->Value(), qint64(25000));
        QCOMPARE(dlg->EditDr->Value(), qint64(0));
        QCOMPARE(dlg->GLNameNo->GLNo(), qint64(0));
        dlg->GLNameNo->SetGLNo(4000);
        dlg->AddButton->click();
        QCOMPARE(dlg->EditCr->Value(), qint64(0));
        QCOMPARE(dlg->EditDr->Value(), qint64(0));
        QCOMPARE(Lines(*dlg), QStringLiteral("1000:-:25000:0,4000:-:0:25000"));
        // An empty line is refused before anything is added.
        QCOMPARE(RaisedText([&] { dlg->AddRecord(); }), QStringLiteral("GL Account Is Missing."));
        dlg->GLNameNo->SetGLNo(5000);
        QCOMPARE(RaisedText([&] { dlg->AddRecord(); }), QStringLiteral("Amount Is Missing."));
        QCOMPARE(dlg->Lines().RecordCount(), 2);
    }

    // Amounts typed key by key stay as typed: the other side empties, the
    // text is not reformatted under the cursor, and the line takes the amount.
    void typedAmounts_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " debit with cents") << e << false << "12.50" << "1000:-:1250:0";
            QTest::newRow(n + " debit with thousands") << e << false << "1,234.56" << "1000:-:123456:0";
            QTest::newRow(n + " credit, whole amount") << e << true << "250" << "1000:-:0:25000";
            QTest::newRow(n + " credit, one decimal") << e << true << "0.5" << "1000:-:0:50";
        }
    }
    // Sends real key events, so the change handling runs after each character, as it does for a
    // user. SetValue would skip the half-typed states such as "12." that this test is about.
    void typedAmounts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, credit);
        QFETCH(QString, typed);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        dlg->GLNameNo->SetGLNo(1000);
        TDecimalEdit *edit = credit ? dlg->EditCr : dlg->EditDr;
        TDecimalEdit *other = credit ? dlg->EditDr : dlg->EditCr;
        // Starts the opposite side at 7.00. The later check for 0 would prove nothing if that
        // field had been empty from the start.
        other->SetValue(700);
        edit->setFocus();
        QCOMPARE(RaisedText([&] { QTest::keyClicks(edit, typed); }), QString());
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // Compares the text itself, not the value: a field that reformatted "250" to "250.00"
        // while typing would fail here.
        QCOMPARE(edit->text(), typed);
        QCOMPARE(other->Value(), qint64(0));
        dlg->AddButton->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QFETCH(QString, line);
        QCOMPARE(Lines(*dlg), line);
    }

    // Lines edited in the list: invert swaps every line's side and the two
    // totals; several selected lines take the remarks and group only; a
    // deleted line leaves the totals; a line moves up and keeps its place
    // when saved.
    void editLines_data() { EngineRows(); }
    // One long sequence on a single entry, so each step starts from the lines the previous one
    // left. Row numbers count from 0 and refer to the order at that moment.
    void editLines()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        dlg->AddDetail(1000, QString(), -1, QString(), QString(), 10000, 0);
        dlg->AddDetail(4000, QString(), -1, QString(), QString(), 0, 7000);
        dlg->AddDetail(5000, QString(), -1, QString(), QString(), 0, 3000);
        // The entry is 100.00 debit against 70.00 and 30.00 credit. After the swap both totals are
        // still 100.00, since the entry was balanced.
        dlg->BtnInvert->click();
        QCOMPARE(Lines(*dlg), QStringLiteral("1000:-:0:10000,4000:-:7000:0,5000:-:3000:0"));
        QCOMPARE(dlg->EditDebitTotal->text(), QStringLiteral("100.00"));
        QCOMPARE(dlg->EditCreditTotal->text(), QStringLiteral("100.00"));

        // SelectRow picks the first line, and the Select flag then adds row 2 without dropping it.
        // Rows selects the full line.
        dlg->AddModifyListView->SelectRow(1);
        dlg->AddModifyListView->selectionModel()->select(
            dlg->AddModifyListView->model()->index(2, 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(dlg->AddModifyListView->SelCount(), 2);
        // With more than one line selected the amount field is disabled, so an update cannot give
        // several lines the same amount.
        QVERIFY(!dlg->EditDr->isEnabled());
        dlg->EditJEDtlRemarks->setText(QStringLiteral("moved"));
        dlg->JEDtlGroup->setEditText(QStringLiteral("shared"));
        dlg->UpdateRecord();
        QCOMPARE(Lines(*dlg), QStringLiteral("1000:-:0:10000,4000:-:7000:0,5000:-:3000:0"));
        QStringList remarks;
        for (dlg->Lines().First(); !dlg->Lines().Eof(); dlg->Lines().Next())
            remarks << dlg->Lines().FieldByName(QStringLiteral("remarks"))->AsString() + QLatin1Char('/') +
                           dlg->Lines().FieldByName(QStringLiteral("JEDtlGroup"))->AsString();
        // The first line was not selected and keeps both fields empty. The group is stored in
        // capitals, so "shared" comes back as "SHARED".
        QCOMPARE(remarks.join(QLatin1Char(',')), QStringLiteral("/,moved/SHARED,moved/SHARED"));

        // Row 2 is account 5000. After the move it is row 1, so the next selection and deletion
        // hit 5000 and not 4000: the debits fall from 100.00 to 70.00.
        dlg->AddModifyListView->SelectRow(2);
        dlg->BtnMoveUp->click();
        QCOMPARE(Lines(*dlg), QStringLiteral("1000:-:0:10000,5000:-:3000:0,4000:-:7000:0"));
        dlg->AddModifyListView->SelectRow(1);
        dlg->DeleteRecord();
        QCOMPARE(dlg->EditDebitTotal->text(), QStringLiteral("70.00"));
        // The deleted 30.00 goes back in as a new last line. This balances the entry for Ok and
        // puts the accounts in the order 1000, 4000, 5000 that the reload expects.
        dlg->AddDetail(5000, QString(), -1, QString(), QString(), 3000, 0);
        dlg->Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // A second dialog reads the entry from the database, so the comparison covers the stored
        // line order and not what the first dialog still holds.
        TfmJEDlg reload(nullptr, l.Connection(), true);
        reload.LoadJE(dlg->JENo, 1, 0, false);
        QCOMPARE(Lines(reload), QStringLiteral("1000:-:0:10000,4000:-:7000:0,5000:-:3000:0"));

        // Listed by another column, a move starts from the order shown.
        reload.Lines().SetIndexFieldNames(QStringLiteral("debitAmount"));
        QCOMPARE(Lines(reload), QStringLiteral("1000:-:0:10000,5000:-:3000:0,4000:-:7000:0"));
        reload.AddModifyListView->SelectRow(0);
        reload.MoveLine(1);
        QCOMPARE(Lines(reload), QStringLiteral("5000:-:3000:0,1000:-:0:10000,4000:-:7000:0"));
        // The move writes the displayed order into indexNo and then sorts by it again. If the list
        // stayed sorted by debit, the line would appear not to have moved.
        QCOMPARE(reload.Lines().IndexFieldNames(), QStringLiteral("indexNo"));
    }

    // Multiple balance sheets: an entry balanced overall but not per G/L
    // branch gets transfer-account lines for every branch number, also
    // those above 999, after one question; the next Ok saves.
    void branchOffsets_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("otherBranch");
        QTest::addColumn<QString>("offsets");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " branch 1 short, branch 2 over") << e << 2 << "1500:1:0:3000,1500:2:3000:0";
            QTest::newRow(n + " a branch number above 999 counts") << e << 1200 << "1500:1:0:3000,1500:1200:3000:0";
        }
    }
    // The entry is 100.00 on both sides, so the overall check passes and only the branch check
    // speaks up. Branch 1 has 70.00 credit against 100.00 debit, which is -30.00; the other branch
    // has 30.00 credit and no debit. The offsets are a 30.00 credit for branch 1 and a 30.00 debit
    // for the other.
    void branchOffsets()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, otherBranch);
        QFETCH(QString, offsets);
        TLogin l = LogIn(engine, 3);
        auto dlg = NewDialog(l);
        dlg->AddDetail(1000, QString(), 1, QString(), QString(), 10000, 0);
        dlg->AddDetail(4000, QString(), 1, QString(), QString(), 0, 7000);
        dlg->AddDetail(4000, QString(), otherBranch, QString(), QString(), 0, 3000);
        dlg->Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // Only branch 1 is named, although accepting creates the lines for both branches.
        QCOMPARE(m_asked, QStringList{QStringLiteral("Credits and Debits do not balance for Branch 1: Difference is: "
                                                     "-30.00. Do You Want To Create Offsetting Entries?")});
        QVERIFY(dlg->isVisible());
        // Accepting the offsets does not save. The user sees the added lines first and has to
        // press Ok again.
        QCOMPARE(Saved(engine, l.Agency), QString());
        QVERIFY(Lines(*dlg).endsWith(offsets));
        dlg->Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(!dlg->isVisible());
        // Counts the stored lines on the transfer account. Two means that the second Ok did not
        // add the offsets again.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select count(*) from JEDtl where Agency_LinkNo=:A and GL_LinkNo=1500"),
                             {{"A", l.Agency}}),
                 QStringLiteral("2"));
    }

    // Without a transfer account, or when the user declines, the branch
    // imbalance is refused and nothing is added.
    void branchOffsetRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("transfer");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("questions");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " no transfer account") << e << false << true << 0;
            QTest::newRow(n + " offsetting declined") << e << true << false << 1;
        }
    }
    // Two lines of 100.00 on different branches balance overall but leave branch 1 at 0 - 100 =
    // -100.00. Both ways of refusing end in the same message; the number of questions tells them
    // apart.
    void branchOffsetRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, transfer);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        TLogin l = LogIn(engine, 3, transfer);
        auto dlg = NewDialog(l);
        // Set after NewDialog, which works because Ask looks at m_answer only when called.
        m_answer = answer;
        dlg->AddDetail(1000, QString(), 1, QString(), QString(), 10000, 0);
        dlg->AddDetail(4000, QString(), 2, QString(), QString(), 0, 10000);
        dlg->Button1->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Credits and Debits do not balance for Branch 1: Difference is: "
                                                     "-100.00.")});
        QCOMPARE(m_asked.size(), questions);
        QCOMPARE(dlg->Lines().RecordCount(), 2);
        QCOMPARE(Saved(engine, l.Agency), QString());
    }

    // "Continue entering JE": after the save a new entry of the same type
    // starts in the same window.
    void continueEntering_data() { EngineRows(); }
    // Uses type 5 so that a single debit line can be saved without a matching credit.
    void continueEntering()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l, 5);
        QVERIFY(dlg->CheckBoxContinue->isVisible());
        // NewDialog unticks the box, so this test has to tick it again.
        dlg->CheckBoxContinue->setChecked(true);
        dlg->AddDetail(5000, QString(), -1, QString(), QString(), 4200, 0);
        // Taken before Ok, because saving replaces the entry in the window and JENo then belongs
        // to the new one.
        const qint64 first = dlg->JENo;
        dlg->Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->JENo != first);
        QCOMPARE(dlg->JEType, 5);
        // The new entry must start without the old lines and totals; otherwise a second Ok would
        // store them twice.
        QCOMPARE(dlg->Lines().RecordCount(), 0);
        QCOMPARE(dlg->EditDebitTotal->text(), QStringLiteral("0.00"));
        QCOMPARE(Saved(engine, l.Agency), QStringLiteral("5000:-:4200:0"));
    }

    // A budget entry is kept as typed, balanced or not.
    void budgetSavesUnbalanced_data() { EngineRows(); }
    // One debit of 123.45 without any credit is refused for type 1 but must be stored for type 5.
    // The title already carries the entry's number before it is saved.
    void budgetSavesUnbalanced()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l, 5);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Create New Budget Entry #%1").arg(dlg->JENo));
        dlg->AddDetail(5000, QString(), -1, QString(), QString(), 12345, 0);
        dlg->Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(Saved(engine, l.Agency), QStringLiteral("5000:-:12345:0"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select JEType_LinkNo from JE where JERecordNo=:N"),
                             {{"N", dlg->JENo}}),
                 QStringLiteral("5"));
    }

    // An ordinary entry dated in the closed period asks first; Cancel
    // keeps the dialog open, the prohibition refuses outright.
    void closedPeriod_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("prohibited");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("saved");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " cancelled") << e << false << false << QString() << false;
            QTest::newRow(n + " confirmed") << e << false << true << QString() << true;
            QTest::newRow(n + " prohibited")
                << e << true << true << "You Do Not Have Permission To Save Journal Entries In A Closed Period" << false;
        }
    }
    // The closing date equals the entry's own date, so this also fixes the boundary: an entry on
    // the closing day itself counts as closed.
    void closedPeriod()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, prohibited);
        QFETCH(bool, answer);
        QFETCH(QString, shown);
        QFETCH(bool, saved);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        // Both values are set after LogIn, which would otherwise reset them.
        TfmJEDlg::Session().ProhibitClosedPeriod = prohibited;
        TSessionValues::Current().CachedEOPDate = QDate(2026, 3, 2);
        m_answer = answer;
        dlg->AddDetail(1000, QString(), -1, QString(), QString(), 100, 0);
        dlg->AddDetail(4000, QString(), -1, QString(), QString(), 0, 100);
        dlg->Button1->click();
        QCOMPARE(m_shown.join(u'\n'), shown);
        // The prohibited row answers yes, yet no question may appear: the refusal does not depend
        // on the user.
        QCOMPARE(m_asked.size(), prohibited ? 0 : 1);
        QCOMPARE(dlg->isVisible(), !saved);
        QCOMPARE(Saved(engine, l.Agency).isEmpty(), !saved);
        TSessionValues::Current().CachedEOPDate = QDate();
    }

    // The import file: header names in any order and letter case, the
    // optional columns, amounts rounded to cents; a missing required column
    // refuses the whole file.
    void import_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Tab-separated with CRLF line ends. An empty branch field gives a line without a
            // branch, shown as "-".
            QTest::newRow(n + " small letters, other order")
                << e << QByteArray("creditamt\tglno\tdebitamt\tbranchno\r\n0\t1000\t12.34\t\r\n12.34\t4000\t0\t\r\n")
                << QString() << "1000:-:1234:0,4000:-:0:1234";
            // 1.005 becoming 101 shows that the import rounds a half away from zero; rounding to
            // even would give 100. The empty credit counts as 0, and the unknown column is
            // skipped.
            QTest::newRow(n + " optional columns and extra ones")
                << e
                << QByteArray("GLNO\tBRANCHNO\tDEBITAMT\tCREDITAMT\tREMARKS\tGROUP\tIGNORED\r\n"
                              "1000\t\t1.005\t\tCaf\xe9\tmonthly\tx\r\n")
                << QString() << "1000:-:101:0";
            // The data row itself would be usable, but without the column nothing may be added.
            QTest::newRow(n + " no CREDITAMT")
                << e << QByteArray("GLNO\tBRANCHNO\tDEBITAMT\r\n1000\t\t5\r\n")
                << "One or more required columns is missing from the file" << "";
            // The account number is checked against the seeded accounts, and the message names the
            // number that failed.
            QTest::newRow(n + " unknown account") << e << QByteArray("GLNO\tBRANCHNO\tDEBITAMT\tCREDITAMT\r\n7777\t\t5\t0\r\n")
                                                  << "Invalid G/L Number: 7777" << "";
        }
    }
    void import()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QFETCH(QString, lines);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("je.txt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // Replaces the file selection so that the button can be pressed without a file window. The
        // lambda refers to the local path, so it may be called only while this test runs.
        dlg->ChooseImportFile = [&] { return path; };
        dlg->BtnImport->click();
        QCOMPARE(m_shown.join(u'\n'), shown);
        QCOMPARE(Lines(*dlg), lines);
        // Applies only to the row with the optional columns. The single byte E9 must arrive as an
        // accented e, so the file is read in a one-byte Western encoding and not as UTF-8. The
        // group comes back in capitals, as it does for typed lines.
        if (file.contains("Caf")) {
            dlg->Lines().First();
            QCOMPARE(dlg->Lines().FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("Caf\u00e9"));
            QCOMPARE(dlg->Lines().FieldByName(QStringLiteral("JEDtlGroup"))->AsString(), QStringLiteral("MONTHLY"));
        }
    }

    // The year end without branches: each account closed against its
    // side, the difference to retained earnings.
    void yearEnd_data() { EngineRows(); }
    // Side 1 is closed with a credit and -1 with a debit: 4000 gets a 500.00 credit and 5000 a
    // 300.00 debit. The missing 200.00 goes to 3900 as a debit, which balances the entry. The zero
    // balance of branch 2 produces no line, and the branch numbers given do not appear on the
    // lines.
    void yearEnd()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, 1);
        TfmJEDlg dlg(nullptr, l.Connection(), true);
        TClientDataSet balances, retained;
        YearEndSet(balances);
        YearEndSet(retained);
        balances.AppendRecord({4000, 1, qint64(50000), 1});
        balances.AppendRecord({5000, 1, qint64(30000), -1});
        balances.AppendRecord({4000, 2, qint64(0), 1});
        dlg.GenerateYearEnd(QDate(2025, 12, 31), balances, retained);
        QCOMPARE(dlg.JEType, 3);
        QCOMPARE(dlg.EditActivityDate->Value(), QDate(2025, 12, 31));
        QVERIFY(dlg.MemoRemarks->toPlainText().startsWith(QStringLiteral("Year End Close: ")));
        QCOMPARE(Lines(dlg), QStringLiteral("4000:-:0:50000,5000:-:30000:0,3900:-:20000:0"));
    }

    // Budgets: the history raised by a whole percentage, the fraction of a
    // cent dropped; -100 % leaves no line.
    void budget_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // 100005 × 110 / 100 = 110005.5 and the half cent is dropped, giving 110005. 20000
            // becomes exactly 22000.
            QTest::newRow(n + " plus ten percent") << e << 10 << "4000:-:0:110005,5000:-:22000:0";
            QTest::newRow(n + " minus a hundred percent") << e << -100 << "";
            QTest::newRow(n + " unchanged") << e << 0 << "4000:-:0:100005,5000:-:20000:0";
            // 100005 × 50 % = 50002.5: the fraction of the whole amount goes, not of the share.
            QTest::newRow(n + " minus fifty percent on an odd amount") << e << -50 << "4000:-:0:50002,5000:-:10000:0";
            // 100005 × 1 / 100 = 1000.05, which is cut to 1000.
            QTest::newRow(n + " minus ninety-nine percent") << e << -99 << "4000:-:0:1000,5000:-:200:0";
        }
    }
    // The history has only account, name and total, with no side. Sales still come out as a credit
    // and costs as a debit, matching the posting rules that Seed gives to the two account ranges.
    void budget()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, delta);
        QFETCH(QString, lines);
        TLogin l = LogIn(engine, 1);
        TfmJEDlg dlg(nullptr, l.Connection(), true);
        TClientDataSet history;
        history.FieldDefs().Add(QStringLiteral("GL_LinkNo"), ftInteger);
        history.FieldDefs().Add(QStringLiteral("GLName"), ftString, 40);
        history.FieldDefs().Add(QStringLiteral("JETotal"), ftLargeint);
        history.CreateDataSet();
        history.AppendRecord({4000, QStringLiteral("Sales"), qint64(100005)});
        history.AppendRecord({5000, QStringLiteral("Cost"), qint64(20000)});
        dlg.GenerateBudget(QDate(2026, 1, 1), QDate(2025, 1, 1), QDate(2025, 12, 31), -1, delta, history);
        QCOMPARE(dlg.JEType, 5);
        QCOMPARE(Lines(dlg), lines);
    }

    // Level 4 creates entries but may not open one; level 3 neither.
    void rights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("view");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            const QString noView = QStringLiteral("You Do Not Have Permission To View Journal Entries");
            QTest::newRow(n + " create only") << e << 4 << QString() << noView;
            QTest::newRow(n + " none") << e << 3 << "You Do Not Have Permission To Create Journal Entries." << noView;
            // Level 0 is the reverse of level 4: an existing entry opens, but with Ok disabled,
            // and a new one is refused.
            QTest::newRow(n + " read only") << e << 0 << "You Do Not Have Permission To Create Journal Entries."
                                            << QString();
        }
    }
    // The entry is created first, at the default level 2, because the levels under test could not
    // all create one. The level is lowered only afterwards, and a new dialog then tries both ways
    // of loading.
    void rights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, create);
        QFETCH(QString, view);
        TLogin l = LogIn(engine, 1);
        qint64 saved = 0;
        {
            auto dlg = NewDialog(l);
            dlg->AddDetail(1000, QString(), -1, QString(), QString(), 100, 0);
            dlg->AddDetail(4000, QString(), -1, QString(), QString(), 0, 100);
            dlg->Button1->click();
            saved = dlg->JENo;
        }
        TfmJEDlg::Session().GLPermissionLevel = level;
        TfmJEDlg dlg(nullptr, l.Connection(), true);
        QCOMPARE(RaisedText([&] { dlg.LoadJE(-1, 1, 0, false); }), create);
        // The same dialog is used again after a refused load, so a raised error must leave it able
        // to load the next entry.
        QCOMPARE(RaisedText([&] { dlg.LoadJE(saved, 1, 0, false); }), view);
        if (view.isEmpty()) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Edit Journal Entry #%1").arg(saved));
            QVERIFY(!dlg.Button1->isEnabled());
            QCOMPARE(Lines(dlg), QStringLiteral("1000:-:100:0,4000:-:0:100"));
        }
    }

    // A copy of a year-end entry is an ordinary one; reversed copies swap sides.
    void copyOfYearEnd_data() { EngineRows(); }
    // Makes and saves a year-end entry of 500.00 debit on 4000 and credit on 3900, then copies it
    // reversed. The copy must have type 1 instead of 3, the sides exchanged and the lines in their
    // original order.
    void copyOfYearEnd()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, 1);
        qint64 yearEnd = 0;
        {
            auto dlg = NewDialog(l);
            TClientDataSet balances, retained;
            YearEndSet(balances);
            YearEndSet(retained);
            // Side -1 gives a debit here, the opposite of the sales row in yearEnd, and the branch
            // is null.
            balances.AppendRecord({4000, QVariant(), qint64(50000), -1});
            dlg->GenerateYearEnd(QDate(2025, 12, 31), balances, retained);
            dlg->Button1->click();
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
            yearEnd = dlg->JENo;
        }
        TfmJEDlg dlg(nullptr, l.Connection(), true);
        // Passes the saved number as the entry to copy, with true for reversed.
        dlg.LoadJE(-1, 1, yearEnd, true);
        QCOMPARE(dlg.JEType, 1);
        QCOMPARE(Lines(dlg), QStringLiteral("4000:-:0:50000,3900:-:50000:0"));
    }

    // "Force Branch on Journal Entry": a line of an account the branch
    // applies to needs one, when typed and again on Ok for lines that came
    // from elsewhere.
    void forcedBranch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<int>("glNo");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("onOk");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            const QString missing = QStringLiteral("Branch is missing in Journal Entry Details.");
            // In branch mode 3 even asset account 1000 needs a branch. In mode 1 the next rows
            // show that 4000 needs one and 1000 does not, with a different message for the typed
            // line.
            QTest::newRow(n + " multiple balance sheets, asset")
                << e << 3 << 1000 << "Branch No. Is Required On All GL Accounts." << missing;
            QTest::newRow(n + " income statement account") << e << 1 << 4000
                                                          << "Branch No. Is Required On 4000-9999 GL A/C series."
                                                          << missing;
            QTest::newRow(n + " balance sheet account without branches") << e << 1 << 1000 << "" << "";
        }
    }
    // Checks the rule in two places: AddRecord for a typed line and Ok for lines added by
    // AddDetail, which accepts them without a branch.
    void forcedBranch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(int, glNo);
        QFETCH(QString, typed);
        QFETCH(QString, onOk);
        TLogin l = LogIn(engine, allowBranch);
        // The dialog takes the setting over into ForceJE when it is opened, so the global value
        // can be put back at once and does not reach later tests.
        TGlobalDefaults::Instance().ForceJEBranch = true;
        auto dlg = NewDialog(l);
        TGlobalDefaults::Instance().ForceJEBranch = false;
        QVERIFY(dlg->ForceJE);
        QVERIFY(dlg->EditBranchNo->isVisibleTo(dlg.get()));
        dlg->GLNameNo->SetGLNo(glNo);
        dlg->EditDr->SetValue(500);
        QCOMPARE(RaisedText([&] { dlg->AddRecord(); }), typed);
        // Lines handed over without a branch are caught on Ok.
        dlg->AddDetail(glNo, QString(), -1, QString(), QString(), 0, typed.isEmpty() ? 500 : 0);
        if (!typed.isEmpty()) {
            dlg->AddDetail(glNo, QString(), -1, QString(), QString(), 500, 0);
            dlg->AddDetail(glNo, QString(), -1, QString(), QString(), 0, 500);
        }
        dlg->Button1->click();
        QCOMPARE(m_shown.join(u'\n'), onOk);
    }

    // An entry proposed for a payment: a different date, no line on the
    // bank account or another bank amount each ask first; No keeps the
    // dialog open. Cancelling a proposed entry asks too.
    void proposed_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("promptDate");
        QTest::addColumn<int>("bankGL");
        QTest::addColumn<qint64>("bankAmount");
        QTest::addColumn<QString>("question");
        const QString date = QStringLiteral("Journal Entry Date does not match the payment/payable/arc adjustment "
                                            "date. Continue?");
        const QString bank = QStringLiteral("Journal Entry Bank G/L Account does not match the Payment Bank G/L "
                                            "Account. Continue?");
        const QString amount = QStringLiteral("Journal Entry Amount does not match the payment/payable/arc adjustment "
                                              "amount. Continue?");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Each row departs from the entry in one point only: date 2 March, bank account 1000,
            // amount 25.00. The question asked therefore belongs to that difference.
            QTest::newRow(n + " other date") << e << QDate(2026, 3, 1) << 1000 << qint64(2500) << date;
            QTest::newRow(n + " no bank line") << e << QDate(2026, 3, 2) << 1500 << qint64(2500) << bank;
            QTest::newRow(n + " other amount") << e << QDate(2026, 3, 2) << 1000 << qint64(9900) << amount;
            QTest::newRow(n + " agreeing") << e << QDate(2026, 3, 2) << 1000 << qint64(2500) << QString();
        }
    }
    // The values to compare with are set after the dialog has loaded its entry. Answering No must
    // stop the save, while the agreeing row saves without any question even though the answer
    // would have been No.
    void proposed()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, promptDate);
        QFETCH(int, bankGL);
        QFETCH(qint64, bankAmount);
        QFETCH(QString, question);
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        dlg->IsPrompt = 2;
        dlg->PromptDate = promptDate;
        dlg->BankGLNo = bankGL;
        dlg->PromptAmount = bankAmount;
        dlg->AddDetail(1000, QString(), -1, QString(), QString(), 2500, 0);
        dlg->AddDetail(4000, QString(), -1, QString(), QString(), 0, 2500);
        m_answer = false;
        dlg->Button1->click();
        QCOMPARE(m_asked.join(u'\n'), question);
        QCOMPARE(dlg->isVisible(), !question.isEmpty());
        QCOMPARE(Saved(engine, l.Agency).isEmpty(), !question.isEmpty());
    }

    void cancelProposed_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("prompt");
        QTest::addColumn<QString>("question");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " proposed") << e << 1 << "Do You Want To Abandon Changes To This Journal Entry?";
            QTest::newRow(n + " mandatory") << e << 2
                                            << "This Journal Entry is Mandatory: Cancelling Will Cancel Changes To "
                                               "Payment/Payable As Well.\nDo You Wish To Continue?";
            QTest::newRow(n + " not proposed") << e << 0 << "";
        }
    }
    // Does not use NewDialog, because IsPrompt has to be set before LoadJE here. The dialog gets
    // its own Ask that answers No, so it stays open when a question was asked and closes when none
    // was.
    void cancelProposed()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, prompt);
        QFETCH(QString, question);
        TLogin l = LogIn(engine, 1);
        TfmJEDlg dlg(nullptr, l.Connection(), true);
        dlg.Ask = [this](TClientPrompt::TKind, const QString &Text) {
            m_asked << Text;
            return false;
        };
        dlg.IsPrompt = prompt;
        dlg.LoadJE(-1, 1, 0, false);
        dlg.show();
        dlg.Button2->click();
        QCOMPARE(m_asked.join(u'\n'), question);
        QCOMPARE(dlg.isVisible(), !question.isEmpty());
    }

    // The main menu reaches the dialog by name; History of an entry that
    // the log does not hold says so.
    void menuAndHistory_data() { EngineRows(); }
    // History is hidden for a new entry and offered for a stored one. The freshly stored entry has
    // no log record, so pressing it gives a message.
    void menuAndHistory()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TShellActions::Has(QStringLiteral("NewJE")));
        QVERIFY(TShellActions::Has(QStringLiteral("TFmJEQueryDlg")));
        TLogin l = LogIn(engine, 1);
        auto dlg = NewDialog(l);
        QVERIFY(dlg->BtnHistory->isHidden());
        dlg->AddDetail(1000, QString(), -1, QString(), QString(), 100, 0);
        dlg->AddDetail(4000, QString(), -1, QString(), QString(), 0, 100);
        dlg->Button1->click();
        TfmJEDlg edit(nullptr, l.Connection(), false);
        edit.LoadJE(dlg->JENo, 1, 0, false);
        // The second dialog is not shown, so isVisible() would be false for each of its buttons.
        // isHidden() tells whether the button itself was hidden.
        QVERIFY(!edit.BtnHistory->isHidden());
        edit.BtnHistory->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("No History For Journal Entry")});
    }

    // Needs no login or database. BtnAbort only has to set the Stop flag, which starts out false.
    void statusWindow()
    {
        TStatusDlg s;
        QCOMPARE(s.windowTitle(), QStringLiteral("Processing..."));
        QCOMPARE(s.Label1->text(), QStringLiteral("Posting journal entry ..."));
        QVERIFY(!s.Stop);
        s.BtnAbort->click();
        QVERIFY(s.Stop);
    }
};

// Generates main() with a QApplication, which the widgets need, and runs the private slots.
// Because the Q_OBJECT class is defined in a .cpp file, its moc output has to be included after
// it.
QTEST_MAIN(tst_JEDlg)
#include "tst_JEDlg.moc"
