/*
 * Opens the ledger's period-end dialogs, clicks their buttons and checks the messages, the
 * proposed journal lines and the rows left in the database. Most tests start with LogIn, which
 * seeds a fresh agency and points the process-wide session values at it, so one login is in use at
 * a time. The dialogs' Ask, Inform and ShowJEDlg hooks are replaced where a test needs them, so
 * that it can answer, record or save without a person at the screen. Error messages arrive through
 * a ControlErrors handler. The recorded texts are cleared before each data row, while the
 * databases and the agency counter last for the whole run.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCalendarForm.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "ledger/ui/TfmCreateBudgetDlg.h"
#include "ledger/ui/TfmEndOfPeriodDlg.h"
#include "ledger/ui/TfmJEDlg.h"
#include "ledger/ui/TfmPostingDlg.h"
#include "ledger/ui/TfmReopenPeriodDlg.h"
#include "ledger/ui/TfmYearEndDlg.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The period-end windows offscreen over two-tier logins of a new agency
// each: the end-of-period run with its dates, refusals and the journal-entry
// dialog saved or cancelled, posting with its count, reopening, the year end
// and the budget proposal.
class tst_PeriodEndDlgs : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages the dialogs report through ControlErrors; most tests require this to be empty or to
    // hold exactly one text.
    QStringList m_shown;
    // Notices passed to a dialog's Inform hook.
    QStringList m_told;
    // Questions passed to the prompt hooks of the posting and journal-entry dialogs.
    QStringList m_asked;
    // The reply the posting dialog gets to its question. SaveJE does not use it and agrees to
    // everything.
    bool m_answer = true;
    // Raised before use, so the first login gets 501. It is not reset between tests: all of them
    // share one database per engine, and a fresh number keeps their rows apart.
    int m_agency = 500;

    // Accounts: bank 1000, client balances 1201, vendor balances 2202,
    // retained earnings 3900, sales 4000, cost 5000 for travel type 1.
    void Seed(TSqlEngine e, int Agency, bool Closed)
    {
        // Adds the agency to the parameters of each statement, so every statement here must use
        // :A. The map is taken by value and the caller's copy is not changed.
        auto exec = [&](const QString &Sql, QVariantMap P = {}) {
            P.insert(QStringLiteral("A"), Agency);
            m_dbs.Exec(e, Sql, P);
        };
        // Category numbers start at 1 again for each agency; together with the agency number they
        // stay distinct.
        int cat = 0;
        for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{2, 2000, 2999, -1},
                                            std::array{3, 3000, 3999, -1}, std::array{4, 4000, 4999, -1},
                                            std::array{5, 5000, 5999, 1}})
            exec(QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, "
                                "PostRule, Name) values (:N, :A, :T, :MI, :MA, :R, 'c')"),
                 {{"N", ++cat}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
        // All balances start at zero, so a year end finds nothing to close until a test sets some.
        for (int gl : {1000, 1201, 2202, 3900, 4000, 5000})
            exec(QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) "
                                "values (:G, :A, :N, 'D', 'Y', 0)"),
                 {{"G", gl}, {"N", QStringLiteral("Account %1").arg(gl)}});
        // Each tuple is setup type, setup number and account. These rows lead a run to its
        // accounts: 4000 and 5000 for sales and cost, 1201 and 2202 for the client and vendor
        // sides, 3900 for retained earnings.
        for (auto [type, no, gl] : {std::array{1, 1, 4000}, std::array{2, 1, 5000}, std::array{7, 1, 1201},
                                    std::array{7, 2, 2202}, std::array{7, 4, 3900}})
            exec(QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo, "
                                "SetupName) values (:T, :N, :A, :G, 'Setup')"),
                 {{"T", type}, {"N", no}, {"G", gl}});
        exec(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                            "AppType_LinkNo) values (29, :A, 'ALLOWBRANCH', '1', 1)"));
        exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values (10, :A, 'B', 0)"));
        // An agency that never closed a period still has its row, with a typed null as the date.
        // EOPDate then returns an invalid QDate.
        exec(QStringLiteral("insert into Vesko_Global (Agency_LinkNo, EOPDate) values (:A, :D)"),
             {{"D", Closed ? QVariant(QDateTime(QDate(2026, 5, 31), QTime())) : QVariant(QMetaType(QMetaType::QDateTime))}});
        // A closed agency gets a posted type 2 entry dated like its EOPDate. It is numbered agency
        // times 100, for example 50100 for agency 501, which leaves 50101 and 50102 free for
        // entries that tests add.
        if (Closed)
            exec(QStringLiteral("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                                "Remarks) values (:N, :A, 2, '2026-05-31', '2026-05-31', 'Beginning Period Close')"),
                 {{"N", Agency * 100}});
        // A sale of 200.00 with 20.00 commission in June.
        exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceType_LinkCode, "
                            "PayStatus_LinkCode, IssueDate) values (:N, :A, 10, 'S', 'O', '2026-06-12')"),
             {{"N", Agency * 100}});
        // The figures behind the expected lines: the fare of 20000 cents goes to sales and the
        // client, and 20000 less 2000 commission, 18000, goes to cost and the vendor.
        exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, "
                            "SubmitTo_LinkCode, ClientPayStatus_LinkCode, TotalFare, CommAmt) values (:N, :A, :I, 1, "
                            "'S', 'O', 20000, 2000)"),
             {{"N", Agency * 100 + 1}, {"I", Agency * 100}});
    }

    // Keeps a login and what depends on it alive for one test. Members are destroyed in reverse
    // order, so the account picker goes before the login whose connection it was created on.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        // The account list the journal-entry dialog names its lines from.
        std::unique_ptr<TDMLocalSelectGLAcct> GLPicker;
        int Agency = 0;
        // The pointer stays owned by the session, so dialogs and modules built on it must go
        // before this struct does.
        TDMAppServerClient *Connection() const { return Login->Session->Connection.get(); }
    };
    // Closed chooses between an agency with May 2026 closed and one that never closed a period.
    // Level is the ledger permission; 2 is the level at which the tests may create entries and
    // reopen periods.
    TLogin LogIn(TSqlEngine e, bool Closed = true, int Level = 2)
    {
        TLogin l;
        l.Agency = ++m_agency;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, e, l.Agency);
        Seed(e, l.Agency, Closed);
        // The permission is set here and again in the journal-entry dialog's session, and the
        // branch setting likewise in two places. Each pair must agree, or the parts of a dialog
        // would see different rights.
        l.Login->Session->Database->KDVUserPermissions().GLPermissions = Level;
        l.Login->Session->Database->SetAllowBranch(1);
        TGlobalDefaults::Instance().AllowBranch = 1;
        TfmJEDlg::Session().GLPermissionLevel = Level;
        TfmJEDlg::Session().ProhibitClosedPeriod = false;
        // Drops the date cached for the previous login's agency, which would otherwise be taken
        // for this one's.
        TSessionValues::Current().CachedEOPDate = QDate();
        l.GLPicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(l.Connection());
        // The reader is kept in a global after this function returns, so it captures plain copies.
        // A reference to the local login would dangle.
        const int agency = l.Agency;
        TSqlEngine engine = e;
        TSessionValues::Current().EOPDateReader = [this, engine, agency] { return EOPDate(engine, agency); };
        return l;
    }
    // Reads the table directly instead of the session's cached value, so tests see what is stored.
    // A null date gives an invalid QDate.
    QDate EOPDate(TSqlEngine e, int Agency)
    {
        return m_dbs.Value(e, "select EOPDate from Vesko_Global where Agency_LinkNo=:A", {{"A", Agency}})
            .toDateTime()
            .date();
    }
    // Gives each entry as type:remark:state in date order, for example "2:Beginning Period
    // Close:posted". A null remark becomes empty, as in "1::posted". The entry number settles the
    // order within a day.
    QString Entries(TSqlEngine e, int Agency)
    {
        // The trim matters where an engine gives the case expression a fixed width, since "posted"
        // is one letter shorter than "pending" and would come back padded.
        return m_dbs.Texts(e,
                           "select cast(JEType_LinkNo as varchar(2)) || ':' || coalesce(Remarks, '') || ':' || "
                           "trim(case when PostDate is null then 'pending' else 'posted' end) from JE where Agency_LinkNo=:A "
                           "order by CreationDate, JERecordNo",
                           {{"A", Agency}});
    }
    // Saves the journal-entry dialog with its Ok button.
    int SaveJE(TfmJEDlg &D)
    {
        D.Ask = [this](TClientPrompt::TKind, const QString &Text) {
            m_asked << Text;
            return true;
        };
        D.show();
        D.Button1->click();
        return D.result();
    }
    // Writes each line as account, side and cents. A debit that is set and not zero gives "1201
    // Dr20000"; otherwise the credit is shown, as in "2202 Cr18000", with a null credit as "Cr0".
    // Walking the dialog's own dataset leaves its cursor behind the last row.
    static QString Lines(TfmJEDlg &D)
    {
        QStringList out;
        TClientDataSet &l = D.Lines();
        for (l.First(); !l.Eof(); l.Next()) {
            TField *dr = l.FieldByName(QStringLiteral("debitAmount"));
            TField *cr = l.FieldByName(QStringLiteral("creditAmount"));
            out << QStringLiteral("%1 %2").arg(l.FieldByName(QStringLiteral("GL_LinkNo"))->AsString(),
                                              !dr->IsNull() && dr->AsLargeInt() != 0
                                                  ? QStringLiteral("Dr%1").arg(dr->AsLargeInt())
                                                  : QStringLiteral("Cr%1").arg(cr->IsNull() ? 0 : cr->AsLargeInt()));
        }
        return out.join(QStringLiteral(", "));
    }
    // The dialog keeps using the login's connection, so the login must be declared before it and
    // outlive it.
    std::unique_ptr<TfmEndOfPeriodDlg> EOPDialog(TLogin &L)
    {
        auto dlg = std::make_unique<TfmEndOfPeriodDlg>(nullptr, L.Connection());
        dlg->Inform = [this](const QString &Text) { m_told << Text; };
        dlg->show();
        return dlg;
    }

private slots:
    void initTestCase()
    {
        // Qt's test mode moves the standard settings and data folders away from the user's own.
        QStandardPaths::setTestModeEnabled(true);
        GlobalConsts::InitTranslatedConstants();
        TFormatSettings format = TFormatSettings::Current();
        // Entry remarks, questions and typed dates in the tests are written like 6/30/2026, so the
        // format may not depend on the locale.
        format.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(format);
        // Collects messages in place of showing them. The handler captures this object, so
        // cleanupTestCase has to take it out again.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("eopdlg"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        // The session values still hold a date reader that captures this object and queries m_dbs,
        // so they are cleared before the databases are.
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        m_dbs.Clear();
    }
    // Qt Test calls this before every data row, so a list compared in a test holds only that row's
    // messages.
    void init()
    {
        m_shown.clear();
        m_told.clear();
        m_asked.clear();
        m_answer = true;
    }

    // The start of the next period is fixed once a period was closed and
    // free for the first one (filled with the earliest document's date) or a
    // pseudo run.
    void dates_data() { EngineRows(); }
    void dates()
    {
        QFETCH(TSqlEngine, engine);
        {
            // The inner block ends this login and its dialog before the next LogIn replaces the
            // shared session values.
            TLogin l = LogIn(engine, false);
            auto dlg = EOPDialog(l);
            QVERIFY(dlg->FromDate->isEnabled());
            // The first period starts with the agency's earliest document, the June sale.
            QCOMPARE(dlg->FromDate->Value(), QDate(2026, 6, 12));
            QCOMPARE(dlg->ToDate->Value(), QDate::currentDate());
        }
        TLogin l = LogIn(engine);
        auto dlg = EOPDialog(l);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("End Of Period"));
        QVERIFY(!dlg->FromDate->isEnabled());
        QVERIFY(!dlg->LabelFromDate->isEnabled());
        // May 31 was closed, so the next period starts on June 1.
        QCOMPARE(dlg->FromDate->Value(), QDate(2026, 6, 1));
        // A pseudo run may start anywhere, so ticking the box frees the From date.
        dlg->PseudoCheckBox->click();
        QVERIFY(dlg->FromDate->isEnabled());
        dlg->FromDate->SetValue(QDate(2026, 4, 1));
        // Unticking it must also throw away the April 1 entered meanwhile and bring back June 1,
        // or an actual run would begin inside a closed period.
        dlg->PseudoCheckBox->click();
        QVERIFY(!dlg->FromDate->isEnabled());
        QCOMPARE(dlg->FromDate->Value(), QDate(2026, 6, 1));
    }

    // Each row breaks one condition and leaves the others met, so the expected message can come
    // only from that check. Levels 0 and 3 are refused with the same text.
    void validation_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " read only")) << e << 0 << QDate(2026, 6, 30)
                << "You Do Not Have Permission To Create Journal Entries.";
            QTest::newRow(qPrintable(n + " no rights")) << e << 3 << QDate(2026, 6, 30)
                << "You Do Not Have Permission To Create Journal Entries.";
            QTest::newRow(qPrintable(n + " no end")) << e << 2 << QDate() << "Both From And To Dates Must Be Specified";
            // The From date is fixed at June 1, so May 31 lies one day before it.
            QTest::newRow(qPrintable(n + " backwards")) << e << 2 << QDate(2026, 5, 31) << "From Date Must Be Before To Date";
            // From and To on the same day pass the order check; the run is refused because the
            // only sale is dated June 12.
            QTest::newRow(qPrintable(n + " one day")) << e << 2 << QDate(2026, 6, 1)
                << "No End-Of-Period Information Available.";
        }
    }
    void validation()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QDate, to);
        QFETCH(QString, expected);
        TLogin l = LogIn(engine, true, level);
        auto dlg = EOPDialog(l);
        // Blanks are allowed so that the invalid date of the "no end" row can be set at all.
        dlg->ToDate->SetAllowBlank(true);
        dlg->ToDate->SetValue(to);
        bool shown = false;
        // Records whether the run got as far as the journal-entry dialog, which a refused run must
        // not.
        dlg->ShowJEDlg = [&](TfmJEDlg &) {
            shown = true;
            return int(QDialog::Rejected);
        };
        dlg->ButtonGenerateEOP->click();
        QCOMPARE(m_shown, QStringList{expected});
        QVERIFY(!shown);
        // A refusal has to leave the button usable so the user can correct the input and try
        // again.
        QVERIFY(dlg->ButtonGenerateEOP->isEnabled());
        QCOMPARE(EOPDate(engine, l.Agency), QDate(2026, 5, 31));
    }

    // An actual run saved closes June and readies July; cancelled, it leaves
    // the date where it was.
    void actualRun_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("save");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " saved")) << e << true;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " cancelled")) << e << false;
        }
    }
    void actualRun()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, save);
        TLogin l = LogIn(engine);
        auto dlg = EOPDialog(l);
        dlg->ToDate->SetValue(QDate(2026, 6, 30));
        QString lines;
        QDate during;
        // Called from within the button's click, after the lines are built and before the run
        // finishes, so it can look at the state halfway through.
        dlg->ShowJEDlg = [&](TfmJEDlg &D) {
            lines = Lines(D);
            // The date already stands at June 30 while the dialog is open. A cancelled run
            // therefore has to put May 31 back, which the last branch checks.
            during = EOPDate(engine, l.Agency);
            return save ? SaveJE(D) : int(QDialog::Rejected);
        };
        dlg->ButtonGenerateEOP->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The sale of 20000 credits sales and debits the client; its cost, 20000 less 2000
        // commission, debits 5000 and credits 2202 with 18000. Debits and credits both come to
        // 38000.
        QCOMPARE(lines, QStringLiteral("4000 Cr20000, 1201 Dr20000, 5000 Dr18000, 2202 Cr18000"));
        QCOMPARE(during, QDate(2026, 6, 30));
        if (save) {
            // The closing entry is saved as type 2 but not yet posted.
            QCOMPARE(Entries(engine, l.Agency),
                     QStringLiteral("2:Beginning Period Close:posted,2:EOP: 6/1/2026-6/30/2026:pending"));
            QCOMPARE(EOPDate(engine, l.Agency), QDate(2026, 6, 30));
            // The dialog stays ready for the next period: June 30 plus one day, with the To date
            // starting on the same day.
            QCOMPARE(dlg->FromDate->Value(), QDate(2026, 7, 1));
            QCOMPARE(dlg->ToDate->Value(), QDate(2026, 7, 1));
            QVERIFY(!dlg->FromDate->isEnabled());
        } else {
            QCOMPARE(Entries(engine, l.Agency), QStringLiteral("2:Beginning Period Close:posted"));
            QCOMPARE(EOPDate(engine, l.Agency), QDate(2026, 5, 31));
            QCOMPARE(dlg->FromDate->Value(), QDate(2026, 6, 1));
        }
        QVERIFY(dlg->ButtonGenerateEOP->isEnabled());
    }

    // The first period started after a document of no period names it: Yes
    // moves the start back and the sale is in the entry; No closes nothing.
    void earlierDocumentsNamed_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("include");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " included")) << e << true;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " declined")) << e << false;
        }
    }
    void earlierDocumentsNamed()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, include);
        // The agency never closed a period, so the From date is free and can be set past the sale.
        TLogin l = LogIn(engine, false);
        auto dlg = EOPDialog(l);
        QStringList questions;
        // Kept apart from m_asked, because SaveJE adds the journal-entry dialog's own questions
        // there and the count below would be off.
        dlg->Ask = [&](const QString &Text) {
            questions << Text;
            return include;
        };
        // The sale is dated June 12, three days before this start, so it would fall into no
        // period.
        dlg->FromDate->SetValue(QDate(2026, 6, 15));
        dlg->ToDate->SetValue(QDate(2026, 6, 30));
        QString lines;
        dlg->ShowJEDlg = [&](TfmJEDlg &D) {
            lines = Lines(D);
            return SaveJE(D);
        };
        dlg->ButtonGenerateEOP->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].startsWith(QStringLiteral("1 document(s) dated before 6/15/2026 are in no closed period")) &&
                     questions[0].contains(QStringLiteral("Invoice")) && questions[0].contains(QStringLiteral("of 6/12/2026")) &&
                     questions[0].contains(QStringLiteral("Start this period on 6/12/2026")),
                 qPrintable(questions[0]));
        if (include) {
            // The start was moved to June 12 for the run, as the remark below shows. After the
            // save the dialog has gone on to July 1.
            QCOMPARE(dlg->FromDate->Value(), QDate(2026, 7, 1));
            QCOMPARE(lines, QStringLiteral("4000 Cr20000, 1201 Dr20000, 5000 Dr18000, 2202 Cr18000"));
            const QString entries = Entries(engine, l.Agency);
            // Only the last entry is compared; an entry the first close puts ahead of it is not
            // pinned down here.
            QVERIFY2(entries.endsWith(QStringLiteral("2:EOP: 6/12/2026-6/30/2026:pending")), qPrintable(entries));
            QCOMPARE(EOPDate(engine, l.Agency), QDate(2026, 6, 30));
        } else {
            // Declining stops the run before the journal-entry dialog: no lines, no entry, no
            // date, and the typed start is left as it was.
            QVERIFY(lines.isEmpty());
            QCOMPARE(Entries(engine, l.Agency), QString());
            QVERIFY(!EOPDate(engine, l.Agency).isValid());
            QCOMPARE(dlg->FromDate->Value(), QDate(2026, 6, 15));
        }
        QVERIFY(dlg->ButtonGenerateEOP->isEnabled());
    }

    // A pseudo run saves an ordinary entry and leaves the date; an actual
    // run is refused until that entry is voided or posted.
    void pseudoThenActual_data() { EngineRows(); }
    void pseudoThenActual()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        auto dlg = EOPDialog(l);
        dlg->PseudoCheckBox->click();
        dlg->ToDate->SetValue(QDate(2026, 6, 30));
        dlg->ShowJEDlg = [&](TfmJEDlg &D) { return SaveJE(D); };
        dlg->ButtonGenerateEOP->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(m_told, QStringList{QStringLiteral(
                             "Make Sure That You Void This Pseudo-EOP Entry Before Running Another End Of Period.")});
        QCOMPARE(EOPDate(engine, l.Agency), QDate(2026, 5, 31));
        // The pseudo entry is type 1, where an actual run writes type 2, and it carries its own
        // remark.
        QCOMPARE(Entries(engine, l.Agency),
                 QStringLiteral("2:Beginning Period Close:posted,1:Pseudo EOP: 6/1/2026-6/30/2026:pending"));

        // The second click turns the same dialog back to an actual run while the pseudo entry is
        // still pending.
        dlg->PseudoCheckBox->click();
        bool shown = false;
        dlg->ShowJEDlg = [&](TfmJEDlg &) {
            shown = true;
            return int(QDialog::Rejected);
        };
        dlg->ButtonGenerateEOP->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral(
                              "Pseudo EOP entries exist.  You must void these entries before running an Actual EOP.")});
        QVERIFY(!shown);
        QCOMPARE(EOPDate(engine, l.Agency), QDate(2026, 5, 31));
    }

    void posting_data() { EngineRows(); }
    void posting()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine);
        TfmPostingDlg dlg(nullptr, l.Connection(), false);
        dlg.Ask = [this](TClientPrompt::TKind, const QString &Text) {
            m_asked << Text;
            return m_answer;
        };
        dlg.Inform = [this](const QString &Text) { m_told << Text; };
        dlg.show();
        dlg.DateEdit1->SetValue(QDate(2026, 6, 30));
        // The only entry so far is the May one, which is already posted, so there is nothing to
        // post.
        dlg.BtnOk->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Record Not Found.")});
        // Two unposted entries of June 15, inside the June 30 limit. Their numbers follow the
        // seeded entry's.
        for (int n : {1, 2})
            m_dbs.Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) values "
                               "(:N, :A, 1, '2026-06-15', 'rent')",
                       {{"N", l.Agency * 100 + n}, {"A", l.Agency}});
        // Answering No must leave the dialog open and both entries pending, so that the same
        // dialog can be used again below.
        m_answer = false;
        dlg.BtnOk->click();
        QCOMPARE(m_asked, QStringList{QStringLiteral("2 Item(s) Will Be Posted. Continue?")});
        QVERIFY(dlg.isVisible());
        QCOMPARE(Entries(engine, l.Agency),
                 QStringLiteral("2:Beginning Period Close:posted,1:rent:pending,1:rent:pending"));
        m_answer = true;
        // This click asks again and adds to m_asked, which is why the question was compared before
        // it.
        dlg.BtnOk->click();
        QCOMPARE(m_told, QStringList{QStringLiteral("2 Item(s) Have Been Posted.")});
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Entries(engine, l.Agency), QStringLiteral("2:Beginning Period Close:posted,1:rent:posted,1:rent:posted"));
    }

    void reopen_data() { EngineRows(); }
    void reopen()
    {
        QFETCH(TSqlEngine, engine);
        TLogin l = LogIn(engine, true, 1);
        // The refusal comes from the constructor, so the dialog is built inside the lambda.
        QCOMPARE(RaisedText([&] { TfmReopenPeriodDlg d(nullptr, l.Connection()); }),
                 QStringLiteral("You Have Insufficient Permission to Reopen Periods"));
        // Raising the level in the dialog's session is enough; the login's own permission stays at
        // 1.
        TfmJEDlg::Session().GLPermissionLevel = 2;
        // Adds a posted end of period for June 30, the one that can be reopened here. It has no
        // remark.
        m_dbs.Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate) values "
                           "(:N, :A, 2, '2026-06-30', '2026-06-30')",
                   {{"N", l.Agency * 100 + 1}, {"A", l.Agency}});
        TfmReopenPeriodDlg dlg(nullptr, l.Connection(), false);
        dlg.Inform = [this](const QString &Text) { m_told << Text; };
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Reopen Closed Periods"));
        // May 31 is refused although a type 2 entry has that date: the seeded one, which carries
        // the remark "Beginning Period Close".
        dlg.DateEdit1->SetValue(QDate(2026, 5, 31));
        dlg.OkBtn->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("No End-Of-Period Exists For Specified Date")});
        QVERIFY(dlg.isVisible());
        dlg.DateEdit1->SetValue(QDate(2026, 6, 30));
        dlg.OkBtn->click();
        QCOMPARE(m_told, QStringList{QStringLiteral("Reopen Period Completed")});
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Reopening June turns the earlier May entry into an ordinary one too.
        QCOMPARE(Entries(engine, l.Agency), QStringLiteral("1:Beginning Period Close:posted,1::posted"));
        // No closed period is left after June is reopened, so the stored date becomes null.
        QVERIFY(!EOPDate(engine, l.Agency).isValid());
    }

    // Income-statement balances closed into retained earnings: a profit
    // credits it, a loss debits it.
    void yearEnd_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("sales");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // 50000 of sales less 30000 of cost leaves a profit of 20000, the credit on 3900. The
            // loss row swaps the two and gets the same amount as a debit.
            QTest::newRow(qPrintable(n + " profit")) << e << qint64(50000) << qint64(30000)
                                                     << "4000 Dr50000, 5000 Cr30000, 3900 Cr20000";
            QTest::newRow(qPrintable(n + " loss")) << e << qint64(30000) << qint64(50000)
                                                   << "4000 Dr30000, 5000 Cr50000, 3900 Dr20000";
        }
    }
    void yearEnd()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, sales);
        QFETCH(qint64, cost);
        QFETCH(QString, expected);
        TLogin l = LogIn(engine);
        TfmYearEndDlg dlg(nullptr, l.Connection(), false);
        dlg.show();
        // The proposed date is the agency's last closed date.
        QCOMPARE(dlg.DateEdit1->Value(), QDate(2026, 5, 31));
        QString lines;
        // Takes the lines and cancels, since this test checks only the proposal.
        dlg.ShowJEDlg = [&](TfmJEDlg &D) {
            lines = Lines(D);
            return int(QDialog::Rejected);
        };
        // With every balance at zero the run stops with a message. It must leave the dialog open,
        // because the same one is used again below.
        dlg.BtnOk->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("No Year-End Information Available.")});
        m_shown.clear();
        // Sets the balance on the row without a branch only; other rows of the account are left
        // alone.
        for (auto [gl, cents] : {std::pair{4000, sales}, std::pair{5000, cost}})
            m_dbs.Exec(engine, "update gldetail set balance=:C where agency_linkno=:A and gl_linkno=:G and "
                               "glbranch_linkno is null",
                       {{"C", cents}, {"A", l.Agency}, {"G", gl}});
        dlg.BtnOk->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(lines, expected);
    }

    // 1,000.05 of sales raised 10% proposes 1,100.05; lowered 100% nothing.
    void budget_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The change is given in hundredths of a percent, so 1000 is 10%. 100005 times 1.1 is
            // 110005.5, and the half cent is dropped.
            QTest::newRow(qPrintable(n + " +10%")) << e << qint64(1000) << "4000 Cr110005";
            // 10.9% gives the same result as 10%, so only whole percents count; with the fraction
            // the amount would be about 110905.
            QTest::newRow(qPrintable(n + " +10.9%")) << e << qint64(1090) << "4000 Cr110005";
            // Lowering by 100% leaves zero, and an account with a zero proposal gets no line.
            QTest::newRow(qPrintable(n + " -100%")) << e << qint64(-10000) << "";
        }
    }
    void budget()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, delta);
        QFETCH(QString, expected);
        TLogin l = LogIn(engine);
        // The entry has no PostDate, so the budget also takes in entries that are still pending.
        m_dbs.Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate) values "
                           "(:N, :A, 1, '2026-03-10')",
                   {{"N", l.Agency * 100 + 1}, {"A", l.Agency}});
        m_dbs.Exec(engine, "insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, "
                           "CreditAmount) values (:N, :A, :J, 4000, 0, 100005)",
                   {{"N", l.Agency * 100 + 1}, {"A", l.Agency}, {"J", l.Agency * 100 + 1}});
        TfmCreateBudgetDlg dlg(nullptr, l.Connection(), false);
        dlg.show();
        dlg.Delta->SetValue(delta);
        QString lines;
        // Starts at 0 so that the final check for 5 proves the journal-entry dialog was reached.
        // In the -100% row the lines are empty either way and could not show it.
        int type = 0;
        dlg.ShowJEDlg = [&](TfmJEDlg &D) {
            lines = Lines(D);
            type = D.JEType;
            return int(QDialog::Rejected);
        };
        dlg.BtnOk->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(lines, expected);
        QCOMPARE(type, 5);
    }

    // A typed From date fills an empty To date and leaves a set one alone.
    void budgetRange_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expectedTo");
        QTest::newRow("empty to filled") << "" << "3/1/2026";
        QTest::newRow("set to kept") << "4/30/2026" << "4/30/2026";
    }
    void budgetRange()
    {
        QFETCH(QString, to);
        QFETCH(QString, expectedTo);
        // No connection is passed, because only the date edits are used and the proposal is never
        // run.
        TfmCreateBudgetDlg dlg(nullptr, nullptr, false);
        dlg.show();
        // The To date has to be in place before From is validated, since that validation is what
        // fills an empty To.
        if (!to.isEmpty()) {
            dlg.ToDate->setText(to);
            dlg.ToDate->ValidateEdit();
        }
        dlg.FromDate->setText(QStringLiteral("3/1/2026"));
        dlg.FromDate->ValidateEdit();
        // Trimmed so that blanks the edit keeps around its text do not matter.
        QCOMPARE(dlg.ToDate->text().trimmed(), expectedTo);
        QCOMPARE(dlg.FromDate->Value(), QDate(2026, 3, 1));
    }

    // Each date edit opens the calendar on a double click and takes its date.
    void budgetCalendar_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::newRow("budget date") << "BudgetDate";
        QTest::newRow("from") << "FromDate";
        QTest::newRow("to") << "ToDate";
    }
    void budgetCalendar()
    {
        QFETCH(QString, edit);
        TfmCreateBudgetDlg dlg(nullptr, nullptr, false);
        dlg.show();
        // The edit is looked up by object name, so the names in the data rows must match those the
        // dialog gives its edits.
        auto *e = dlg.findChild<TDateEdit *>(edit);
        QVERIFY(e);
        e->SetValue(QDate(2026, 2, 1));
        bool seen = false;
        // Queued before the double click, because that call does not return until the modal
        // calendar is closed. The timer fires inside the calendar's own event loop and operates it
        // from there.
        QTimer::singleShot(0, this, [&] {
            auto *c = qobject_cast<TCalendarForm *>(QApplication::activeModalWidget());
            // A failed check here leaves only the lambda; the flag set after it lets the outer
            // test notice.
            QVERIFY(c);
            seen = true;
            QCOMPARE(c->GetDate(), QDate(2026, 2, 1));
            // One month on from February 1 is March 1, the date the edit must hold once OK has
            // closed the calendar.
            QTest::mouseClick(c->NextMonthButton, Qt::LeftButton);
            QTest::mouseClick(c->findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
        });
        QTest::mouseDClick(e, Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(e->Value(), QDate(2026, 3, 1));
    }
};

// These tests show widgets, so they need the full application object.
QTEST_MAIN(tst_PeriodEndDlgs)
#include "tst_PeriodEndDlgs.moc"
