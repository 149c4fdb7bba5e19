/*
 * Tests the number, currency and limit rules as plain function calls, then drives the setup
 * dialogs through their widgets and checks what reaches the database. A dialog test seeds rows
 * with m_dbs, opens a TSetupSession for its agency, selects and types in the dialog, saves with
 * Button1 and reads the tables back with Texts or Value. Messages the dialogs report land in
 * m_shown, so an empty list there means nothing was refused. initTestCase has to run first, since
 * it creates the databases and installs the message handler.
 */
#include "SetupFixture.h"
#include "SetupListDriving.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/Field.h"
#include "setup/ui/TFmAddModifyARCBranchDlg.h"
#include "setup/ui/TFmAddModifyBankDlg.h"
#include "setup/ui/TfmAddModifyBranch.h"
#include "setup/ui/TfmAddModifyGLBranchDlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

// Bank accounts, branches, G/L branches and ARC numbers: their rules as
// values, and the four setup dialogs offscreen over two-tier sessions on
// each engine. Each test works in an agency of its own.
class tst_BankBranch : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages reported through ControlErrors, in order. A test that expects one clears the list
    // afterwards, so that later steps can again be checked against an empty list.
    QStringList m_shown;
    // Raised before use, so the first agency is 801. Rows are not deleted between tests, and a
    // fresh number for each data row is what keeps them apart in the shared database.
    int m_agency = 800;

    // Adds a USD account with its number in both Name and Remarks; the ACH columns are left out.
    // Active is stored as given, 'Y' or 'N'.
    void Bank(TSqlEngine Engine, int Agency, int No, const char *Active, qint64 Balance = 0)
    {
        m_dbs.Exec(Engine,
                   QStringLiteral("insert into Bank (BankNo, Agency_LinkNo, Name, Remarks, CurrCode, ConvRate, Balance, "
                                  "IsActive) values (:N, :A, :NAME, :NAME, 'USD', 10000, :B, :ACT)"),
                   {{"N", No}, {"A", Agency}, {"NAME", QStringLiteral("Bank %1").arg(No)}, {"B", Balance},
                    {"ACT", QString::fromLatin1(Active)}});
    }
    // Branches 0..Count-1, each with its print defaults row.
    void Branches(TSqlEngine Engine, int Agency, int Count)
    {
        // Uses one transaction on a connection of its own, because m_dbs.Exec commits after each
        // statement and 1000 branches take 2000 inserts.
        auto c = m_dbs(Engine).Connect();
        auto t = c->StartTransaction();
        for (int n = 0; n < Count; ++n) {
            t->Execute(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, IsActive, SortNo) values (:N, "
                                      ":A, :NAME, 'Y', :S)"),
                       {{"N", n}, {"A", Agency}, {"NAME", QStringLiteral("Branch %1").arg(n)}, {"S", n + 1}});
            // The key combines agency and branch: agency 805 with branch 12 gives 8050012. It
            // stays unique while branch numbers are below 10000.
            t->Execute(QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values "
                                      "(:K, :N, :A)"),
                       {{"K", qint64(Agency) * 10000 + n}, {"N", n}, {"A", Agency}});
        }
        t->Commit();
    }
    template <class D> static void Select(D &Dlg, const char *Field, qint64 No)
    {
        // QVERIFY records a failure when no listed row matches but returns only from this helper,
        // so the calling test carries on with its next line.
        QVERIFY(SetupListDriving::Select(Dlg, QString::fromLatin1(Field), No));
    }
    static void Type(QLineEdit *Edit, const QString &Text) { SetupListDriving::Type(Edit, Text); }

private slots:
    void initTestCase()
    {
        // The handler captures this, so cleanupTestCase must take it out again before the test
        // object is gone.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("bankbranch"));
        // A user who may use every bank and G/L branch.
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        lists.AllowedBankList = lists.AllowedBranchList = lists.AllowedGLBranchList = QStringLiteral("*");
    }
    void cleanupTestCase()
    {
        // The handler and the lookup lists are shared by the whole process, so they are reset
        // here. The databases go last.
        ControlErrors::SetHandler({});
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    // Qt Test calls this before every data row, not just once for each test function.
    void init() { m_shown.clear(); }

    // The expected number is the lowest one from 1 up that is not used: 1, 2, 5 gives 3, and 3, 1
    // gives 2, so the input need not be sorted. An empty list gives 1.
    void nextBankNo_data()
    {
        QTest::addColumn<QList<int>>("used");
        QTest::addColumn<int>("next");
        QTest::newRow("gap") << QList<int>{1, 2, 5} << 3;
        QTest::newRow("no gap") << QList<int>{1, 2, 3} << 4;
        QTest::newRow("unsorted") << QList<int>{3, 1} << 2;
        QTest::newRow("first free") << QList<int>{2} << 1;
        QTest::newRow("none") << QList<int>{} << 1;
    }
    void nextBankNo()
    {
        QFETCH(QList<int>, used);
        QFETCH(int, next);
        QCOMPARE(TFmAddModifyBankDlg::NextBankNo(used), next);
    }

    // The currency may change only while both balances are zero. The -250 row shows that a
    // negative amount locks it as well.
    void currencyEditable_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("bookBalance");
        QTest::addColumn<bool>("editable");
        QTest::newRow("empty") << qint64(0) << qint64(0) << true;
        QTest::newRow("bank balance") << qint64(1) << qint64(0) << false;
        QTest::newRow("uncleared payments") << qint64(0) << qint64(-250) << false;
    }
    void currencyEditable()
    {
        QFETCH(qint64, balance);
        QFETCH(qint64, bookBalance);
        QFETCH(bool, editable);
        QCOMPARE(TFmAddModifyBankDlg::CurrencyEditable(balance, bookBalance), editable);
    }

    // A new branch is refused from 1000 on, since it would be number 1001. A branch being
    // re-activated is already part of the count, so 1000 is still accepted and 1001 is not.
    void branchCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reactivating");
        QTest::addColumn<QString>("message");
        const QString full = QStringLiteral("You have reached the 1000 branch maximum");
        QTest::newRow("new at 999") << 999 << false << QString();
        QTest::newRow("new at 1000") << 1000 << false << full;
        QTest::newRow("re-activating at 1000") << 1000 << true << QString();
        QTest::newRow("re-activating at 1001") << 1001 << true << full;
    }
    void branchCount()
    {
        QFETCH(int, count);
        QFETCH(bool, reactivating);
        QFETCH(QString, message);
        // RaisedText returns an empty text when nothing is thrown, so a row with an empty message
        // expects the count to be accepted.
        QCOMPARE(RaisedText([&] { TfmAddModifyBranch::CheckBranchCount(count, reactivating); }), message);
    }

    // Numbers are listed with leading zeros up to eight digits; one that already has eight is
    // unchanged.
    void listedARCNo_data()
    {
        QTest::addColumn<qint64>("arcNo");
        QTest::addColumn<QString>("listed");
        QTest::newRow("short") << qint64(123) << "00000123";
        QTest::newRow("full") << qint64(12345678) << "12345678";
    }
    void listedARCNo()
    {
        QFETCH(qint64, arcNo);
        QFETCH(QString, listed);
        QCOMPARE(TFmAddModifyARCBranchDlg::ListedARCNo(arcNo), listed);
    }

    void bankDialog_data() { EngineRows(); }
    void bankDialog()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // Account 1 gets a payment below, 2 has a balance, and 5 is inactive and unused. The
        // numbers leave a gap at 3 for the new account.
        Bank(engine, agency, 1, "Y");
        Bank(engine, agency, 2, "Y", 5000);
        Bank(engine, agency, 5, "N");
        // Account 3 of another agency must neither be listed nor make number 3 count as taken.
        Bank(engine, agency + 1000, 3, "Y");
        // The payment has no amount, so it ties up account 1 without giving it a balance. The
        // number is built from the agency to stay unique among tests.
        m_dbs.Exec(engine, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Bank_LinkNo) values (:N, :A, 1)"),
                   {{"N", agency * 10}, {"A", agency}});
        TSetupSession session(m_dbs(engine), agency);
        TFmAddModifyBankDlg dlg(nullptr, session.Connection.get());
        // Differs from the USD of the seeded accounts, so the currency of a new account shows
        // where it came from.
        dlg.HomeCurrencyCode = QStringLiteral("CAD");
        dlg.show();
        // The dialog opens with active accounts only, 1 and 2. The click below brings in the
        // inactive account 5.
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);
        dlg.CheckBoxActiveOnly->click();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 3);

        // Used by a payment: no delete; a balance: neither currency nor delete.
        Select(dlg, "BankNo", 1);
        // Account 1 has no balance, so its currency stays open even though the payment blocks
        // deleting it.
        QVERIFY(dlg.EditCurrCode->isEnabled());
        QVERIFY(!dlg.DeleteButton->isEnabled());
        Select(dlg, "BankNo", 2);
        QVERIFY(!dlg.EditCurrCode->isEnabled());
        QVERIFY(!dlg.DeleteButton->isEnabled());
        Select(dlg, "BankNo", 5);
        QVERIFY(dlg.DeleteButton->isEnabled());

        // A new account takes the first free number of the agency.
        dlg.NewButton->click();
        QCOMPARE(dlg.EditCurrCode->text(), QStringLiteral("CAD"));
        Type(dlg.EditName, QStringLiteral("Savings"));
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 4);

        // Every account inactive is refused and nothing is saved.
        TClientDataSet &ds = dlg.AddUpdateQuery();
        // Record numbers start at 1. The rows are changed in the dataset itself, including the
        // account just added, which leaves no active one when Button1 tries to save.
        for (int r = 1; r <= ds.RecordCount(); ++r) {
            ds.SetRecNo(r);
            ds.Edit();
            ds.FieldByName(QStringLiteral("IsActive"))->SetAsString(QStringLiteral("N"));
            ds.Post();
        }
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("At Least One Bank Account Must Be Active.")});
        QVERIFY(dlg.isVisible());
        // The new account is missing too: what Add puts in the list reaches the table only when a
        // save by Button1 succeeds.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select BankNo from Bank where Agency_LinkNo=:A order by BankNo"), {{"A", agency}}),
                 QStringLiteral("1,2,5"));

        m_shown.clear();
        Select(dlg, "BankNo", 2);
        // List rows count from 0 and records from 1, hence the + 1. Edit must work on the record
        // that is selected, account 2.
        ds.SetRecNo(dlg.AddModifyListView->ItemIndex() + 1);
        ds.Edit();
        ds.FieldByName(QStringLiteral("IsActive"))->SetAsString(QStringLiteral("Y"));
        ds.Post();
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        // One active account is enough to save. Accounts 1, 3 and 5 keep the N set in the loop,
        // and the new one has filled the gap as number 3 with currency CAD.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select BankNo || ':' || IsActive || ':' || CurrCode || ':' || Balance from Bank "
                                                    "where Agency_LinkNo=:A order by BankNo"),
                             {{"A", agency}}),
                 QStringLiteral("1:N:USD:0,2:Y:USD:5000,3:N:CAD:0,5:N:USD:0"));
    }

    // An agency without accounts types its first one straight away: Add is offered, and
    // pressing New after typing keeps what was typed.
    void firstBankAccount_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("pressNew");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + QStringLiteral(" typed"))) << e << false;
            QTest::newRow(qPrintable(n + QStringLiteral(" New after typing"))) << e << true;
        }
    }
    void firstBankAccount()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, pressNew);
        const int agency = ++m_agency;
        TSetupSession session(m_dbs(engine), agency);
        TFmAddModifyBankDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 0);
        // Nothing has been typed yet, so there is nothing to add. Typing alone must enable the
        // button, without New being pressed first.
        QVERIFY(!dlg.AddButton->isEnabled());
        Type(dlg.EditName, QStringLiteral("First National Bank"));
        Type(dlg.EditAccountNo, QStringLiteral("12345"));
        Type(dlg.EditDescription, QStringLiteral("Operating account"));
        QVERIFY(dlg.AddButton->isEnabled());
        if (pressNew) {
            // Elsewhere New empties the fields, as bankACHSetup checks. Here the typed text
            // belongs to no saved account yet, and it must survive the click.
            dlg.NewButton->click();
            QCOMPARE(dlg.EditName->text(), QStringLiteral("First National Bank"));
            QVERIFY(dlg.AddButton->isEnabled());
        }
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 1);
        // The list shows the account's name and description whole, not cut to their headings.
        TCDSListView &list = *dlg.AddModifyListView;
        // Item views keep a margin of the style's focus frame width plus one pixel on both sides
        // of a text, so a column must be wider than the text by twice that.
        const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
        for (const QString &shown : {QStringLiteral("First National Bank"), QStringLiteral("Operating account")}) {
            // The column is found by its text, so the test does not depend on column order. It
            // stays -1 when the text is not shown at all.
            int column = -1;
            for (int c = 0; c < list.model()->columnCount(); ++c)
                if (list.model()->index(0, c).data().toString() == shown)
                    column = c;
            QVERIFY2(column >= 0, qPrintable(shown));
            QVERIFY2(list.columnWidth(column) >= list.fontMetrics().horizontalAdvance(shown) + margins,
                     qPrintable(QStringLiteral("%1: %2 px").arg(shown).arg(list.columnWidth(column))));
        }
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        // The agency had no accounts, so the first gets number 1. HomeCurrencyCode was not set in
        // this test, and the account is saved with USD.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select BankNo || ':' || Name || ':' || AccountNo || ':' || CurrCode "
                                            "from Bank where Agency_LinkNo=:A"),
                             {{"A", agency}}),
                 QStringLiteral("1:First National Bank:12345:USD"));
    }

    // What the bank wants in an ACH file's headers is kept with the account
    // through the window, shown again when the window is opened anew, and
    // upper-cased as typed; a new account starts without a descriptor line.
    void bankACHSetup_data() { EngineRows(); }
    void bankACHSetup()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        Bank(engine, agency, 1, "Y");
        TSetupSession session(m_dbs(engine), agency);
        {
            // The block destroys this dialog before a second one is opened on the same session, so
            // the later values have to come from what was saved.
            TFmAddModifyBankDlg dlg(nullptr, session.Connection.get());
            dlg.show();
            Select(dlg, "BankNo", 1);
            QVERIFY(!dlg.CheckBoxACHDescriptorLine->isChecked());
            Type(dlg.EditACHCompanyName, QStringLiteral("Globe Travel"));
            Type(dlg.EditACHCompanyID, QStringLiteral("1234567890"));
            Type(dlg.EditACHEntryDesc, QStringLiteral("payables"));
            dlg.CheckBoxACHDescriptorLine->click();
            QVERIFY(dlg.UpdateButton->isEnabled());
            // Update takes the typed values into the account's row. It has to come before New,
            // which empties the fields for the next account.
            dlg.UpdateButton->click();
            dlg.NewButton->click();
            QVERIFY(!dlg.CheckBoxACHDescriptorLine->isChecked());
            QVERIFY(dlg.EditACHCompanyName->text().isEmpty());
            Type(dlg.EditName, QStringLiteral("Savings"));
            dlg.AddButton->click();
            dlg.Button1->click();
            QCOMPARE(m_shown, QStringList());
        }
        // Oracle stores an empty text as null and Firebird does not, so nullif and coalesce turn
        // both into '-'. Without coalesce, one null would make the whole joined text null in
        // Firebird.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select BankNo || ':' || coalesce(nullif(ACHCompanyName, ''), '-') || ':' || "
                                            "coalesce(nullif(ACHCompanyID, ''), '-') || ':' || "
                                            "coalesce(nullif(ACHEntryDesc, ''), '-') || ':' || "
                                            "coalesce(ACHDescriptorLine, '-') from Bank where Agency_LinkNo=:A order by BankNo"),
                             {{"A", agency}}),
                 QStringLiteral("1:GLOBE TRAVEL:1234567890:PAYABLES:Y,2:-:-:-:N"));
        // Opened after the save, this dialog has to show the upper-cased texts and the ticked box
        // for account 1 again.
        TFmAddModifyBankDlg again(nullptr, session.Connection.get());
        again.show();
        Select(again, "BankNo", 1);
        QCOMPARE(again.EditACHCompanyName->text(), QStringLiteral("GLOBE TRAVEL"));
        QCOMPARE(again.EditACHEntryDesc->text(), QStringLiteral("PAYABLES"));
        QVERIFY(again.CheckBoxACHDescriptorLine->isChecked());
    }

    // Tests the limit at its edge through the dialog: with 999 branches New is accepted, with 1000
    // it is refused.
    void branchMaximum_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" 999"))) << e << 999 << QString();
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" 1000")))
                << e << 1000 << QStringLiteral("You have reached the 1000 branch maximum");
        }
    }
    void branchMaximum()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, count);
        QFETCH(QString, message);
        const int agency = ++m_agency;
        Branches(engine, agency, count);
        // Inactive ones count too.
        m_dbs.Exec(engine, QStringLiteral("update Branch set IsActive='N' where Agency_LinkNo=:A and BranchNo>=10"), {{"A", agency}});
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyBranch dlg(nullptr, session.Connection.get());
        dlg.show();
        // Only branches 0 to 9 are still active, so 10 rows are listed however many exist. A limit
        // that counted listed rows would never be reached here.
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 10);
        // Selecting a branch fills the number label, which is what makes the last check able to
        // tell an accepted New from a refused one.
        Select(dlg, "BranchNo", 3);
        dlg.NewButton->click();
        // Joining an empty list gives an empty text, so one comparison serves both the accepted
        // and the refused case.
        QCOMPARE(m_shown.join(QString()), message);
        // A refused New leaves the branch shown.
        QCOMPARE(dlg.LabelBranchNoValue->text().isEmpty(), message.isEmpty());
    }

    void branchDialog_data() { EngineRows(); }
    void branchDialog()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // Makes branches 0 to 3. Branch 3 then becomes inactive and branch 1 gets an invoice,
        // which leaves 2 as the listed one that may be deleted.
        Branches(engine, agency, 4);
        m_dbs.Exec(engine, QStringLiteral("update Branch set IsActive='N' where Agency_LinkNo=:A and BranchNo=3"), {{"A", agency}});
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo) values (:N, :A, 1)"),
                   {{"N", agency * 10}, {"A", agency}});
        TSetupSession session(m_dbs(engine), agency);
        // Version 4 shows the tax number field but neither rate, the same as its row in
        // countryVersions_data.
        TfmAddModifyBranch dlg(nullptr, session.Connection.get(), 4, QStringLiteral("GST No"));
        dlg.show();
        QVERIFY(!dlg.EditGSTRate->isVisible());
        QVERIFY(!dlg.EditQSTRate->isVisible());
        QVERIFY(dlg.EditMisc1->isVisible());
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 3);
        Select(dlg, "BranchNo", 1);
        QVERIFY(!dlg.DeleteButton->isEnabled());
        Select(dlg, "BranchNo", 2);
        QVERIFY(dlg.DeleteButton->isEnabled());

        // The new branch's number is free among all branches, inactive ones too.
        dlg.NewButton->click();
        // New suggests 1 as the next invoice number. The field is cleared before typing so that
        // the 1 does not become part of the new number.
        QCOMPARE(dlg.EditSalesInvoiceNo->text(), QStringLiteral("1"));
        // Invoice numbers are 64-bit: ten digits are kept whole.
        dlg.EditSalesInvoiceNo->clear();
        // The value is above 4294967295, so it would not survive being passed through a 32-bit
        // integer anywhere on its way to the table.
        Type(dlg.EditSalesInvoiceNo, QStringLiteral("9999999999"));
        Type(dlg.EditName, QStringLiteral("Downtown"));
        Type(dlg.EditMisc1, QStringLiteral("r1234"));
        QVERIFY(dlg.AddButton->isEnabled());
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        // Numbers 0 to 3 are taken. Looking only at the listed branches would give 3, which the
        // inactive branch already has.
        QCOMPARE(dlg.LabelBranchNoValue->text(), QStringLiteral("4"));
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        // The tax number typed as r1234 is stored in upper case, and the new branch sorts after
        // the last one, with SortNo 5 following 4.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select BranchNo || ':' || Name || ':' || coalesce(Misc1, '-') || ':' || SortNo from "
                                            "Branch where Agency_LinkNo=:A order by BranchNo"),
                             {{"A", agency}}),
                 QStringLiteral("0:Branch 0:-:1,1:Branch 1:-:2,2:Branch 2:-:3,3:Branch 3:-:4,4:Downtown:R1234:5"));
        // Adding a branch must also create its one print defaults row, like those that Branches
        // writes for the seeded ones.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from ItinInvDefaults where Agency_LinkNo=:A and Branch_LinkNo=4"),
                             {{"A", agency}}).toInt(),
                 1);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where Agency_LinkNo=:A and "
                                                    "BranchNo=4"),
                             {{"A", agency}})
                     .toLongLong(),
                 Q_INT64_C(9999999999));
    }

    void countryVersions_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("rates");
        QTest::addColumn<bool>("taxNo");
        QTest::newRow("1") << 1 << false << false;
        QTest::newRow("2") << 2 << true << true;
        QTest::newRow("4") << 4 << false << true;
        QTest::newRow("8") << 8 << false << true;
        QTest::newRow("9") << 9 << false << false;
    }
    void countryVersions()
    {
        QFETCH(int, version);
        QFETCH(bool, rates);
        QFETCH(bool, taxNo);
        // One engine is enough, because the rows differ only in the version number handed to the
        // dialog and not in any stored data.
        const TSqlEngine engine = TestDatabases::Engines().first();
        TSetupSession session(m_dbs(engine), ++m_agency);
        TfmAddModifyBranch dlg(nullptr, session.Connection.get(), version);
        // isVisible is false for every child of a window that has not been shown, so the dialog
        // must be shown before the fields are checked.
        dlg.show();
        QCOMPARE(dlg.EditGSTRate->isVisible(), rates);
        QCOMPARE(dlg.EditQSTRate->isVisible(), rates);
        QCOMPARE(dlg.EditMisc1->isVisible(), taxNo);
        QCOMPARE(dlg.LabelMisc1->isVisible(), taxNo);
    }

    void glBranchDialog_data() { EngineRows(); }
    void glBranchDialog()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        for (int n : {1, 2})
            m_dbs.Exec(engine, QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name, AllowSTP) values (:N, :A, :NAME, 'Y')"),
                       {{"N", n}, {"A", agency}, {"NAME", QStringLiteral("Ledger %1").arg(n)}});
        // This journal line uses G/L branch 1, so that branch cannot be deleted, while branch 2
        // can.
        m_dbs.Exec(engine, QStringLiteral("insert into JEDtl (JEDtlNo, Agency_LinkNo, GL_LinkNo, Branch_LinkNo) values (:N, :A, 1100, 1)"),
                   {{"N", 800000 + agency}, {"A", agency}});
        TSetupSession session(m_dbs(engine), agency);
        TfmAddModifyGLBranchDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);
        Select(dlg, "GLBranchNo", 1);
        QVERIFY(!dlg.DeleteButton->isEnabled());
        Select(dlg, "GLBranchNo", 2);
        QVERIFY(dlg.DeleteButton->isEnabled());

        // Branch 2 is still selected. Typing another number over its own is enough to offer Add,
        // even when that number turns out to be taken.
        Type(dlg.EditGLBranchNo, QStringLiteral("1"));
        QVERIFY(dlg.AddButton->isEnabled());
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Duplicate G/L Branch Number")});
        // After the refusal Add is off and no row has been added. Typing a different number makes
        // it usable again.
        QVERIFY(!dlg.AddButton->isEnabled());
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);

        // A new branch carries the hidden flag of the one shown before it.
        m_shown.clear();
        Type(dlg.EditGLBranchNo, QStringLiteral("3"));
        Type(dlg.EditName, QStringLiteral("Ledger 3"));
        dlg.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        Select(dlg, "GLBranchNo", 2);
        dlg.DeleteButton->click();
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        // Branch 2 is gone and 3 has AllowSTP 'Y', taken over from the branch that was shown when
        // its number was typed.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select GLBranchNo || ':' || AllowSTP from GLBranch where Agency_LinkNo=:A order by GLBranchNo"),
                             {{"A", agency}}),
                 QStringLiteral("1:Y,3:Y"));
    }

    void arcDialog_data() { EngineRows(); }
    void arcDialog()
    {
        QFETCH(TSqlEngine, engine);
        const int agency = ++m_agency;
        // 123 is short enough to show the zero padding and is used by the invoice below; 4567 is
        // unused and can be deleted.
        for (int n : {123, 4567})
            m_dbs.Exec(engine, QStringLiteral("insert into ARCBranch (ARCNo, Agency_LinkNo, Name, IsSTP) values (:N, :A, :NAME, 'N')"),
                       {{"N", n}, {"A", agency}, {"NAME", QStringLiteral("Agency %1").arg(n)}});
        // The + 1 keeps the number apart from the agency * 10 pattern used for the invoice in
        // branchDialog.
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, ARC_LinkNo) values (:N, :A, 123)"),
                   {{"N", agency * 10 + 1}, {"A", agency}});
        TSetupSession session(m_dbs(engine), agency);
        TFmAddModifyARCBranchDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);
        Select(dlg, "ARCNo", 123);
        QString listed;
        // Calls the list's text callback directly for column 0. Select has just made 123 the
        // current record, and the text comes back through the last argument.
        dlg.AddModifyListView->OnGetFieldText(*dlg.AddModifyListView, 0, listed);
        QCOMPARE(listed, QStringLiteral("00000123"));
        QVERIFY(!dlg.DeleteButton->isEnabled());
        Select(dlg, "ARCNo", 4567);
        QVERIFY(dlg.DeleteButton->isEnabled());

        Type(dlg.EditARCNo, QStringLiteral("123"));
        dlg.AddButton->click();
        // The wording is looked up with the same key and default text, so the check holds whatever
        // %STRARC% is translated to.
        QCOMPARE(m_shown, QStringList{Translate::TranslationManager().LookupString(
                              QStringLiteral("DupeARCNoMsg"), QStringLiteral("Duplicate %STRARC% Number"))});
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);

        m_shown.clear();
        Type(dlg.EditARCNo, QStringLiteral("89"));
        Type(dlg.EditName, QStringLiteral("Airport"));
        dlg.AddButton->click();
        Select(dlg, "ARCNo", 4567);
        dlg.DeleteButton->click();
        dlg.Button1->click();
        QCOMPARE(m_shown, QStringList());
        // 4567 has been deleted and 89 added. The order is numeric; as text, 123 would come before
        // 89.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ARCNo from ARCBranch where Agency_LinkNo=:A order by ARCNo"), {{"A", agency}}),
                 QStringLiteral("89,123"));
    }
};

// Supplies main with a QApplication, which the dialogs need. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_BankBranch)
#include "tst_BankBranch.moc"
