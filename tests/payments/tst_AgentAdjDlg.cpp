/*
 * Drives the agent adjustment dialog through its public widgets and handlers, then reads the
 * AgentAdjustment table with SQL to see what was really stored. Each data row logs in to a newly
 * numbered agency with LogIn and passes that login to Dialog or NewAgentAdjustment, so the login
 * has to outlive the window. The databases are created once for the whole run and are shared by
 * the tests; the agency number keeps their rows apart.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TSessionValues.h"
#include "payments/ui/TfmAgentAdjDlg.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// The agent adjustment window offscreen over two-tier sessions on each
// engine: several picked agents saved one adjustment each, the refusals,
// editing with the date paid cleared, copies and continued entry.
class tst_AgentAdjDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the ShowInfo hook set in Dialog and by the ControlErrors handler. Since init()
    // runs before each data row, a comparison sees just the messages of the current row.
    QStringList m_shown;
    // The last agency number handed out. LogIn raises it before use, so the first login gets 701,
    // and a count filtered by agency starts at zero even though earlier rows stay in the database.
    int m_agency = 700;

    // Members are destroyed in reverse order, so ProfilePicker goes before the Login whose
    // connection it was created with. The tests declare a TLogin ahead of the dialog for the same
    // reason: the dialog must be gone before the connection is.
    struct TLogin
    {
        std::unique_ptr<TLookupsLogin> Login;
        // Nothing in this class reads it after LogIn has created it; holding it here keeps the
        // object alive as long as the login.
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        TDMAppServerClient *Connection() const { return Login->Session->Connection.get(); }
        int Agency() const { return Login->Agency; }
    };
    // A new agency with agents <agency>01..03, IC code 11 and host code 21.
    TLogin LogIn(TSqlEngine E)
    {
        TLogin l;
        l.Login = std::make_unique<TLookupsLogin>(m_dbs, E, ++m_agency);
        const int a = l.Agency();
        const char *names[] = {"Ada Agent", "Bo Broker", "Cy Seller"};
        // The profiles are inserted with plain SQL, so NameUpper has to be filled in here too. For
        // agency 701 the numbers are 70101 for Ada, 70102 for Bo and 70103 for Cy.
        for (int i = 0; i < 3; ++i)
            m_dbs.Exec(E,
                       QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                      "NameUpper, IsActive) values (:P, :A, 'A', :N, :U, 'Y')"),
                       {{"P", Agent(a, i)}, {"A", a}, {"N", QString::fromLatin1(names[i])},
                        {"U", QString::fromLatin1(names[i]).toUpper()}});
        // These lists are process-wide, so each login overwrites them. An entry is tab separated
        // and starts with the number that the tests later pass to SetHomeNo and SetHostNo.
        TGlobalLookupLists::Instance().HomeCodeList = {QStringLiteral("11\tIC1\tIC desk")};
        TGlobalLookupLists::Instance().HostCodeList = {QStringLiteral("21\tHS1\tHost desk")};
        // The one group offered by the list. The tests also type groups that are not in it, such
        // as "fix", and expect them to be saved.
        TGlobalDefaults::Instance().GroupNameLists[14] = QStringList{QStringLiteral("BONUS")};
        l.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(l.Connection());
        return l;
    }
    static qint64 Agent(int Agency, int I) { return qint64(Agency) * 100 + 1 + I; }
    QString Texts(TSqlEngine E, const QString &Sql, int Agency) { return m_dbs.Texts(E, Sql, {{"A", Agency}}); }
    // Only a raw connection pointer is handed over, so L must stay alive as long as the returned
    // dialog. Replacing ShowInfo turns the dialog's messages into entries that a test can compare.
    std::unique_ptr<TfmAgentAdjDlg> Dialog(const TLogin &L)
    {
        auto d = std::make_unique<TfmAgentAdjDlg>(nullptr, true, L.Connection());
        d->ShowInfo = [this](const QString &Text) { m_shown << Text; };
        return d;
    }
    // Adds an adjustment for Bo (index 1) past the dialog, so that the edit and copy tests start
    // from known values. Apart from the keys, DatePaid is the one value the caller chooses;
    // Payment_LinkNo stays null even when a date paid is given.
    qint64 Insert(TSqlEngine E, int Agency, qint64 No, const QVariant &DatePaid)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, "
                                  "Profile_LinkNo, Amount, Remarks, Home_LinkNo, Payment_LinkNo, DatePaid, "
                                  "AgentAdjGroup) values (:N, :A, :D, :P, 2550, 'Spring bonus', 11, null, :PAID, "
                                  "'BONUS')"),
                   {{"N", No}, {"A", Agency}, {"D", QDateTime(QDate(2026, 3, 2), QTime(0, 0))},
                    {"P", Agent(Agency, 1)}, {"PAID", DatePaid}});
        return No;
    }

private slots:
    void initTestCase()
    {
        // Test mode moves the QStandardPaths locations to test directories. It is switched on
        // first, before other code can look up a path and reach the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("agentadjdlg"));
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is replaced by an empty one before the object
        // goes away. The singletons below are process-wide and are emptied for the same end.
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    void init() { m_shown.clear(); }

    void registeredForTheMenu()
    {
        // Nothing in this class registers the two actions; both names must already be there
        // without a login or an open dialog.
        QVERIFY(TShellActions::Has(QStringLiteral("NewAgentAdjustment")));
        QVERIFY(TShellActions::Has(QStringLiteral("ShowAgentAdjustment")));
    }

    // Three picked agents: three adjustments on consecutive server numbers
    // with the same values, the group upper case, and the count reported.
    void pickedAgentsEachGetOne_data() { EngineRows(); }
    void pickedAgentsEachGetOne()
    {
        QFETCH(TSqlEngine, engine);
        const TLogin l = LogIn(engine);
        const int a = l.Agency();
        auto d = Dialog(l);
        // A record number of -1 asks for a new adjustment; editClearsDatePaid passes an existing
        // number to the same method instead.
        d->LoadRecord(-1, -1);
        QVERIFY(d->IsNew());
        QString typed;
        // Stands in for the agent picker. The order 2, 0, 1 is sorted neither by number nor by
        // name, so the query further down can tell that the adjustments were numbered in the order
        // of picking.
        d->PickAgents = [&](const QString &Name, QVector<qint64> &Picked) {
            typed = Name;
            Picked = {Agent(a, 2), Agent(a, 0), Agent(a, 1)};
        };
        d->EditAgent->setText(QStringLiteral("Bo"));
        d->AgentButtonClick();
        QCOMPARE(typed, QStringLiteral("Bo"));
        // The dialog is not shown in this test, so isVisible() would be false for its children
        // whatever their state. isHidden() tells whether a widget itself was hidden.
        QVERIFY(d->EditAgent->isHidden());
        QVERIFY(!d->LabelMultipleAgents->isHidden());
        QVERIFY(!d->ComboBoxICCode->isEnabled());
        QCOMPARE(d->windowTitle(), QStringLiteral("Create New Agent Adjustments"));
        d->EditAmount->SetValue(4250);
        d->MemoRemark->setPlainText(QStringLiteral("Q1 bonus"));
        d->ComboBoxGroup->setEditText(QStringLiteral("q1 Bonus"));
        d->BtnOKClick(d->BtnOK);
        QCOMPARE(m_shown, QStringList{QStringLiteral("3 Agent Adjustment(s) were created")});
        QVERIFY(d->ComboBoxICCode->isEnabled());
        // The shared values sit in the where clause, so an adjustment with a wrong amount, remark,
        // group or date paid would be missing from the result. For agency 701 the expected text is
        // 70103,70101,70102.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select Profile_LinkNo from AgentAdjustment where Agency_LinkNo=:A and "
                                      "Amount=4250 and Remarks='Q1 bonus' and AgentAdjGroup='Q1 BONUS' and "
                                      "DatePaid is null order by AgentAdjNo"),
                       a),
                 QStringLiteral("%1,%2,%3").arg(Agent(a, 2)).arg(Agent(a, 0)).arg(Agent(a, 1)));
        // This query filters by agency alone, so the size of 3 also rules out extra rows that the
        // stricter query above would have passed over.
        const QStringList numbers =
            Texts(engine, QStringLiteral("select AgentAdjNo from AgentAdjustment where Agency_LinkNo=:A order by 1"), a)
                .split(u',');
        QCOMPARE(numbers.size(), 3);
        QCOMPARE(numbers.at(1).toLongLong(), numbers.at(0).toLongLong() + 1);
        QCOMPARE(numbers.at(2).toLongLong(), numbers.at(1).toLongLong() + 1);
    }

    // Picking one agent puts it in the edit; the caption keeps the number.
    void onePickedAgentShowsInTheEdit_data() { EngineRows(); }
    void onePickedAgentShowsInTheEdit()
    {
        QFETCH(TSqlEngine, engine);
        const TLogin l = LogIn(engine);
        auto d = Dialog(l);
        d->LoadRecord(-1, -1);
        // A list of one agent takes the other path: the edit stays and receives the profile
        // number, where several agents replace it with LabelMultipleAgents.
        d->PickAgents = [&](const QString &, QVector<qint64> &Picked) { Picked = {Agent(l.Agency(), 1)}; };
        d->AgentButtonClick();
        QVERIFY(!d->EditAgent->isHidden());
        QVERIFY(d->LabelMultipleAgents->isHidden());
        QCOMPARE(d->EditAgent->ProfileNo(), Agent(l.Agency(), 1));
        QCOMPARE(d->windowTitle(), QStringLiteral("Create New Agent Adjustment #%1").arg(d->RecNo()));
    }

    // Each refusal keeps the window open and saves nothing.
    void refusals_data()
    {
        // Each row breaks one rule and leaves the other inputs valid, so the message shows which
        // check refused. A false "date" clears the date, and a true "bothCodes" fills in both code
        // boxes.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("bothCodes");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " no agent") << e << "" << true << false << "Agent Must Be Specified";
            QTest::newRow(n + " unknown agent name") << e << "Nobody Here" << true << false
                                                     << "Agent Name Is Incomplete.";
            QTest::newRow(n + " no date") << e << "Ada Agent" << false << false
                                          << "Adjustment Date Must Be Specified";
            QTest::newRow(n + " IC and host code") << e << "Ada Agent" << true << true
                                                   << "Either IC Or Host Code Must Be Blank";
        }
    }
    void refusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, agent);
        QFETCH(bool, date);
        QFETCH(bool, bothCodes);
        QFETCH(QString, message);
        const TLogin l = LogIn(engine);
        auto d = Dialog(l);
        d->LoadRecord(-1, -1);
        // Ada is set by profile number, as if she had been picked. Other text is just typed and
        // matches none of the agents from LogIn; the empty text covers the case without an agent.
        if (agent == u"Ada Agent")
            d->EditAgent->SetProfileNo(Agent(l.Agency(), 0));
        else
            d->EditAgent->setText(agent);
        if (!date)
            d->EditAdjustmentDate->SetValue(QDate());
        if (bothCodes) {
            d->ComboBoxICCode->SetHomeNo(11);
            d->ComboBoxHostCode->SetHostNo(21);
        }
        d->EditAmount->SetValue(100);
        d->BtnOKClick(d->BtnOK);
        QCOMPARE(m_shown, QStringList{message});
        // A QDialog starts with result 0 and Accepted is 1, so 0 shows that OK did not accept the
        // dialog.
        QCOMPARE(d->result(), 0);
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from AgentAdjustment where Agency_LinkNo=:A"),
                       l.Agency()),
                 QStringLiteral("0"));
    }

    // An adjustment opened for editing shows its values and date paid;
    // clearing the date paid stores null.
    void editClearsDatePaid_data() { EngineRows(); }
    void editClearsDatePaid()
    {
        QFETCH(TSqlEngine, engine);
        const TLogin l = LogIn(engine);
        // Adding the agency keeps the number unique among the rows: agency 701 gets adjustment
        // 9701.
        const qint64 no = Insert(engine, l.Agency(), 9000 + l.Agency(),
                                 QDateTime(QDate(2026, 4, 20), QTime(0, 0)));
        auto d = Dialog(l);
        d->LoadRecord(no, -1);
        QVERIFY(!d->IsNew());
        QCOMPARE(d->windowTitle(), QStringLiteral("Edit Agent Adjustment #%1").arg(no));
        QCOMPARE(d->EditAmount->Value(), qint64(2550));
        QCOMPARE(d->EditAdjustmentDate->Value(), QDate(2026, 3, 2));
        QCOMPARE(d->EditDatePaid->Value(), QDate(2026, 4, 20));
        QCOMPARE(d->EditAgent->ProfileNo(), Agent(l.Agency(), 1));
        QCOMPARE(d->ComboBoxICCode->HomeNo(), qint64(11));
        QCOMPARE(d->ComboBoxGroup->currentText(), QStringLiteral("BONUS"));
        QVERIFY(d->CheckBoxContinue->isHidden());
        // An invalid QDate stands for an empty date edit, and it has to reach the table as null.
        d->EditDatePaid->SetValue(QDate());
        d->EditAmount->SetValue(2600);
        d->BtnOKClick(d->BtnOK);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // One comparison covers several columns: if the date paid were still set, the IC code lost
        // or a host code added, no row would match and the text would not be 2600.
        QCOMPARE(Texts(engine,
                       QStringLiteral("select Amount from AgentAdjustment where Agency_LinkNo=:A and "
                                      "DatePaid is null and Home_LinkNo=11 and Host_LinkNo is null"),
                       l.Agency()),
                 QStringLiteral("2600"));
    }

    // A copy takes amount, agent, remarks, codes and group; today's date
    // and unpaid. A number that matches nothing gives a blank one.
    void copy_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("existing");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " of a paid adjustment") << e << true;
            QTest::newRow(n + " of no adjustment") << e << false;
        }
    }
    void copy()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, existing);
        const TLogin l = LogIn(engine);
        const qint64 no = Insert(engine, l.Agency(), 9000 + l.Agency(), QDateTime(QDate(2026, 4, 20), QTime(0, 0)));
        // The function hands back an open window that the test must delete. QPointer turns null if
        // the window is destroyed earlier, and the delete at the end is then harmless. Both kinds
        // of row insert the adjustment; they differ in whether its number or 0 is passed.
        QPointer<TfmAgentAdjDlg> d = NewAgentAdjustment(existing ? no : 0, nullptr, nullptr, l.Connection());
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QVERIFY(d->IsNew());
        // The copy already carries a number of its own before it is saved, different from that of
        // its source.
        QVERIFY(d->RecNo() > 0 && d->RecNo() != no);
        QCOMPARE(d->EditAdjustmentDate->Value(), QDate::currentDate());
        QCOMPARE(d->EditDatePaid->Value(), QDate());
        QCOMPARE(d->EditAmount->Value(), existing ? qint64(2550) : qint64(0));
        QCOMPARE(d->MemoRemark->toPlainText(), existing ? QStringLiteral("Spring bonus") : QString());
        QCOMPARE(d->EditAgent->text().isEmpty(), !existing);
        QCOMPARE(d->ComboBoxICCode->HomeNo() > 0, existing);
        QCOMPARE(d->ComboBoxGroup->currentText(), existing ? QStringLiteral("BONUS") : QString());
        delete d.data();
    }

    // With "Continue entering" the next new adjustment keeps the date and
    // remarks; everything else starts empty.
    void continueEntering_data() { EngineRows(); }
    void continueEntering()
    {
        QFETCH(TSqlEngine, engine);
        const TLogin l = LogIn(engine);
        auto d = Dialog(l);
        d->LoadRecord(-1, -1);
        d->show();
        // Read before OK, because the dialog moves on to a new number after saving. The query at
        // the end expects this first number on the stored row.
        const qint64 first = d->RecNo();
        QVERIFY(!d->CheckBoxContinue->isHidden());
        d->CheckBoxContinue->setChecked(true);
        d->EditAdjustmentDate->SetValue(QDate(2026, 2, 27));
        d->MemoRemark->setPlainText(QStringLiteral("Month end"));
        d->EditAgent->SetProfileNo(Agent(l.Agency(), 2));
        d->EditAmount->SetValue(-1500);
        d->ComboBoxGroup->setEditText(QStringLiteral("fix"));
        d->BtnOKClick(d->BtnOK);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        // The save succeeded, yet the result stays 0: with the box checked, OK loads the next new
        // adjustment instead of accepting the dialog.
        QCOMPARE(d->result(), 0);
        QVERIFY(d->RecNo() > first);
        QCOMPARE(d->windowTitle(), QStringLiteral("Create New Agent Adjustment #%1").arg(d->RecNo()));
        QCOMPARE(d->EditAdjustmentDate->Value(), QDate(2026, 2, 27));
        QCOMPARE(d->MemoRemark->toPlainText(), QStringLiteral("Month end"));
        QCOMPARE(d->EditAgent->text(), QString());
        QCOMPARE(d->EditAmount->Value(), qint64(0));
        QCOMPARE(d->ComboBoxGroup->currentText(), QString());
        QCOMPARE(Texts(engine,
                       QStringLiteral("select AgentAdjNo from AgentAdjustment where Agency_LinkNo=:A and "
                                      "Amount=-1500 and AgentAdjGroup='FIX'"),
                       l.Agency()),
                 QString::number(first));
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it.
QTEST_MAIN(tst_AgentAdjDlg)
#include "tst_AgentAdjDlg.moc"
