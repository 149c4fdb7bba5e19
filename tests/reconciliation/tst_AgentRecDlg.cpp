/*
 * Drives the agent reconciliation window through its buttons and lists and checks the controls,
 * the dataset behind them and the stored rows. A typical test resets the items, lets a helper show
 * the window with fixed criteria, clicks the query button, selects rows by short keys and clicks
 * on. Places where the window would ask the user something or open another window are replaced by
 * callbacks, so nothing blocks. Error messages are collected in a list that the tests clear and
 * compare. Connections are kept per engine for the whole run and must outlive the windows using
 * them.
 */
#include "AgentRecItems.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TShellActions.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/RegistryStore.h"
#include "reconciliation/client/TDMLocalAgentRec.h"
#include "reconciliation/ui/TfmAgentRecDlg.h"
#include "reconciliation/ui/TfmAgentRecGlobalModifyDlg.h"
#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The agent reconciliation window offscreen, two-tier on each engine over
// the report books and the items of AgentRecItems.h: totals that follow the
// marks, the status lists that depend on the categories, the agent's
// commission set in bulk, the payment to each agent on OK, Edit, Refresh
// and the printout.
class tst_AgentRecDlg : public QObject
{
    Q_OBJECT

    TReportFixture m_books;
    // Holds the settings file that stands in for the user's registry, so saved criteria neither
    // come from nor reach the real user's settings.
    QTemporaryDir m_dir;
    // Messages that ControlErrors would show to the user, in order. The list is shared by all
    // tests, so one that compares it clears it first.
    QStringList m_shown;
    // One session per engine, opened on first use and kept until the cleanup, because windows and
    // the process-wide connection hold plain pointers into it.
    std::map<int, std::unique_ptr<TSetupSession>> m_sessions;

    TSetupSession &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s)
            s = std::make_unique<TSetupSession>(m_books.Dbs(E), TReportFixture::Agency);
        return *s;
    }

    // The window on the first quarter of 2024, items on the issue date of the
    // non-card categories only (as the client module's tests query them).
    std::unique_ptr<TfmAgentRecDlg> Window(TSqlEngine E, bool Adjustments)
    {
        auto dlg = std::make_unique<TfmAgentRecDlg>(nullptr, true, Session(E).Connection.get());
        // Shown first: showing resets the criteria and applies saved defaults
        // (read through the process's connection).
        TDMAppServerClient::SetProcessConnection(Session(E).Connection.get());
        // Cleared just before showing, so that whatever is in the list afterwards came from
        // opening the window.
        m_shown.clear();
        dlg->show();
        // Just a warning, because QVERIFY returns without a value and so cannot be used in a
        // function that returns the window. toggleTotals checks the list itself.
        if (!QTest::qWaitForWindowExposed(dlg.get()) || !m_shown.isEmpty())
            qWarning() << "window not shown cleanly" << m_shown;
        dlg->EditDateFrom->SetValue(QDate(2024, 1, 1));
        dlg->EditDateTo->SetValue(QDate(2024, 3, 31));
        dlg->EditPaymentDate->SetValue(QDate(2024, 3, 15));
        // The card, adjustment and remaining categories are left out, which keeps the three items
        // of AgentRecItems.h as the expected rows. A text that is missing from a list would give
        // index -1 and clear that choice.
        for (QComboBox *c : {dlg->ComboARCCC, dlg->ComboSuppCC, dlg->ComboARCAdj, dlg->ComboQuorvel,
                             dlg->ComboSuppCCNoRemit})
            c->setCurrentIndex(c->findText(QStringLiteral("Exclude")));
        dlg->CheckAdjustments->setChecked(Adjustments);
        return dlg;
    }

    // Finds the list row of an item or adjustment by walking the records, as row i shows record i
    // + 1. The walk moves the current record and leaves it on the row found, or on the last one
    // when the result is -1.
    static int RowOf(TfmAgentRecDlg &Dlg, const QString &Key, qint64 No)
    {
        TClientDataSet &rows = *Dlg.Dm().MainQueryDataset();
        for (int i = 0; i < Dlg.ListView->ItemCount(); ++i) {
            Dlg.ListView->SetCurrentRecNo(i + 1);
            // Items and adjustments share one dataset, and a row of the other kind has no value in
            // this key, so null is skipped before comparing numbers.
            if (!rows.FieldByName(Key)->IsNull() && rows.FieldByName(Key)->AsLargeInt() == No)
                return i;
        }
        return -1;
    }
    // Replaces the selection by the rows named in Keys: a1 is adjustment 1 and i3 is item 3. An
    // empty list just clears the selection. A key that is not found fails the test, but the macro
    // returns from this helper and not from the caller.
    static void Select(TfmAgentRecDlg &Dlg, const QStringList &Keys)
    {
        Dlg.ListView->clearSelection();
        for (const QString &k : Keys) {
            const int row = RowOf(Dlg, k.startsWith(u'a') ? QStringLiteral("AgentAdjNo") : QStringLiteral("AgentBkgNo"),
                                  k.mid(1).toLongLong());
            QVERIFY2(row >= 0, qPrintable(k));
            Dlg.ListView->selectionModel()->select(Dlg.ListView->model()->index(row, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    QString Stored(TSqlEngine E, const QString &Sql) { return m_books.Dbs.Texts(E, Sql); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before the first window is made, so that no criteria are read from the real
        // settings.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        m_books.Create(QStringLiteral("agentrecdlg"));
        // Messages go to the list instead of a box that would wait for a click offscreen.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
    }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is taken out first. The process connection
        // points into a session and is cleared before the sessions go, and the sessions go before
        // their databases.
        ControlErrors::SetHandler({});
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_sessions.clear();
        m_books.Dbs.Clear();
    }

    // Toggling 25.00 moves it from Uncleared to Cleared and back; without a
    // payment date nothing is marked.
    void toggleTotals_data() { EngineRows(); }
    void toggleTotals()
    {
        QFETCH(TSqlEngine, engine);
        AgentRecItems::Reset(m_books, engine);
        auto dlg = Window(engine, false);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'|')));
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Agent Reconciliation"));
        // There is nothing to modify before a query has run; the button becomes available with the
        // rows.
        QVERIFY(!dlg->BtnGlobalModify->isEnabled());
        dlg->BtnQuery->click();
        QCOMPARE(dlg->ListView->ItemCount(), 3);
        QVERIFY(dlg->BtnGlobalModify->isEnabled());
        QCOMPARE(dlg->EditTotalComm->Value(), qint64(17345));
        QCOMPARE(dlg->EditTotalAgentComm->Value(), qint64(4200));
        QCOMPARE(dlg->EditClearedAmount->Value(), qint64(1700));
        // Uncleared is what remains of the agents' total: 42.00 - 17.00 = 25.00, which is item 1
        // alone.
        QCOMPARE(dlg->EditUnclearedAmount->Value(), qint64(2500));
        Select(*dlg, {QStringLiteral("i1")});
        dlg->BtnToggleClosed->click();
        // Marking item 1 moves its 25.00 across: 17.00 + 25.00 = 42.00 cleared, and nothing is
        // left uncleared.
        QCOMPARE(dlg->EditClearedAmount->Value(), qint64(4200));
        QCOMPARE(dlg->EditUnclearedAmount->Value(), qint64(0));
        QVERIFY(dlg->BtnApply->isEnabled());
        // The row is selected anew before the second click, so the test does not depend on what
        // the toggle does to the selection.
        Select(*dlg, {QStringLiteral("i1")});
        dlg->BtnToggleClosed->click();
        QCOMPARE(dlg->EditClearedAmount->Value(), qint64(1700));
        QCOMPARE(dlg->EditUnclearedAmount->Value(), qint64(2500));

        // Emptied so that the comparison below finds exactly the one message caused by the missing
        // date.
        m_shown.clear();
        dlg->EditPaymentDate->setText(QString());
        Select(*dlg, {QStringLiteral("i1")});
        dlg->BtnToggleClosed->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Payment Date Must Be Specified")});
        QCOMPARE(dlg->EditClearedAmount->Value(), qint64(1700));

        // A ticket number of ten characters, else the confirmation number.
        TClientDataSet &rows = *dlg->Dm().MainQueryDataset();
        // Records count from 1 and list rows from 0, hence the added one.
        dlg->ListView->SetCurrentRecNo(RowOf(*dlg, QStringLiteral("AgentBkgNo"), 1) + 1);
        rows.Edit();
        rows.FieldByName(QStringLiteral("TicketNo"))->SetAsString(QStringLiteral("0123456789"));
        rows.FieldByName(QStringLiteral("ConfirmNo"))->SetAsString(QStringLiteral("CONF1"));
        rows.Post();
        QCOMPARE(dlg->TicketOrConfirm(), QStringLiteral("0123456789"));
        rows.Edit();
        // One character short of ten, so the ticket number is passed over although it is not
        // empty.
        rows.FieldByName(QStringLiteral("TicketNo"))->SetAsString(QStringLiteral("012345678"));
        rows.Post();
        QCOMPARE(dlg->TicketOrConfirm(), QStringLiteral("CONF1"));
    }

    // A category not dated by issue date (nor left out) disables its status
    // lists and sets them back to "All".
    void dependencies_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("disabled");
        QTest::newRow("ARC non-CC by client payment") << "ARCNonCC" << "Client Pymt Date"
                                                      << QStringList{"ARCCS", "ARCVS"};
        QTest::newRow("ARC CC by vendor payment") << "ARCCC" << "Vendor Pymt Date" << QStringList{"ARCCS", "ARCVS"};
        QTest::newRow("ARC CC excluded") << "ARCCC" << "Exclude" << QStringList{};
        // This category has just one status list to lose, and so has Quorvel below; the other
        // categories in this table have two.
        QTest::newRow("adjustments by vendor payment") << "ARCAdj" << "Vendor Pymt Date" << QStringList{"ARCVS"};
        QTest::newRow("supplier CC by client payment") << "SuppCC" << "Client Pymt Date"
                                                       << QStringList{"SuppCS", "SuppVS"};
        QTest::newRow("Quorvel by vendor payment") << "Quorvel" << "Vendor Pymt Date" << QStringList{"QuorvelVS"};
    }
    void dependencies()
    {
        QFETCH(QString, list);
        QFETCH(QString, choice);
        QFETCH(QStringList, disabled);
        // The window is built but not shown, so no saved criteria are applied and the lists keep
        // their initial entries. One engine is enough, as nothing here runs a query.
        TfmAgentRecDlg dlg(nullptr, true, Session(TSqlEngine::Firebird).Connection.get());
        const std::map<QString, QComboBox *> combos{
            {"ARCNonCC", dlg.ComboARCNonCC}, {"ARCCC", dlg.ComboARCCC},   {"ARCAdj", dlg.ComboARCAdj},
            {"SuppCC", dlg.ComboSuppCC},     {"Quorvel", dlg.ComboQuorvel}, {"ARCCS", dlg.ComboARCCS},
            {"ARCVS", dlg.ComboARCVS},       {"SuppCS", dlg.ComboSuppCS}, {"SuppVS", dlg.ComboSuppVS},
            {"QuorvelVS", dlg.ComboQuorvelVS}};
        const QStringList statuses{"ARCCS", "ARCVS", "SuppCS", "SuppVS", "QuorvelVS"};
        for (const QString &s : statuses) {
            QVERIFY(combos.at(s)->isEnabled());
            // Every status list is moved away from "All" first; otherwise a list that was set back
            // could not be told from one that was left alone.
            combos.at(s)->setCurrentIndex(combos.at(s)->findText(QStringLiteral("Open")));
        }
        QComboBox *changed = combos.at(list);
        changed->setCurrentIndex(changed->findText(choice));
        for (const QString &s : statuses) {
            QCOMPARE(combos.at(s)->isEnabled(), !disabled.contains(s));
            // Lists that stay enabled must also keep "Open", so a change in one category may not
            // touch the status lists of the others.
            QCOMPARE(combos.at(s)->currentText(), disabled.contains(s) ? QStringLiteral("All") : QStringLiteral("Open"));
        }
        // Reset brings every list back to its first entry and all enabled.
        dlg.BtnReset->click();
        for (const QString &s : statuses)
            QVERIFY(combos.at(s)->isEnabled());
        QCOMPARE(changed->currentIndex(), 0);
    }

    // Global Modify saves at once; adjustments never change.
    // "Agent Group" suggests the agency's agent groups and starts empty.
    void agentGroupSuggestions()
    {
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        // The lists live in a process-wide object, so the names set here would be offered in later
        // windows too.
        g.GroupNameLists[3] = {QStringLiteral("EAST"), QStringLiteral("WEST")};
        TfmAgentRecDlg dlg(nullptr, true, Session(TSqlEngine::Firebird).Connection.get());
        // Text that is not among the suggestions, so that Reset has something typed by the user to
        // remove.
        dlg.ComboAgentGroup->setEditText(QStringLiteral("NORTH"));
        dlg.BtnReset->click();
        QStringList offered;
        for (int i = 0; i < dlg.ComboAgentGroup->count(); ++i)
            offered << dlg.ComboAgentGroup->itemText(i);
        // Emptied before the first check, because a failing QCOMPARE leaves the function at once
        // and the names would stay for later tests.
        g.GroupNameLists[3].clear();
        QCOMPARE(offered, (QStringList{QStringLiteral("EAST"), QStringLiteral("WEST")}));
        QVERIFY(dlg.ComboAgentGroup->currentText().isEmpty());
        QVERIFY(dlg.ComboAgentGroup->isEditable());
    }

    void globalModify_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " 10 % of all") << e << QStringList{} << qint64(0) << qint64(1000) << true
                                               << "1:1235:1000,2:400:1000,3:100:1000";
            // The adjustment in the selection is passed over: item 1 gets 5.00, and a1 stays at
            // 25.00.
            QTest::newRow(n + " 5.00 on the selected") << e << QStringList{"i1", "a1"} << qint64(500) << qint64(0)
                                                        << false << "1:500:0,2:1000:0,3:700:700";
            // No item is selected here, so nothing may change. The data module takes an empty item
            // list as all items, so the window must not hand it the empty list that results from
            // such a selection.
            QTest::newRow(n + " only an adjustment selected")
                << e << QStringList{"a1"} << qint64(500) << qint64(0) << false << "1:2500:0,2:1000:0,3:700:700";
        }
    }
    void globalModify()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, selected);
        QFETCH(qint64, amount);
        QFETCH(qint64, percent);
        QFETCH(bool, all);
        QFETCH(QString, stored);
        AgentRecItems::Reset(m_books, engine);
        auto dlg = Window(engine, true);
        dlg->BtnQuery->click();
        Select(*dlg, selected);
        bool forChoosable = false;
        // Takes the place of the modal dialog: it fills in the controls and returns true, as if
        // the user had pressed OK. Entry 1 of the list means all rows and entry 0 the selected
        // ones.
        dlg->AskGlobalModify = [&](TfmAgentRecGlobalModifyDlg &G) {
            forChoosable = G.ComboFor->isEnabled();
            G.EditAmount->SetValue(amount);
            G.EditPercent->SetValue(percent);
            G.ComboFor->setCurrentIndex(all ? 1 : 0);
            return true;
        };
        dlg->BtnGlobalModify->click();
        // The choice between selected and all rows makes sense only with a selection; without one
        // the list is disabled and the change goes to all rows.
        QCOMPARE(forChoosable, !selected.isEmpty());
        // Read from the table with no click on Apply or OK, so the change must have been saved by
        // the button itself.
        QCOMPARE(Stored(engine, QStringLiteral("select cast(AgentBkgNo as varchar(20)) || ':' || cast(Amount as "
                                               "varchar(20)) || ':' || cast(cast(Rate as integer) as varchar(20)) "
                                               "from AgentBkg order by AgentBkgNo")),
                 stored);
        QCOMPARE(Stored(engine, QStringLiteral("select cast(Amount as varchar(20)) from AgentAdjustment order by "
                                               "AgentAdjNo")),
                 QStringLiteral("2500,-5000"));
        // The total shown must match a fresh calculation, which fails if the window changes the
        // rows without updating its totals.
        qint64 comm = 0, agent = 0, paid = 0;
        dlg->Dm().CalculateTotals(comm, agent, paid);
        QCOMPARE(dlg->EditTotalAgentComm->Value(), agent);
    }

    // The percent is kept within -10,000.00 .. 10,000.00 %.
    void percentRange_data()
    {
        QTest::addColumn<qint64>("percent");
        QTest::addColumn<bool>("accepted");
        // Percentages are given in hundredths, so 1000000 is 10000.00 %. The limits themselves are
        // accepted, and one hundredth beyond either of them is refused.
        QTest::newRow("10000.00") << qint64(1000000) << true;
        QTest::newRow("-10000.00") << qint64(-1000000) << true;
        QTest::newRow("10000.01") << qint64(1000001) << false;
        QTest::newRow("-10000.01") << qint64(-1000001) << false;
    }
    void percentRange()
    {
        QFETCH(qint64, percent);
        QFETCH(bool, accepted);
        // Built as if no rows were selected: the choice is disabled and AllRows answers true.
        TfmAgentRecGlobalModifyDlg dlg(nullptr, false);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Set Agent Commission"));
        QVERIFY(!dlg.ComboFor->isEnabled());
        QVERIFY(dlg.AllRows());
        dlg.EditPercent->SetValue(percent);
        m_shown.clear();
        dlg.BtnOk->click();
        QCOMPARE(dlg.result() == QDialog::Accepted, accepted);
        // Acceptance and silence go together: a refused percentage must leave the dialog
        // unaccepted and also tell the user why.
        QCOMPARE(m_shown.isEmpty(), accepted);
    }

    // OK enters one payment per agent in agent order; a cancelled one keeps
    // the window open and the payments entered before it saved.
    void agentPayments_data() { EngineRows(); }
    void agentPayments()
    {
        QFETCH(TSqlEngine, engine);
        AgentRecItems::Reset(m_books, engine);
        // Leaves the -50.00 of Jones marked but unpaid, so that there is a second agent, and one
        // who owes money.
        m_books.Dbs.Exec(engine, QStringLiteral("update AgentAdjustment set Payment_LinkNo=null where AgentAdjNo=2"));
        auto dlg = Window(engine, true);
        dlg->BtnQuery->click();
        Select(*dlg, {QStringLiteral("a1")});
        dlg->BtnToggleClosed->click();
        QStringList asked;
        // The answers for both clicks on OK: the first enters payment 9001 for Smith and cancels
        // for Jones with 0, the second enters 9002 for Jones. A further question would find the
        // list empty.
        QList<qint64> answers{9001, 0, 9002};
        dlg->EnterPayment = [&](int PayType, qint64 ProfileNo, qint64 Amount, const QDate &PayDate) {
            asked << QStringLiteral("%1:%2:%3:%4").arg(PayType).arg(ProfileNo).arg(Amount).arg(PayDate.toString(Qt::ISODate));
            return answers.takeFirst();
        };
        // The pay type carries the direction and the amount is passed without its sign: 2500 for
        // Smith goes out as type 2, and -4000 for Jones becomes 4000 with type 1.
        dlg->BtnOk->click();
        // Smith is paid 25.00; Jones owes 40.00 back (10.00 - 50.00): a receipt.
        QCOMPARE(asked, QStringList({QStringLiteral("2:301:2500:2024-03-15"), QStringLiteral("1:302:4000:2024-03-15")}));
        QVERIFY(dlg->result() != QDialog::Accepted);
        QVERIFY(dlg->GroupBox1->isVisibleTo(dlg.get()));
        // One text over both tables, used after each click. The letter in front keeps the numbers
        // of adjustments and items apart and sorts the adjustments first.
        auto links = [&] {
            return Stored(engine, QStringLiteral("select 'a' || cast(AgentAdjNo as varchar(20)) || ':' || "
                                                 "coalesce(cast(Payment_LinkNo as varchar(20)), '-') from "
                                                 "AgentAdjustment union all select 'i' || cast(AgentBkgNo as "
                                                 "varchar(20)) || ':' || coalesce(cast(Payment_LinkNo as "
                                                 "varchar(20)), '-') from AgentBkg order by 1"));
        };
        // Smith's payment is already stored although the window stayed open, and nothing of Jones
        // is linked. 8007 is the older payment of item 3.
        QCOMPARE(links(), QStringLiteral("a1:9001,a2:-,i1:-,i2:-,i3:8007"));
        asked.clear();
        dlg->BtnOk->click();
        // Smith is not asked for again: his marked rows now have a payment, so entering 9001 twice
        // is ruled out.
        QCOMPARE(asked, QStringList{QStringLiteral("1:302:4000:2024-03-15")});
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Jones's total was made up of two rows, and 9002 is linked to both. Item 1 was never
        // marked and stays without a payment.
        QCOMPARE(links(), QStringLiteral("a1:9001,a2:9002,i1:-,i2:9002,i3:8007"));
    }

    // Without "Enter Agent Payment" OK saves the marks and enters nothing;
    // without a query it just closes.
    void okWithoutPayment_data() { EngineRows(); }
    void okWithoutPayment()
    {
        QFETCH(TSqlEngine, engine);
        AgentRecItems::Reset(m_books, engine);
        bool asked = false;
        {
            auto idle = Window(engine, false);
            // Records the call and answers with a payment number, so an unwanted question would
            // show up in asked and not as a blocked test.
            idle->EnterPayment = [&](int, qint64, qint64, const QDate &) { return asked = true, qint64(1); };
            idle->BtnOk->click();
            QCOMPARE(idle->result(), int(QDialog::Accepted));
        }
        auto dlg = Window(engine, false);
        dlg->EnterPayment = [&](int, qint64, qint64, const QDate &) { return asked = true, qint64(1); };
        dlg->BtnQuery->click();
        Select(*dlg, {QStringLiteral("i1")});
        dlg->BtnToggleClosed->click();
        dlg->CheckEnterPayment->setChecked(false);
        // OK has to save the mark even though no payment is entered, which the query below
        // confirms: paid, but without a link.
        dlg->BtnOk->click();
        QVERIFY(!asked);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        QCOMPARE(Stored(engine, QStringLiteral("select coalesce(cast(Payment_LinkNo as varchar(20)), '-') || ' ' || "
                                               "case when DatePaid is null then 'open' else 'paid' end from AgentBkg "
                                               "where AgentBkgNo=1")),
                 QStringLiteral("- paid"));
    }

    // Edit opens the invoice on the booking, or the adjustment, and reads
    // the row again afterwards.
    void edit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " booking") << e << "i1" << "ShowInvoice 4001 40011"
                                          << "update AgentBkg set Amount=3000 where AgentBkgNo=1"
                                          << "a1=2500 a2=-5000*@8001 i1=3000 i2=1000* i3=700*@8007";
            QTest::newRow(n + " adjustment") << e << "a1" << "ShowAgentAdjustment 1"
                                             << "delete from AgentAdjustment where AgentAdjNo=1"
                                             << "a2=-5000*@8001 i1=2500 i2=1000* i3=700*@8007";
        }
    }
    void edit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, row);
        QFETCH(QString, opened);
        QFETCH(QString, change);
        QFETCH(QString, listed);
        AgentRecItems::Reset(m_books, engine);
        auto dlg = Window(engine, true);
        dlg->BtnQuery->click();
        QStringList calls;
        // Stands for the invoice window: it notes the numbers it was called with and changes the
        // row while it is "open", so the window has something new to read when the call returns.
        TShellActions::Register(QStringLiteral("ShowInvoice"), [&](QWidget *, const QVariantMap &A) {
            calls << QStringLiteral("ShowInvoice %1 %2").arg(A.value("InvoiceNo").toLongLong()).arg(A.value("BookingNo").toLongLong());
            m_books.Dbs.Exec(engine, change);
        });
        TShellActions::Register(QStringLiteral("ShowAgentAdjustment"), [&](QWidget *, const QVariantMap &A) {
            calls << QStringLiteral("ShowAgentAdjustment %1").arg(A.value("RecNo").toLongLong());
            m_books.Dbs.Exec(engine, change);
        });
        Select(*dlg, {row});
        QVERIFY(dlg->BtnEdit->isEnabled());
        dlg->BtnEdit->click();
        // Both actions capture local variables by reference, so they are taken out right after the
        // click and before any check can leave the function.
        TShellActions::Unregister(QStringLiteral("ShowInvoice"));
        TShellActions::Unregister(QStringLiteral("ShowAgentAdjustment"));
        QCOMPARE(calls, QStringList{opened});
        QCOMPARE(AgentRecItems::Rows(*dlg->Dm().MainQueryDataset()), listed);
        // When the adjustment was deleted, the list must lose its row too and not just the
        // dataset.
        QCOMPARE(dlg->ListView->ItemCount(), dlg->Dm().MainQueryDataset()->RecordCount());
    }

    // Refresh adds a newly selected item and keeps the marks.
    void refresh_data() { EngineRows(); }
    void refresh()
    {
        QFETCH(TSqlEngine, engine);
        AgentRecItems::Reset(m_books, engine);
        auto dlg = Window(engine, false);
        dlg->BtnQuery->click();
        Select(*dlg, {QStringLiteral("i1")});
        dlg->BtnToggleClosed->click();
        // Inserted after the query and while the mark on item 1 is unsaved, so the refresh has to
        // add a row without losing that mark.
        m_books.Dbs.Exec(engine, QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, "
                                                "Invoice_LinkNo, Agent_LinkNo, Amount, Rate, AgentStatus_LinkCode) "
                                                "values (4, 1, 40011, 4001, 301, 900, 0, 'O')"));
        dlg->BtnRefresh->click();
        QCOMPARE(dlg->ListView->ItemCount(), 4);
        QCOMPARE(AgentRecItems::Rows(*dlg->Dm().MainQueryDataset()),
                 QStringLiteral("i1=2500* i2=1000* i3=700*@8007 i4=900"));
        // The new item adds its 9.00 to the agents' total: 42.00 + 9.00 = 51.00. It comes
        // unmarked, so the cleared amount below stays at 17.00 + 25.00 = 42.00.
        QCOMPARE(dlg->EditTotalAgentComm->Value(), qint64(5100));
        QCOMPARE(dlg->EditClearedAmount->Value(), qint64(4200));
    }

    // A header click orders by the column, then the invoice, ascending.
    void headerSort_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("index");
        QTest::newRow("Passenger Name") << 4 << "PassengerName;InvoiceNo";
        QTest::newRow("Agent Commission") << 9 << "AgentAmt;InvoiceNo";
        QTest::newRow("Status") << 12 << "DateAgentPaid;InvoiceNo";
    }
    void headerSort()
    {
        QFETCH(int, column);
        QFETCH(QString, index);
        AgentRecItems::Reset(m_books, TSqlEngine::Firebird);
        auto dlg = Window(TSqlEngine::Firebird, false);
        dlg->BtnQuery->click();
        // Clicked twice to show that a second click does not reverse the order: the index stays
        // the same.
        for (int click = 0; click < 2; ++click) {
            emit dlg->ListView->header()->sectionClicked(column);
            QCOMPARE(dlg->Dm().MainQueryDataset()->IndexFieldNames(), index);
        }
        if (column == 9) {
            QStringList amounts;
            for (int row = 0; row < dlg->ListView->ItemCount(); ++row) {
                dlg->ListView->SetCurrentRecNo(row + 1);
                amounts << dlg->ListView->GetFieldText(9);
            }
            // Ordered as numbers. As text, 10.00 and 25.00 would come before 7.00.
            QCOMPARE(amounts, QStringList({QStringLiteral("7.00"), QStringLiteral("10.00"), QStringLiteral("25.00")}));
        }
    }

    // The printout: the criteria lines, the list and the three totals.
    void printout()
    {
        AgentRecItems::Reset(m_books, TSqlEngine::Firebird);
        auto dlg = Window(TSqlEngine::Firebird, false);
        dlg->BtnQuery->click();
        QStringList opened;
        // The hook is shared by all report dialogs, so the old one is kept and put back right
        // after printing, before any check can leave the function.
        auto open = TfmBaseReportDlg::OpenFile;
        TfmBaseReportDlg::OpenFile = [&](const QString &F) { opened << F; };
        dlg->PrintList(3);
        TfmBaseReportDlg::OpenFile = open;
        // The window must be usable again once the printout is done.
        QVERIFY(dlg->isEnabled());
        QCOMPARE(opened.size(), 1);
        QFile f(opened.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        // Each text is searched for behind the one before it, so the loop checks the order as well
        // as the presence. That matters for the amounts: 25.00 must come after its label, and not
        // just in the list.
        qsizetype at = -1;
        for (const char *line : {"Report Selection Criteria", "Invoice Adjustments:", "Exclude", "Supplier Non-CC:",
                                 "Issue Dt", "123.45", "Total Agent Commission:", "42.00", "Cleared Amount:", "17.00",
                                 "Uncleared Amount:", "25.00"}) {
            const qsizetype next = text.indexOf(QLatin1String(line), at + 1);
            QVERIFY2(next > at, line);
            at = next;
        }
        // A criteria line holds the label and the chosen text, separated by a tab.
        QVERIFY(dlg->CriteriaLines().contains(QStringLiteral("Agent Recon Status\tAll")));
    }

    // Criteria saved as the user's defaults come back when the window is
    // shown; Reset brings the built-in ones. Last: the defaults stay saved.
    void savedDefaults()
    {
        {
            // This window is destroyed at the end of the block, so the second one can get the
            // values from the saved defaults alone.
            auto first = Window(TSqlEngine::Firebird, false);
            first->ComboAgentStatus->setCurrentIndex(first->ComboAgentStatus->findText(QStringLiteral("Outside")));
            first->ComboAgentGroup->setCurrentText(QStringLiteral("GOLD"));
            first->CheckEnterPayment->setChecked(false);
            first->ApplySaveChoice(TfmBaseKDVDlg::scPerUser, QStringLiteral("Mine"), true, true);
        }
        auto dlg = Window(TSqlEngine::Firebird, false);
        // The helper sets dates and categories after showing but leaves these three controls
        // alone, so what they hold was applied from the saved criteria.
        QCOMPARE(dlg->ComboAgentStatus->currentText(), QStringLiteral("Outside"));
        QCOMPARE(dlg->ComboAgentGroup->currentText(), QStringLiteral("GOLD"));
        QVERIFY(!dlg->CheckEnterPayment->isChecked());
        // Reset must go back to the built-in values and not to the saved ones, which would again
        // give Outside and GOLD.
        dlg->BtnReset->click();
        QCOMPARE(dlg->ComboAgentStatus->currentText(), QStringLiteral("All"));
        QVERIFY(dlg->ComboAgentGroup->currentText().isEmpty());
        QVERIFY(dlg->CheckEnterPayment->isChecked());
    }
};

QTEST_MAIN(tst_AgentRecDlg)
#include "tst_AgentRecDlg.moc"
