/*
 * Drives the processor dialog and the cards dialog opened from it by typing into their edits and
 * clicking their buttons, then reads the tables with plain SQL to see what was saved. The tests
 * share one set of databases, created once per engine, so a test that touches the tables empties
 * them first and then opens its own session. Messages raised through ControlErrors are collected
 * in m_shown, which starts empty for each data row, so a test can compare the text of a refusal or
 * show that there was none. Stored rows are prepared through the data module, and saved
 * credentials are read back through it.
 */
#include "CardProcessorRows.h"
#include "SetupFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TShellActions.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "setup/ui/TFmCCProcessorSetupDlg.h"
#include "setup/ui/TfmCCProcessorCardsDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace CardProcessorRows;

// The card processor dialogs offscreen over two-tier sessions on each
// engine: what they refuse, what their Ok stores, and that a Terminal ID
// is never shown nor rewritten unless typed.
class tst_CardProcessorDialogs : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages the error handler has received since the last init(), oldest first. An empty list
    // means that nothing was refused.
    QStringList m_shown;

    // Removes the rows of every agency, not just agency 1. Several checks read Rate, Timeout or a
    // cipher without a where clause, so a row left by an earlier test would give them the wrong
    // value.
    void Clear(TSqlEngine e)
    {
        m_dbs.Exec(e, QStringLiteral("delete from CCProcessorCards"));
        m_dbs.Exec(e, QStringLiteral("delete from CCProcessors"));
    }
    // Replaces the text by real key events, so that the edit's own key handling runs as it would
    // for a user. An empty Text just leaves the edit cleared.
    static void Type(QLineEdit *Edit, const QString &Text)
    {
        Edit->selectAll();
        Edit->del();
        QTest::keyClicks(Edit, Text);
    }
    // Fills the edit area: processor type, branch (-1 blank), Bank ID, Terminal ID.
    static void Fill(TFmCCProcessorSetupDlg &Dlg, int Type_, int Branch, const QString &BankId, const QString &Pwd)
    {
        // The list position doubles as the stored type number: addChecks picks position 4 and then
        // looks for CCProcessorType_LinkNo=4.
        Dlg.ComboBoxProcessor->setCurrentIndex(Type_);
        Dlg.ComboBranch->SetBranchNo(Branch);
        // Qt sends activated only for a choice made by the user, so it is emitted by hand after
        // the branch is set in code; otherwise whatever the dialog does on that signal would not
        // run.
        emit Dlg.ComboBranch->activated(Dlg.ComboBranch->currentIndex());
        Type(Dlg.EditBankID, BankId);
        Type(Dlg.EditTerminalID, Pwd);
        Type(Dlg.EditTimeout, QStringLiteral("30"));
    }
    // Text the list displays in a cell, read from the view's model and therefore after any masking
    // done for display.
    static QString Cell(TCDSListView &View, int Row, int Column)
    {
        return View.model()->data(View.model()->index(Row, Column)).toString();
    }
    // Raw bytes of a cipher column, with no deciphering. There is no where clause, so the table
    // must hold exactly one processor when this is called. The column name is put into the text
    // because SQL cannot bind a name as a parameter.
    QByteArray Cipher(TSqlEngine e, const char *Column)
    {
        return m_dbs.Value(e, QStringLiteral("select %1 from CCProcessors").arg(QString::fromLatin1(Column)))
            .toByteArray();
    }

private slots:
    void initTestCase()
    {
        // The handler captures this, so cleanupTestCase has to replace it before the test object
        // goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        // These lists and the session values are shared by the whole process, so they are filled
        // once, before a dialog is built. Bank 1 and branch 3 have to be among them, because the
        // tests look for those numbers in the stored rows.
        TGlobalLookupLists &g = TGlobalLookupLists::Instance();
        g.BankList = {QStringLiteral("1\tOperating\tUSD\t1.0000\t0\tY\tFirst\t1\t2"),
                      QStringLiteral("2\tMerchant\tUSD\t1.0000\t0\tY\tSecond\t1\t2")};
        g.BranchList = {QStringLiteral("3\t3\tDowntown\t\tY\t1\t1\t\t1")};
        g.AllowedBankList = QStringLiteral("*");
        g.AllowedBranchList = QStringLiteral("*");
        TSessionValues::Current().DefaultCCMerchantBankNo = 1;
        m_dbs.Create(QStringLiteral("ccprocdlg"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // QtTest calls this before each data row as well as each test, so m_shown.value(0) is the
    // first message of the current row.
    void init() { m_shown.clear(); }

    // The action is looked up by its text, so a changed registration name shows up here and not
    // when compiling.
    void registeredForTheMenu() { QVERIFY(TShellActions::Has(QStringLiteral("TFmCCProcessorSetupDlg"))); }

    // "Other" is the last card entry and stored as 9; the others by position.
    void cardTypeNumbers_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("typeNo");
        QTest::newRow("American Express") << 0 << 0;
        QTest::newRow("UATP") << 5 << 5;
        QTest::newRow("Other") << 6 << 9;
    }
    // Checks both directions with the same pair, so the two functions stay inverses of each other:
    // position 6 gives number 9, and number 9 leads back to position 6.
    void cardTypeNumbers()
    {
        QFETCH(int, position);
        QFETCH(int, typeNo);
        QCOMPARE(TfmCCProcessorCardsDlg::CardTypeNo(position), typeNo);
        QCOMPARE(TfmCCProcessorCardsDlg::CardPosition(typeNo), position);
    }

    // What Add refuses with a processor for every branch of TicketMaster on
    // bank 1 already listed.
    void addChecks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("bankId");
        QTest::addColumn<QString>("message");
        const QString dup = QStringLiteral(
            "Duplicate CC Processor Entry -- Only One Instance Of Processor Per Bank/Branch Is Allowed");
        // The stored processor has type 2, branch -1 and Bank ID "a". Three blanks count as no
        // Bank ID. The duplicate row types "b", which shows that a differing Bank ID does not make
        // an entry distinct. Changing just the branch to 3, or just the type to 4, is enough to be
        // accepted, and an empty message stands for that.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " blank Bank ID") << e << 2 << 3 << QStringLiteral("   ")
                                                << QStringLiteral("Bank ID Must Be Specified");
            QTest::newRow(n + " same type, bank and branch") << e << 2 << -1 << QStringLiteral("b") << dup;
            QTest::newRow(n + " branch of its own") << e << 2 << 3 << QStringLiteral("b") << QString();
            QTest::newRow(n + " other type") << e << 4 << -1 << QStringLiteral("b") << QString();
        }
    }
    void addChecks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        QFETCH(int, branch);
        QFETCH(QString, bankId);
        QFETCH(QString, message);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Query(*session.Connection);
        Add(*dm, 2, -1, QStringLiteral("a"), QStringLiteral("a"));
        // The first processor must be in the database before the dialog opens, as the dialog is
        // expected to list it straight away.
        dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));

        TFmCCProcessorSetupDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 1);
        Fill(dlg, type, branch, bankId, QStringLiteral("pw"));
        dlg.AddButton->click();
        // value(0) yields an empty string when no message came, so the same comparison covers
        // refused and accepted rows.
        QCOMPARE(m_shown.value(0), message);
        QCOMPARE(dlg.AddModifyListView->ItemCount(), message.isEmpty() ? 2 : 1);
        // A refused entry ends here. An accepted one goes on to Ok, and exactly one row with the
        // new branch and type must then be stored.
        if (!message.isEmpty())
            return;
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from CCProcessors where Branch_LinkNo=:B and "
                                                     "CCProcessorType_LinkNo=:T"),
                             {{QStringLiteral("B"), branch}, {QStringLiteral("T"), type}})
                     .toInt(),
                 1);
    }

    // A processor and its cards added through both dialogs and saved by Ok:
    // the list hides the Terminal ID, "Other" is stored as 9, a second card
    // of one type is refused.
    void newProcessorWithCards_data() { EngineRows(); }
    void newProcessorWithCards()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        // Credentials at the end of the test raises an error without this right, so it is granted
        // before anything else is done.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        TFmCCProcessorSetupDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        QCOMPARE(dlg.ComboBoxProcessor->currentText(), QStringLiteral("TicketMaster"));
        // With no processor listed there is nothing to attach cards to; the button becomes
        // available after the Add below.
        QVERIFY(!dlg.CardsButton->isEnabled());
        Fill(dlg, 2, 3, QStringLiteral("merchant 7"), QStringLiteral("T-99"));
        dlg.AddButton->click();
        QVERIFY(m_shown.isEmpty());
        QVERIFY(dlg.CardsButton->isEnabled());
        // Eight stars stand for the four characters of "T-99", so the mask does not give away the
        // length of the ID either.
        QCOMPARE(Cell(*dlg.AddModifyListView, 0, 5), QStringLiteral("********"));
        QCOMPARE(Cell(*dlg.AddModifyListView, 0, 4), QStringLiteral("merchant 7"));

        bool cardsShown = false;
        // Stays at this text if the timer finds no cards dialog, so the comparison below then
        // fails with a readable reason.
        QString cardsOutcome = QStringLiteral("not shown");
        // The cards dialog is modal and holds up the click that opens it, so the work on it is
        // queued beforehand and runs from its event loop. Results are gathered in a string because
        // a failing QCOMPARE in the lambda would leave only the lambda, not the test.
        QTimer::singleShot(0, this, [&] {
            auto *cards = qobject_cast<TfmCCProcessorCardsDlg *>(QApplication::activeModalWidget());
            if (!cards)
                return;
            // Position 6 is "Other", the entry whose stored number, 9, differs from its position.
            cards->ComboBoxCardType->setCurrentIndex(6);
            emit cards->ComboBoxCardType->activated(6);
            Type(cards->EditRate, QStringLiteral("2.50"));
            Type(cards->EditTranFee, QStringLiteral("0.30"));
            cards->AddButton->click();
            // The same card is picked and added a second time. This must leave one row in the list
            // and put the duplicate message first in m_shown, which was empty until now.
            emit cards->ComboBoxCardType->activated(6);
            cards->AddButton->click();
            cardsOutcome = QStringList{m_shown.value(0), QString::number(cards->AddModifyListView->ItemCount()),
                                       Cell(*cards->AddModifyListView, 0, 0), Cell(*cards->AddModifyListView, 0, 1),
                                       Cell(*cards->AddModifyListView, 0, 2)}
                               .join(QLatin1Char('|'));
            // Closes the cards dialog, which lets the click on CardsButton return.
            cards->Button1->click();
        });
        dlg.CardsButton->click();
        QCOMPARE(cardsOutcome,
                 QStringLiteral("Duplicate Entry -- Only One Instance Of A Given Card Type Is Allowed|1|Other|2.50|0.30"));
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Fill sets no bank, so Bank_LinkNo=1 in this query also checks the bank the dialog chose
        // by itself.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select CCType_LinkNo from CCProcessorCards where Branch_LinkNo=3 "
                                                    "and CCProcessorType_LinkNo=2 and Bank_LinkNo=1"))
                     .toInt(),
                 9);
        // Rate and fee are stored as hundredths: 2.50 typed becomes 250, and 0.30 becomes 30.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Rate from CCProcessorCards")).toDouble(), 250.0);
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select TranFee from CCProcessorCards")).toDouble(), 30.0);
        auto dm = Query(*session.Connection);
        QCOMPARE(Credentials(*dm, 2, 3), qMakePair(QStringLiteral("merchant 7"), QStringLiteral("T-99")));
    }

    // Reopened, the Terminal ID is empty; which ciphers an update rewrites.
    void updateRewritesOnlyWhatIsTyped_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("terminalId");
        QTest::addColumn<bool>("pwdChanges");
        // An empty terminalId means that the edit is left untouched, not that an empty text is
        // typed into it.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " time-out only") << e << QString() << false;
            QTest::newRow(n + " new Terminal ID") << e << QStringLiteral("T-2") << true;
        }
    }
    void updateRewritesOnlyWhatIsTyped()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, terminalId);
        QFETCH(bool, pwdChanges);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        {
            auto dm = Query(*session.Connection);
            Add(*dm, 2, 3, QStringLiteral("bank 1"), QStringLiteral("T-1"));
            dm->ApplyUpdates(QStringLiteral("Credit Card Processors"));
        }
        // Both ciphers are kept from before the dialog opens; comparing bytes tells a column left
        // alone from one enciphered anew.
        const QByteArray user = Cipher(engine, "UserName_Encrypt");
        const QByteArray pwd = Cipher(engine, "Password_Encrypt");

        TFmCCProcessorSetupDlg dlg(nullptr, session.Connection.get());
        dlg.show();
        // The dialog opens with the stored row already loaded into the edits, so no row has to be
        // selected first.
        QCOMPARE(dlg.EditBankID->text(), QStringLiteral("bank 1"));
        QVERIFY(dlg.EditTerminalID->text().isEmpty());
        Type(dlg.EditTimeout, QStringLiteral("90"));
        if (!terminalId.isEmpty())
            Type(dlg.EditTerminalID, terminalId);
        QVERIFY(dlg.UpdateButton->isEnabled());
        QVERIFY(!dlg.DeleteButton->isEnabled());
        dlg.UpdateButton->click();
        QVERIFY(m_shown.isEmpty());
        dlg.Button1->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Timeout from CCProcessors")).toInt(), 90);
        // The Bank ID stood in its edit during the update, yet its cipher must stay the same
        // because the text was not changed.
        QCOMPARE(Cipher(engine, "UserName_Encrypt"), user);
        // Compares "has changed" with the expected flag, so a needless rewrite fails just as a
        // missing one does.
        QCOMPARE(Cipher(engine, "Password_Encrypt") != pwd, pwdChanges);
        auto dm = Query(*session.Connection);
        QCOMPARE(Credentials(*dm, 2, 3).second, pwdChanges ? terminalId : QStringLiteral("T-1"));
    }
};

// Creates the application object that widgets need. The moc file is included after it because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(tst_CardProcessorDialogs)
#include "tst_CardProcessorDialogs.moc"
