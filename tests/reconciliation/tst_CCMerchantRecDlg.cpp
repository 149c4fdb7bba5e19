/*
 * Drives the card-merchant reconciliation window through its own buttons and menu actions, once
 * per database engine for each test. The databases and global lists are set up once. Each test
 * then calls Fresh, which rewrites the items, resets the global values and opens a session, and,
 * except in criteria, Window, which fills the list straight away. SQL that the list must reflect
 * therefore has to run between those two calls. Callbacks on the window replace the questions,
 * messages and payment windows that would otherwise wait for a user. Results are checked both in
 * the window and by reading the database directly, because a hand mark can differ between the two
 * until it is saved.
 */
#include "../setup/NewSetupData.h"
#include "../setup/SetupFixture.h"
#include "CCGatewayFixture.h"
#include "CCMerchantItems.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBank.h"
#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalCCMerchantRec.h"
#include "reconciliation/ui/TfmCCMerchProcessingStatusDlg.h"
#include "reconciliation/ui/TfmCCMerchantRecDlg.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace CCMerchantItems;

// The card-merchant reconciliation window offscreen over a two-tier session
// on each engine: hand marks saved only after OK or Apply and the user's
// Yes, the merchant's settlement handed to the payment window, and the
// charge run through the local HTTPS double: approved items cleared and
// logged, declined ones rejected, others skipped, hand marks left unsaved.
class tst_CCMerchantRecDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages passed to the ControlErrors handler since the last Fresh. Tests that expect no
    // error check that it is empty and print its content when it is not, so a failure shows the
    // message itself.
    QStringList m_shown;

    // Binds the shared databases to one engine for the NewSetupData helpers. The engine is
    // captured by value but the databases through this, so the result must not outlive the test
    // object.
    NewSetupData::TDb Db(TSqlEngine e)
    {
        return {[this, e](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                [this, e](const QString &Sql, const QVariantMap &P) { return m_dbs.Value(e, Sql, P); }};
    }

    // The items again, the G/L setup of the settlement's four accounts.
    std::unique_ptr<TSetupSession> Fresh(TSqlEngine e)
    {
        // The session comes before WriteItems because the item writer needs this session's
        // database for encrypting and masking the card texts.
        auto s = std::make_unique<TSetupSession>(m_dbs(e), 1);
        TBaseDatabaseDataModule &db = *s->Database;
        // The right to read full card numbers is set on this session's permissions object, so each
        // new session needs it again. chargeRun later counts the log entries that such reads
        // leave.
        db.KDVUserPermissions().EnableViewFullCCNo = true;
        // The SQL goes through m_dbs while encryption and masking go through the session, so the
        // stored card texts are ones the window's own session can decrypt.
        WriteItems([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                   [&](const QString &Plain) { return db.EncryptParam(Plain); },
                   [&](const QString &Plain) { return db.MaskNo(Plain, true); });
        // Emptied first because merchantReceipt deletes single accounts to provoke errors. Without
        // a rewrite, a missing account would carry over into the tests that follow.
        m_dbs.Exec(e, QStringLiteral("delete from GLSetup"));
        for (const QVariantList &g : QList<QVariantList>{{6, 1250, "CC Merchant Receivables"},
                                                         {8, 2300, "GST Payable"},
                                                         {11, 5100, "CC Merchant Fee"},
                                                         {12, 5110, "CC Merchant Discount"}})
            NewSetupData::AddGLSetup(Db(e), 7, g[0].toInt(), g[1], g[2].toString());
        // These three are process-wide and merchantReceipt changes them for its rows, so they are
        // put back here and not at the end of that test, where an early return on a failed check
        // would skip it.
        TSessionValues::Current().CountryVersionNo = 1;
        TGlobalDefaults::Instance().AllowBranch = 0;
        TGlobalDefaults::Instance().GSTRate = 0;
        // Cleared as the last step, so messages from an earlier test or from the setup above do
        // not count against the test that is starting.
        m_shown.clear();
        return s;
    }

    // Bank 1, cleared 1 to 31 March, every cleared state; items marked
    // cleared get 1 March.
    static std::unique_ptr<TfmCCMerchantRecDlg> Window(TSetupSession &S)
    {
        // The window uses the session's connection through a raw pointer. Tests declare the
        // session before the window, so the window is destroyed first.
        auto dlg = std::make_unique<TfmCCMerchantRecDlg>(nullptr, false, S.Connection.get());
        dlg->ComboBankNo->SetBankNo(1);
        dlg->DateClearedFrom->SetValue(QDate(2026, 3, 1));
        dlg->DateClearedTo->SetValue(QDate(2026, 3, 31));
        // The window starts on Not Cleared, as criteria checks. Index 0 lifts that filter, so 502,
        // which is cleared already, is listed too and the list has five items instead of four.
        dlg->ClearedStatus->setCurrentIndex(0);
        // Answers Yes to every question so that saving goes on without a user. Tests about the
        // question itself assign their own callback after this function returns.
        dlg->AskYesNo = [](const QString &) { return true; };
        // Runs last because it reads the criteria set above. The rows are a copy from this moment:
        // SQL run later is not seen until the window reads the item again.
        dlg->Query();
        return dlg;
    }
    // Flips the cleared mark of one item in the window's data, as a user would by hand; the
    // database is untouched until the marks are saved. A failed QVERIFY here leaves this helper
    // and not the calling test, which goes on with the failure recorded.
    static void Toggle(TfmCCMerchantRecDlg &Dlg, qint64 PaymentNo)
    {
        QVERIFY(Dlg.CCMerchDM().MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), PaymentNo));
        Dlg.InvertRecord();
    }
    // Looks up the item first because StatusText describes the current record. The cursor stays on
    // that item afterwards, so code that depends on the current record has to locate its own
    // again. The marker text keeps an unlisted item apart from one with an empty status.
    static QString Status(TfmCCMerchantRecDlg &Dlg, qint64 PaymentNo)
    {
        if (!Dlg.CCMerchDM().MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), PaymentNo))
            return QStringLiteral("<not listed>");
        return Dlg.StatusText();
    }
    QVariant Value(TSqlEngine e, const QString &Sql) { return m_dbs.Value(e, Sql); }
    // Reads the saved date, not the one in the window. A null date gives an invalid QDateTime, so
    // tests use isValid to ask whether the item is cleared in the database.
    QDateTime Cleared(TSqlEngine e, qint64 No)
    {
        return Value(e, QStringLiteral("select DateCleared from Payment where PaymentNo=%1").arg(No)).toDateTime();
    }
    // Filtering on the Charge action leaves out other log entries about the same record. The text
    // is empty when no charge was logged, which is how tests check that an item was skipped.
    QString ChargeLog(TSqlEngine e, qint64 No)
    {
        return m_dbs.Texts(e, QStringLiteral("select Description from ChangeLog where LogAction='Charge' and RecNo=%1 "
                                             "order by ChangeLogNo")
                                  .arg(No));
    }

private slots:
    void initTestCase()
    {
        // Collects error messages in place of showing them, since a message box would stop an
        // unattended run. The handler captures this, so cleanupTestCase has to remove it.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        // The lists are filled by hand because no logon takes place in these tests. Their entries
        // are tab-separated, with empty columns kept so that the later ones stay in position.
        lists.AllowedBankList = QStringLiteral("*");
        lists.AllowedBranchList = QStringLiteral("*");
        lists.BranchList = {QStringLiteral("1\tMAIN\tMain\t\tY\t3\t1"), QStringLiteral("2\tNORTH\tNorth\t\tY\t4\t1")};
        lists.BankList = {QStringLiteral("1\tMerchant\tUSD\t1\t\tY\tMerchant\t\t"),
                          QStringLiteral("2\tOperating\tUSD\t1\t\tY\tOperating\t\t")};
        m_dbs.Create(QStringLiteral("ccmerchdlg"));
        // The fixed setup is written once per engine, while the items, which tests change, are
        // rewritten by Fresh.
        for (TSqlEngine e : TestDatabases::Engines())
            WriteSetup([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); });
    }
    void cleanupTestCase()
    {
        // Removed before the databases are cleared and before this object goes away, because the
        // handler writes to m_shown.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }

    // Qt Test calls the slot with the _data suffix before the test of the same name. EngineRows
    // supplies the engine column that QFETCH reads, so the test runs once for each engine.
    void criteria_data() { EngineRows(); }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        // Built directly and not through Window, because the defaults checked next are values that
        // Window would overwrite.
        TfmCCMerchantRecDlg dlg(nullptr, false, s->Connection.get());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("CC Merchant Reconciliation"));
        QCOMPARE(dlg.DateClearedFrom->Value(), QDate::currentDate());
        QCOMPARE(dlg.ClearedStatus->currentText(), QStringLiteral("Not Cleared"));
        QCOMPARE(dlg.ComboBoxProcessorType->currentText(), QStringLiteral("All"));
        QVERIFY(dlg.CCMerchantPaymentCheckBox->isChecked());
        dlg.ComboBankNo->SetBankNo(1);
        dlg.DateClearedFrom->SetValue(QDate(2026, 3, 1));
        // An empty text means that the query raised nothing. The end date and the status filter
        // keep their defaults here, so 502 is missing from the count.
        QCOMPARE(RaisedText([&] { dlg.Query(); }), QString());
        QCOMPARE(dlg.ListView->ItemCount(), 4); // 501, 508, 509, 510: uncleared
        // An empty start date must be refused with a message and not be taken as an open range.
        dlg.DateClearedFrom->SetValue(QDate());
        QCOMPARE(RaisedText([&] { dlg.Query(); }), QStringLiteral("Date Cleared Starting Date Must Be Specified"));
    }

    void statusTexts_data() { EngineRows(); }
    void statusTexts()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        // 501 gets both a clearing date and a successful charge, which shows that Charged takes
        // precedence over Cleared. 502 has a date without a logged charge and stays Cleared.
        m_dbs.Exec(engine, QStringLiteral("update Payment set DateCleared='2026-03-05' where PaymentNo=501"));
        s->Database->LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("Charge"), 501,
                            QStringLiteral("Processor=NTC, Authorization=123456"), {}, {}, {}, {});
        s->Database->LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("Charge"), 508,
                            QStringLiteral("Processor=NTC, Failed, Error=DECLINED"), {}, {}, {}, {});
        // An attempt row without a matching Charge entry in the log is a charge that was begun and
        // whose result is not known. The status has to say so, as the card may have been debited.
        m_dbs.Exec(engine, QStringLiteral("insert into CCChargeAttempt (Payment_LinkNo, Agency_LinkNo, AttemptNo) values "
                                          "(510, 1, 1)"));
        // Opened after the rows above are written, since the status is worked out from what the
        // query reads.
        auto dlg = Window(*s);
        QCOMPARE(Status(*dlg, 510), QStringLiteral("Charge Outcome Unknown"));
        QCOMPARE(Status(*dlg, 501), QStringLiteral("Charged"));
        QCOMPARE(Status(*dlg, 502), QStringLiteral("Cleared"));
        QCOMPARE(Status(*dlg, 508), QStringLiteral("Rejected"));
        // 509 has no clearing date, no logged charge and no attempt, so its status is empty.
        QCOMPARE(Status(*dlg, 509), QString());
    }

    // The list printed with its totals under it: cleared receipts and
    // disbursements, their sum, the rest as open, the statement and the variance.
    void printedTotals_data() { EngineRows(); }
    void printedTotals()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        QTemporaryDir dir;
        QStringList opened;
        // Catches the name of the produced file in place of opening it in a viewer. The hook is
        // static, so it applies to every report dialog until it is reset.
        TfmBaseReportDlg::OpenFile = [&](const QString &F) { opened << F; };
        auto dlg = Window(*s);
        // Marking 501 adds its 100.00 to the 25.00 of 502, which is cleared already, giving
        // receipts of 125.00. The open total of 55.00 is what 508, 509 and 510 add up to.
        Toggle(*dlg, 501);
        // Amounts are whole hundredths: 13000 is 130.00, and 13000 less the cleared 12500 leaves
        // the variance of 500, printed as 5.00.
        dlg->EditStmtBalance->SetValue(13000);
        dlg->UpdateBalances();
        QCOMPARE(dlg->EditVariance->Value(), qint64(500));
        dlg->PrintList(3);
        // The hook refers to a local list, so it is taken off as soon as the printing is done.
        TfmBaseReportDlg::OpenFile = {};
        QCOMPARE(opened.size(), 1);
        QFile f(opened.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList totals;
        // Totals are recognised by their colon, apart from the bank line. Other headings may
        // contain one too, so the check below takes the last six. simplified reduces the alignment
        // padding to single blanks, which leaves the column widths out of the comparison.
        for (const QString &line : QString::fromLatin1(f.readAll()).split(u'\n'))
            if (line.contains(u':') && !line.contains(QStringLiteral("Bank:")))
                totals << line.simplified();
        QCOMPARE(totals.mid(totals.size() - 6),
                 QStringList({QStringLiteral("Cleared Receipts: 125.00"), QStringLiteral("Cleared Disbursements: 0.00"),
                              QStringLiteral("Cleared Total: 125.00"), QStringLiteral("Open Total: 55.00"),
                              QStringLiteral("Statement Balance: 130.00"),
                              QStringLiteral("Variance From Statement: 5.00")}));
    }

    // OK and Apply save hand marks only after the user's Yes; OK then offers
    // the settlement and closes.
    void marksWaitForConfirmation_data() { EngineRows(); }
    // Goes through refusal first and consent second with the same mark. Refusing on Apply or OK
    // must leave the database, the Saved flag and the settlement alone while the mark stays
    // pending, so that the later Yes still has something to save.
    void marksWaitForConfirmation()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        auto dlg = Window(*s);
        int receipts = 0;
        QStringList questions;
        bool answer = false;
        // Answer is captured by reference, so setting it to true further down changes the reply
        // without a new callback.
        dlg->AskYesNo = [&](const QString &Q) {
            questions << Q;
            return answer;
        };
        dlg->EnterReceipt = [&](const TfmCCMerchantRecDlg::TMerchantReceipt &) { return ++receipts; };
        Toggle(*dlg, 501);
        dlg->BtnApplyClick();
        // 502 is cleared in the database and was not touched, so it is not counted; the question
        // counts changes, not cleared items.
        QCOMPARE(questions.value(0),
                 QStringLiteral("1 Payment(s) Will Be Marked Cleared and 0 Will Be Marked Uncleared. Continue?"));
        QVERIFY(!Cleared(engine, 501).isValid());
        dlg->BtnOkClick();
        QVERIFY(!Cleared(engine, 501).isValid());
        QCOMPARE(receipts, 0);
        QVERIFY(!dlg->Saved());
        answer = true;
        dlg->BtnApplyClick();
        // The saved date is the start of the clearing range set in Window, 1 March, and not the
        // day on which the test runs.
        QCOMPARE(Cleared(engine, 501), Day(3, 1));
        QCOMPARE(receipts, 0);
        // isVisibleTo asks whether the box would appear once the window does, which works although
        // this test does not show the window.
        QVERIFY(dlg->GroupBox1->isVisibleTo(dlg.get()));
        // Nothing changed since: no question, the settlement is offered and the window closes.
        questions.clear();
        dlg->BtnOkClick();
        QVERIFY(questions.isEmpty());
        QCOMPARE(receipts, 1);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QVERIFY(m_shown.isEmpty());
    }

    // Each row gives SQL to run, items to toggle and the expected settlement as one text. 502
    // starts out cleared, so toggling it takes it out of the settlement, while toggling 501 puts
    // it in.
    void merchantReceipt_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("setup");   // SQL run before the query
        QTest::addColumn<QString>("toggles"); // items toggled in this order
        QTest::addColumn<int>("country");
        QTest::addColumn<int>("branchMode");
        QTest::addColumn<QString>("expected"); // type amount branch payee fee-default; entry: A1 A2 A3 A4 A5
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // 501: 100.00 on branch 1 through NTC at 2.50 % and 0.30; 502:
            // 25.00 on branch 2 (cleared already) through TicketMaster at 3.00 %.
            QTest::newRow(n + " one branch") << e << QString() << QStringLiteral("502,501") << 1 << 0
                                             << QStringLiteral("1 9720 1 300 -280; 9720 -10000 30 250 0") << 0
                                             << QString();
            // 502 stays cleared, so the total is 10000 + 2500 = 12500. The discounts are 250 + 75
            // = 325 and the fee of 30 comes from 501, which leaves 12500 - 355 = 12145. With two
            // branches involved, the branch is given as -1.
            QTest::newRow(n + " two branches: no branch")
                << e << QString() << QStringLiteral("501") << 1 << 0
                << QStringLiteral("1 12145 -1 300 -355; 12145 -12500 30 325 0") << 0 << QString();
            // The amounts are those of the first row, but this branch mode puts them in slot 3 of
            // the entry array and not in slot 0.
            QTest::newRow(n + " by G/L branch") << e << QString() << QStringLiteral("502,501") << 1 << 3
                                                << QStringLiteral("1 9720 1 300 -280; 9720 -10000 30 250 0") << 3
                                                << QString();
            // The rate of 500 means 5 %. It applies to the fee of 30 and not to the discount: 1.5
            // is rounded to 2, so the deductions are 282 and the payment is 9718. The other rows
            // run with the same rate but country 1 and show no tax.
            QTest::newRow(n + " GST on the fees") << e << QString() << QStringLiteral("502,501") << 2 << 0
                                                  << QStringLiteral("1 9718 1 300 -282; 9718 -10000 30 250 2") << 0
                                                  << QString();
            // 509 has no amount but its fee: the agency owes the processor.
            QTest::newRow(n + " deductions above the cleared total: a payment made")
                << e << QString() << QStringLiteral("502,509") << 1 << 0
                << QStringLiteral("2 30 1 300 -30; -30 0 30 0 0") << 0 << QString();
            // 508 is marked by hand but its latest charge failed, so it adds nothing. With 502
            // unmarked no item remains, and the settlement is still offered, with amount 0 and
            // with -1 for both branch and payee.
            QTest::newRow(n + " declined items cleared by hand are left out")
                << e
                << QStringLiteral("insert into ChangeLog (ChangeLogNo, TableName, LogAction, RecNo, Description, "
                                  "Agency_LinkNo) values (1, 'PAYMENT', 'Charge', 508, 'Processor=NTC, Failed, "
                                  "Error=DECLINED', 1)")
                << QStringLiteral("502,508") << 1 << 0 << QStringLiteral("1 0 -1 -1 0; 0 0 0 0 0") << 0 << QString();
            QTest::newRow(n + " no receivables account")
                << e << QStringLiteral("delete from GLSetup where SetupNumber=6") << QStringLiteral("501") << 1 << 0
                << QString() << 0 << QStringLiteral("G/L Account Not Specified: CC Merchant");
            // Nothing is toggled, so only 502 counts, with a discount of 75 and no fee. The fee
            // account is required all the same, because it is also the default account for the
            // deductions.
            QTest::newRow(n + " only a discount still needs the fee account")
                << e << QStringLiteral("delete from GLSetup where SetupNumber=11") << QString() << 1 << 0 << QString()
                << 0 << QStringLiteral("G/L Account Not Specified: CC Merchant Fee");
            QTest::newRow(n + " no discount account")
                << e << QStringLiteral("delete from GLSetup where SetupNumber=12") << QStringLiteral("502,501") << 1
                << 0 << QString() << 0 << QStringLiteral("G/L Account Not Specified: CC Merchant Discount");
        }
    }
    void merchantReceipt()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setup);
        QFETCH(QString, toggles);
        QFETCH(int, country);
        QFETCH(int, branchMode);
        QFETCH(QString, expected);
        QFETCH(int, entry);
        QFETCH(QString, error);
        auto s = Fresh(engine);
        // Runs after Fresh, which would overwrite the changed accounts, and before Window, which
        // reads the charge log with the items.
        if (!setup.isEmpty())
            m_dbs.Exec(engine, setup);
        TSessionValues::Current().CountryVersionNo = country;
        TGlobalDefaults::Instance().AllowBranch = branchMode;
        TGlobalDefaults::Instance().GSTRate = 500;
        auto dlg = Window(*s);
        for (const QString &t : toggles.split(u',', Qt::SkipEmptyParts))
            Toggle(*dlg, t.toLongLong());
        QList<TfmCCMerchantRecDlg::TMerchantReceipt> entered;
        // Records what the window would pass to the payment entry, so that the amounts can be
        // checked without entering a payment.
        dlg->EnterReceipt = [&](const TfmCCMerchantRecDlg::TMerchantReceipt &R) {
            entered << R;
            return qint64(0);
        };
        dlg->BtnOkClick();
        // The marks are saved before the settlement is worked out.
        QCOMPARE(Cleared(engine, 502).isValid(), !toggles.contains(QStringLiteral("502")));
        if (!error.isEmpty()) {
            QCOMPARE(m_shown, QStringList{error});
            QVERIFY(entered.isEmpty());
            return;
        }
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u';')));
        QCOMPARE(entered.size(), 1);
        const auto &r = entered.first();
        const TJEPayAmtRec &a = r.Preset.JEPayAmtArray.at(size_t(entry));
        // Ten values are joined into one text so that a mismatch shows the whole settlement at
        // once. Qt reads %10 as one two-digit marker and not as %1 followed by a zero.
        const QString got = QStringLiteral("%1 %2 %3 %4 %5; %6 %7 %8 %9 %10")
                                .arg(r.PayType)
                                .arg(r.Amount)
                                .arg(r.BranchNo)
                                .arg(r.PayeeProfileNo)
                                .arg(r.DefaultTo2Amt)
                                .arg(a.Amount1)
                                .arg(a.Amount2)
                                .arg(a.Amount3)
                                .arg(a.Amount4)
                                .arg(a.Amount5);
        QCOMPARE(got, expected);
        // Each account belongs to the amount with the same number: 2 is the receivable, 3 the fee,
        // 4 the discount and 5 the GST. The accounts are the same in every row without an error,
        // also where an amount is zero. The first stays at -1.
        QCOMPARE(r.Preset.GLNo1, -1);
        QCOMPARE(r.Preset.GLNo2, 1250);
        QCOMPARE(r.Preset.GLNo3, 5100);
        QCOMPARE(r.Preset.GLNo4, 5110);
        QCOMPARE(r.Preset.GLNo5, 2300);
        QCOMPARE(r.DefaultGLNo, 1250);
        QCOMPARE(r.DefaultTo2GLNo, 5100);
    }

    // Every uncleared NTC item with an amount is charged once through the
    // double: approved ones are cleared on the clearing date with the
    // authorization behind the card text (when it fits) and logged;
    // declined ones are rejected and logged. Zero and cleared items are not
    // sent; a hand mark made before the run is still waiting for OK.
    void chargeRun_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("approve");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " approved") << e << true;
            QTest::newRow(n + " declined") << e << false;
        }
    }
    void chargeRun()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, approve);
        // Declared before the session and the window so that it is destroyed after them, as the
        // window's GatewaySettings callback refers to it.
        TCCGatewayFixture gateways;
        QVERIFY(gateways.Start());
        // One route answers all requests of a run. Code AA with an approval number counts as
        // approved; ND counts as declined, and its PARAM_AUTH_RESPONSE text ends up in the logged
        // error.
        gateways.server->SetRoute("/cgi-bin/script_valuepair.cgi",
                                  THttpTestServer::TRoute(200, approve ? QByteArray("PARAM_RESPONSE_CODE=AA "
                                                                                   "PARAM_APPROVAL_CODE=123456 "
                                                                                   "PARAM_RECORD_NBR=17")
                                                                       : QByteArray("PARAM_RESPONSE_CODE=ND "
                                                                                    "PARAM_AUTH_RESPONSE=DECLINED CALL")));
        auto s = Fresh(engine);
        auto dlg = Window(*s);
        // Sends the charges to the local server in place of the configured gateway. It has to be
        // set before the action is triggered.
        dlg->GatewaySettings = [&] { return gateways.settings; };
        // Hand marks before the run: 502 unmarked, 508 marked and unmarked again.
        Toggle(*dlg, 502);
        Toggle(*dlg, 508);
        Toggle(*dlg, 508);
        QStringList told;
        dlg->ShowMessage = [&](const QString &Text) { told << Text; };
        // The action returns after the whole run has ended, so the results can be checked on the
        // next lines without waiting.
        dlg->AllResults1->trigger();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u';')));
        QCOMPARE(told, QStringList{QStringLiteral("2 Item(s) With Unsaved Changes Were Not Charged. Save Them First.")});

        // 501 and 510, and the settlement after approvals.
        QCOMPARE(gateways.server->Requests().size(), approve ? 3 : 2);
        for (qint64 no : {501, 510}) {
            // Results of a charge are saved at once and do not wait for OK, since the card has
            // really been debited.
            QCOMPARE(Cleared(engine, no), approve ? Day(3, 1) : QDateTime());
            QCOMPARE(ChargeLog(engine, no), approve ? QStringLiteral("Processor=NTC, Authorization=123456")
                                                    : QStringLiteral("Processor=NTC, Failed, Error=DECLINED CALL"));
            QCOMPARE(Status(*dlg, no), approve ? QStringLiteral("Charged") : QStringLiteral("Rejected"));
        }
        // An approval adds a slash and the authorization number to the encrypted card text. After
        // a decline the text must be unchanged.
        QCOMPARE(s->Database->DecryptBytes(Value(engine, QStringLiteral("select CkCCNoEncrypt from Payment where "
                                                                        "PaymentNo=501"))),
                 approve ? kVisa + QStringLiteral("/123456") : kVisa);
        // No room behind the long card text.
        QCOMPARE(s->Database->DecryptBytes(Value(engine, QStringLiteral("select CkCCNoEncrypt from Payment where "
                                                                        "PaymentNo=510"))),
                 kLongVisa);
        for (qint64 no : {502, 508, 509})
            QCOMPARE(ChargeLog(engine, no), QString());
        QVERIFY(!Cleared(engine, 508).isValid());
        // The hand mark is not saved with the results.
        QCOMPARE(Cleared(engine, 502), Day(3, 10));
        int cleared = -1, uncleared = -1;
        // The approvals are saved already and so do not count as pending. The two left are the
        // toggles of 502 and 508, both now uncleared.
        dlg->CCMerchDM().GetClearedCount(cleared, uncleared);
        QCOMPARE(cleared, 0);
        QCOMPARE(uncleared, 2);
        // The totals follow the approvals: 100.00 + 15.00.
        QCOMPARE(dlg->EditReceipts->Value(), approve ? qint64(11500) : qint64(0));
        // Each full number was read once, for its charge, and logged.
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field'"))
                     .toInt(),
                 2);
        // No card number or secret in the debug and SQL log.
        const QString log = TCCGatewayFixture::LogText();
        QVERIFY(!log.contains(QStringLiteral("4111111111111111")));
        QVERIFY(!log.contains(gateways.settings.NTCRegKey));
    }

    // The window's item keeps every charge of its payment, oldest first, not
    // only the latest; the latest alone gives the item's result.
    void chargeHistoryKept_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("charges"); // logged in this order, each day after the one before
        QTest::addColumn<int>("result");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " declined, then approved")
                << e
                << QStringList{"Processor=NTC, Failed, Error=DECLINED", "Processor=NTC, Voice 123",
                               "Processor=NTC, Authorization=123456"}
                << 1;
            QTest::newRow(n + " approved, then declined")
                << e << QStringList{"Processor=NTC, Authorization=123456", "Processor=NTC, Failed, Error=DECLINED"}
                << 2;
            QTest::newRow(n + " one charge") << e << QStringList{"Processor=NTC, Authorization=777"} << 1;
        }
    }
    // Writes the charges to the log first and then reads them back through the nested dataset that
    // the query attaches to each payment.
    void chargeHistoryKept()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, charges);
        QFETCH(int, result);
        auto s = Fresh(engine);
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog where LogAction='Charge'"));
        for (int i = 0; i < charges.size(); ++i) {
            s->Database->LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("Charge"), 501, charges[i], QString(),
                                QString(), QString(), QString());
            // All entries are logged within moments of each other, so their times are spread over
            // successive days to fix the order. The update finds its entry by description, which
            // means that the texts within one row have to differ.
            m_dbs.Exec(engine, QStringLiteral("update ChangeLog set Time_Stamp=:T where LogAction='Charge' and "
                                              "Description=:D"),
                       {{"T", Day(1, 1 + i)}, {"D", charges[i]}});
        }
        // Another item's charge stays with its own item.
        s->Database->LogMsg(QStringLiteral("PAYMENT"), QStringLiteral("Charge"), 510,
                            QStringLiteral("Processor=NTC, Authorization=555"), QString(), QString(), QString(),
                            QString());
        auto dlg = Window(*s);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u';')));
        TClientDataSet &rows = *dlg->CCMerchDM().MainQueryDataset();
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 501));
        // The nested dataset follows the current row of the outer one, so the outer cursor must be
        // on 501 before the history is read.
        TClientDataSet *history =
            static_cast<TDataSetField *>(rows.FieldByName(QStringLiteral("ChangeLog")))->NestedDataSet();
        QVERIFY(history);
        QStringList texts;
        QList<QDateTime> times;
        for (history->First(); !history->Eof(); history->Next()) {
            // Despite its name, the field holds the full description of the logged charge, not
            // just the approval number.
            texts << history->FieldByName(QStringLiteral("CCApprovalCode"))->AsString();
            times << history->FieldByName(QStringLiteral("Time_Stamp"))->AsDateTime();
        }
        QCOMPARE(texts, charges);
        for (int i = 0; i < times.size(); ++i)
            QCOMPARE(times[i].date(), Day(1, 1 + i).date());
        // 1 means approved and 2 declined, taken from the last entry: a decline on 1 January
        // followed by an approval on 3 January gives 1.
        QCOMPARE(rows.FieldByName(QStringLiteral("AuthResult"))->AsInteger(), result);
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 510));
        // Fetched again after moving to 510. A count of 1 shows that the charges of 501 are not
        // mixed in.
        history = static_cast<TDataSetField *>(rows.FieldByName(QStringLiteral("ChangeLog")))->NestedDataSet();
        QCOMPARE(history->RecordCount(), 1);
    }

    // A payment entered from the window joins the list when it qualifies; an
    // edited one is read again, or leaves the list (and its totals) when it
    // no longer qualifies. Neither counts as a change to save.
    void newAndEditedPayments_data() { EngineRows(); }
    void newAndEditedPayments()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        TBaseDatabaseDataModule &db = *s->Database;
        auto dlg = Window(*s);
        QCOMPARE(dlg->ListView->ItemCount(), 5);
        // Does what the payment window would do, inserting a payment and returning its number,
        // which the window uses to read the new item. It has no clearing date, so the receipts are
        // unaffected.
        dlg->EnterNewPayment = [&] {
            m_dbs.Exec(engine,
                       QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Bank_LinkNo, PayType_LinkNo, "
                                      "PayMethod_LinkNo, Branch_LinkNo, Amount, PaymentDate, CkCCNo, CkCCNoEncrypt, "
                                      "CCDataMasked, Profile_LinkNo) values (520, 1, 1, 1, 5, 1, 900, :D, :K, :E, 'N', 100)"),
                       {{"D", Day(3, 9)}, {"K", db.MaskNo(kVisa, true)}, {"E", db.EncryptParam(kVisa)}});
            return qint64(520);
        };
        dlg->BtnNewClick();
        QCOMPARE(dlg->ListView->ItemCount(), 6);
        QCOMPARE(dlg->CCMerchDM().MainQueryDataset()->FieldByName(QStringLiteral("PaymentNo"))->AsLargeInt(),
                 qint64(520));
        // 502 (cleared) changes amount; then 502 is voided.
        QString change = QStringLiteral("update Payment set Amount=2600, Remarks='Corrected' where PaymentNo=502");
        // The callback refers to the change text, so assigning a new statement below alters what
        // the second edit does. Accepted tells the window to read the payment again.
        dlg->EditPayment = [&](qint64) {
            m_dbs.Exec(engine, change);
            return int(QDialog::Accepted);
        };
        QVERIFY(dlg->CCMerchDM().MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), 502));
        // The edit works on the selected list row. RecNo counts from 1 and list rows from 0, hence
        // the subtraction.
        dlg->ListView->SelectRow(dlg->CCMerchDM().MainQueryDataset()->RecNo() - 1);
        dlg->BtnEditClick();
        QVERIFY(dlg->CCMerchDM().MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), 502));
        QCOMPARE(dlg->CCMerchDM().MainQueryDataset()->FieldByName(QStringLiteral("Remarks"))->AsString(),
                 QStringLiteral("Corrected"));
        // 502 is the only cleared item, so the total equals its new amount of 26.00.
        QCOMPARE(dlg->EditReceipts->Value(), qint64(2600));
        change = QStringLiteral("update Payment set Voided='Y' where PaymentNo=502");
        // The cursor is still on 502 from the Locate above, so RecNo gives its row even if the
        // reload has moved it.
        dlg->ListView->SelectRow(dlg->CCMerchDM().MainQueryDataset()->RecNo() - 1);
        dlg->BtnEditClick();
        QVERIFY(!dlg->CCMerchDM().MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), 502));
        QCOMPARE(dlg->ListView->ItemCount(), 5);
        QCOMPARE(dlg->EditReceipts->Value(), qint64(0));
        int cleared = -1, uncleared = -1;
        dlg->CCMerchDM().GetClearedCount(cleared, uncleared);
        // Reading items again must not mark them as changed, or OK would ask about changes that
        // the user did not make.
        QCOMPARE(cleared + uncleared, 0);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u';')));
    }

    // The window's items with whole-day ranges up to the calendar's last day
    // (a saved or sent criterion; the date edits stop long before) are those
    // of open ranges: there is no day after it to compare with.
    void rangesToTheLastDay_data() { EngineRows(); }
    void rangesToTheLastDay()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        auto dlg = Window(*s);
        const QDateTime last(QDate(9999, 12, 31), QTime(0, 0));
        TDMLocalCCMerchantRec &dm = dlg->CCMerchDM();
        // The parameters are set directly because the date edits do not accept such a late date.
        // They have to be prepared before they can be filled in, and they are read by RunQuery.
        dm.PrepareQuery();
        TParams &p = dm.GetParams();
        p.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
        p.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(last);
        p.ParamByName(QStringLiteral("PaymentDate1")).SetAsDateTime(Day(3, 1));
        p.ParamByName(QStringLiteral("PaymentDate2")).SetAsDateTime(last);
        QString error;
        // Caught here so that a failing engine's own message appears in the test result.
        try {
            dm.RunQuery();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Five is also the count that Window gives, so the last day neither drops items nor adds
        // any.
        QCOMPARE(dm.MainQueryDataset()->RecordCount(), 5);
    }

    // Edit saves the marks before the payment window opens, so the payment
    // it shows and the list read again afterwards both carry the mark.
    void editSavesMarksFirst_data() { EngineRows(); }
    void editSavesMarksFirst()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Fresh(engine);
        auto dlg = Window(*s);
        TClientDataSet &rows = *dlg->CCMerchDM().MainQueryDataset();
        Toggle(*dlg, 501);
        QVERIFY(!Cleared(engine, 501).isValid());
        QDateTime seenByWindow;
        // Reads the database at the moment when the payment window would be open. A date here
        // shows that the mark was saved before the window opened and not after it closed.
        dlg->EditPayment = [&](qint64 No) {
            seenByWindow = Cleared(engine, No);
            m_dbs.Exec(engine, QStringLiteral("update Payment set Remarks='Checked' where PaymentNo=501"));
            return int(QDialog::Accepted);
        };
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 501));
        dlg->ListView->SelectRow(rows.RecNo() - 1);
        dlg->BtnEditClick();
        QCOMPARE(seenByWindow, Day(3, 1));
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 501));
        // The item has been read again from the database, so the mark survives only because it was
        // saved first. The remark shows that the new reading really took place.
        QCOMPARE(rows.FieldByName(QStringLiteral("DateCleared"))->AsDateTime(), Day(3, 1));
        QCOMPARE(rows.FieldByName(QStringLiteral("Remarks"))->AsString(), QStringLiteral("Checked"));
        int cleared = -1, uncleared = -1;
        dlg->CCMerchDM().GetClearedCount(cleared, uncleared);
        QCOMPARE(cleared + uncleared, 0);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u';')));
    }

    // Cancel in the status window takes effect before the next card: the
    // card being charged is finished and recorded, the rest are not sent.
    void cancelBeforeNextItem_data() { EngineRows(); }
    void cancelBeforeNextItem()
    {
        QFETCH(TSqlEngine, engine);
        TCCGatewayFixture gateways;
        QVERIFY(gateways.Start());
        gateways.server->SetRoute("/cgi-bin/script_valuepair.cgi",
                                  THttpTestServer::TRoute(200, "PARAM_RESPONSE_CODE=AA PARAM_APPROVAL_CODE=123456"));
        auto s = Fresh(engine);
        auto dlg = Window(*s);
        dlg->GatewaySettings = [&] { return gateways.settings; };
        QString shownCard;
        // Pressed as soon as the status window shows the first card.
        QTimer::singleShot(0, dlg.get(), [&] {
            auto *status = dlg->findChild<TfmCCMerchProcessingStatusDlg *>();
            if (!status)
                return;
            shownCard = status->LabelCCNo->text();
            QTest::mouseClick(status->BtnCancel, Qt::LeftButton);
        });
        dlg->AllResults1->trigger();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u';')));
        QCOMPARE(shownCard, s->Database->MaskNo(kVisa, true));
        // 501 and the settlement of its approval.
        QCOMPARE(gateways.server->Requests().size(), 2);
        QCOMPARE(Cleared(engine, 501), Day(3, 1));
        for (qint64 no : {508, 510})
            QCOMPARE(ChargeLog(engine, no), QString());
        // The list must be usable again and the status window gone after a cancelled run.
        QVERIFY(dlg->ListView->isEnabled());
        QVERIFY(!dlg->findChild<TfmCCMerchProcessingStatusDlg *>());
    }

    // Items that are not sent: an invalid number is declined without a
    // request; Echo and unknown processors are skipped without a result.
    void skippedAndInvalid_data() { EngineRows(); }
    void skippedAndInvalid()
    {
        QFETCH(TSqlEngine, engine);
        TCCGatewayFixture gateways;
        QVERIFY(gateways.Start());
        auto s = Fresh(engine);
        TBaseDatabaseDataModule &db = *s->Database;
        // The well-known test number with its last digit raised by one, so that its check digit no
        // longer fits.
        const QString bad = QStringLiteral("4111111111111112/1228");
        m_dbs.Exec(engine,
                   QStringLiteral("update Payment set CkCCNoEncrypt=:E, CkCCNo=:K where PaymentNo=501"),
                   {{"E", db.EncryptParam(bad)}, {"K", db.MaskNo(bad, true)}});
        // Branch 2's Visa items go to Echo, and the MasterCard one to type 9.
        m_dbs.Exec(engine, QStringLiteral("insert into CCProcessors (Bank_LinkNo, CCProcessorType_LinkNo, Branch_LinkNo, "
                                          "Agency_LinkNo) values (1, 1, 2, 1)"));
        m_dbs.Exec(engine, QStringLiteral("insert into CCProcessorCards (Bank_LinkNo, CCProcessorType_LinkNo, "
                                          "Branch_LinkNo, CCType_LinkNo, Agency_LinkNo, Rate, TranFee) values (1, 1, 2, "
                                          "4, 1, 0, 0)"));
        // Cleared items are not sent in any case. Without its date, 502 can be skipped only
        // because of its processor.
        m_dbs.Exec(engine, QStringLiteral("update Payment set DateCleared=null where PaymentNo=502"));
        // The type is changed in the card table and in the processor table together, so that the
        // two still refer to the same processor.
        m_dbs.Exec(engine, QStringLiteral("update CCProcessorCards set CCProcessorType_LinkNo=9 where CCType_LinkNo=3"));
        m_dbs.Exec(engine, QStringLiteral("update CCProcessors set CCProcessorType_LinkNo=9 where "
                                          "CCProcessorType_LinkNo=2"));
        auto dlg = Window(*s);
        dlg->GatewaySettings = [&] { return gateways.settings; };
        dlg->CCMerchDM().MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), 501);
        dlg->ListView->clearSelection();
        for (qint64 no : {501, 502, 508}) {
            dlg->CCMerchDM().MainQueryDataset()->Locate(QStringLiteral("PaymentNo"), no);
            // Select without Clear adds each row to the selection, so that all three are selected
            // when the action for selected items runs.
            dlg->ListView->selectionModel()->select(
                dlg->ListView->model()->index(dlg->CCMerchDM().MainQueryDataset()->RecNo() - 1, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        dlg->SelectedResults1->trigger();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u';')));
        QCOMPARE(gateways.server->Requests().size(), 0);
        // The invalid number is recorded like a decline although nothing was sent, so the user
        // sees why the item was not charged.
        QCOMPARE(ChargeLog(engine, 501), QStringLiteral("Processor=NTC, Failed, Error=Invalid C/C No"));
        QCOMPARE(Status(*dlg, 501), QStringLiteral("Rejected"));
        QCOMPARE(ChargeLog(engine, 502), QString());
        QCOMPARE(ChargeLog(engine, 508), QString());
        // An attempt row left behind for a skipped item would make its status read as an unknown
        // outcome. 501 is excluded because its handling is checked through the log.
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from CCChargeAttempt where Payment_LinkNo<>501")).toInt(),
                 0);
    }
};

// Provides main with an application object and runs the private slots as tests. The include below
// is needed because a class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_CCMerchantRecDlg)
#include "tst_CCMerchantRecDlg.moc"
