/*
 * Checks the agent adjustment search against a fixed set of rows. Screen logs in to a new agency,
 * inserts agents and adjustments, and opens the dialog; a test then sets criteria or a selection
 * and compares the list, the collected messages or the adjustment windows that opened. The tests
 * name adjustments by a small index, which Adj turns into a number and Listed turns back. The
 * query must run before rows can be selected, and cleanup() closes leftover windows and unsets the
 * process connection after each data row.
 */
#include "../setup/LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TShellActions.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TSessionValues.h"
#include "payments/ui/TfmAgentAdjDlg.h"
#include "payments/ui/TfmAgentAdjQueryDlg.h"
#include "profiles/client/TDMLocalSelectProfile.h"

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// The agent adjustment search offscreen over two-tier sessions on each
// engine: the criteria, the number that wins over the rest, voiding the
// first selected adjustment (a paid one refused) and copying from the list.
class tst_AgentAdjQueryDlg : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the ControlErrors handler alone. Questions go to m_asked, so a test can tell a
    // confirmation from a refusal.
    QStringList m_shown;
    QStringList m_asked;
    // Raised before use, so the first screen gets agency 801 and each data row works on
    // adjustments of its own in the shared database.
    int m_agency = 800;

    // The order of the members matters: they are destroyed from the last to the first, so the
    // dialog goes before the picker, and both go before the login that owns their connection.
    struct TScreen
    {
        std::unique_ptr<TLookupsLogin> Login;
        std::unique_ptr<TDMLocalSelectProfile> ProfilePicker;
        std::unique_ptr<TfmAgentAdjQueryDlg> Dlg;
        int Agency() const { return Login->Agency; }
    };
    // Agents and adjustments share one scheme but separate ranges: agency 801 has agents 80101 and
    // 80102, and its adjustments start at 80110.
    static qint64 Agent(int Agency, int I) { return qint64(Agency) * 100 + 1 + I; }
    static qint64 Adj(int Agency, int I) { return qint64(Agency) * 100 + 10 + I; }
    // Agents 01 (Ada) and 02 (Bo); adjustments 10..15 of this agency and
    // one of another agency with the same values as 10.
    TScreen Screen(TSqlEngine E)
    {
        TScreen s;
        s.Login = std::make_unique<TLookupsLogin>(m_dbs, E, ++m_agency);
        const int a = s.Agency();
        const char *names[] = {"Ada Agent", "Bo Broker"};
        for (int i = 0; i < 2; ++i)
            m_dbs.Exec(E,
                       QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                      "NameUpper, IsActive) values (:P, :A, 'A', :N, :U, 'Y')"),
                       {{"P", Agent(a, i)}, {"A", a}, {"N", QString::fromLatin1(names[i])},
                        {"U", QString::fromLatin1(names[i]).toUpper()}});
        struct TRow
        {
            int I, Agency, Agent;
            const char *Date;
            qint64 Amount;
            const char *Remarks;
            QVariant Home;
            const char *Group;
            const char *Paid;
        };
        // The values sit on the edges that criteria() probes: 999 is just below 1000, the group
        // bonus appears in three spellings, and "late bonus" contains the word without starting
        // with it. The last row copies the first under another agency; if it leaked into a search,
        // Listed would show it as 9.
        const TRow rows[] = {{0, a, 0, "2026-03-01", 1000, "Bonus March", 11, "BONUS", nullptr},
                             {1, a, 0, "2026-03-15", 999, "late bonus", QVariant(), "bonus", nullptr},
                             {2, a, 1, "2026-04-01", 2500, "Advance", QVariant(), "ADVANCE", "2026-04-20"},
                             {3, a, 1, "2026-04-10", -1000, "Correction", 11, "FIX", nullptr},
                             {4, a, 0, "2026-05-01", 1000, "Bonus May", QVariant(), "", nullptr},
                             {5, a, 1, "2026-05-02", 1500, "", QVariant(), "Bonus", nullptr},
                             {9, a + 1000, 0, "2026-03-01", 1000, "Bonus March", 11, "BONUS", nullptr}};
        // Missing values are bound as nulls that still carry a type, because an invalid QVariant
        // has none. A paid row gets a payment number together with its date paid.
        for (const TRow &r : rows)
            m_dbs.Exec(E,
                       QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, "
                                      "Profile_LinkNo, Amount, Remarks, Home_LinkNo, AgentAdjGroup, DatePaid, "
                                      "Payment_LinkNo) values (:N, :A, :D, :P, :M, :R, :H, :G, :PAID, :PAY)"),
                       {{"N", Adj(a, r.I)},
                        {"A", r.Agency},
                        {"D", QDateTime(QDate::fromString(QString::fromLatin1(r.Date), Qt::ISODate), QTime(0, 0))},
                        {"P", Agent(a, r.Agent)},
                        {"M", r.Amount},
                        {"R", QString::fromLatin1(r.Remarks)},
                        {"H", r.Home.isValid() ? r.Home : QVariant(QMetaType(QMetaType::LongLong))},
                        {"G", QString::fromLatin1(r.Group)},
                        {"PAID", r.Paid ? QVariant(QDateTime(QDate::fromString(QString::fromLatin1(r.Paid), Qt::ISODate),
                                                             QTime(0, 0)))
                                        : QVariant(QMetaType(QMetaType::QDateTime))},
                        {"PAY", r.Paid ? QVariant(qint64(77)) : QVariant(QMetaType(QMetaType::LongLong))}});
        TGlobalLookupLists::Instance().HomeCodeList = {QStringLiteral("11\tIC1\tIC desk")};
        TGlobalDefaults::Instance().GroupNameLists[14] = QStringList{QStringLiteral("BONUS"), QStringLiteral("FIX")};
        // The session in s.Login owns this connection, and SetProcessConnection gets the bare
        // pointer. That is why cleanup() has to set it back to null after each data row.
        TDMAppServerClient *c = s.Login->Session->Connection.get();
        s.ProfilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(c);
        // The saved settings go through the process-wide connection.
        TDMAppServerClient::SetProcessConnection(c);
        s.Dlg = std::make_unique<TfmAgentAdjQueryDlg>(nullptr, false, c);
        // Answers yes to whatever is asked and keeps the text, so voiding goes ahead without a
        // message box and the wording can be compared.
        s.Dlg->AskYesNo = [this](const QString &Text) {
            m_asked << Text;
            return true;
        };
        s.Dlg->Reset(false);
        s.Dlg->show();
        return s;
    }
    // The listed adjustments by their index (number - agency*100 - 10).
    static QString Listed(TScreen &S)
    {
        QVector<qint64> numbers;
        S.Dlg->GetRecNoList(false, numbers);
        QStringList out;
        for (qint64 n : numbers)
            out << QString::number(n - Adj(S.Agency(), 0));
        // This sorts text, not numbers, which is enough for the one-digit indexes used here; an
        // index of 10 would land between 1 and 2. Because of the sorting, Listed says nothing
        // about the order on screen.
        out.sort();
        return out.join(u',');
    }
    // The position in the dialog's list serves as the row in the view. It is -1 when the
    // adjustment is not listed, so the query has to run first.
    static int RowOf(TScreen &S, int I)
    {
        QVector<qint64> numbers;
        S.Dlg->GetRecNoList(false, numbers);
        return int(numbers.indexOf(Adj(S.Agency(), I)));
    }
    // Finds the adjustment windows through the application, because the buttons that open them
    // return nothing to the test. Hidden windows are left out.
    static QList<TfmAgentAdjDlg *> OpenDialogs()
    {
        QList<TfmAgentAdjDlg *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TfmAgentAdjDlg *>(w); d && d->isVisible())
                out << d;
        return out;
    }
    static void CloseDialogs()
    {
        // OpenDialogs returns a list of its own, so deleting the windows does not disturb the
        // loop.
        for (TfmAgentAdjDlg *d : OpenDialogs())
            delete d;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("agentadjquerydlg"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        TSessionValues::Current().Clear();
        TGlobalDefaults::Instance().Clear();
        TGlobalLookupLists::Instance().Clear();
        m_dbs.Clear();
    }
    void init()
    {
        m_shown.clear();
        m_asked.clear();
    }
    // Also runs after a failed check, which leaves the test function early. Closing the windows
    // here keeps the next row's count of open dialogs from including old ones.
    void cleanup()
    {
        CloseDialogs();
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void registeredAsTheTab_data() { EngineRows(); }
    void registeredAsTheTab()
    {
        QFETCH(TSqlEngine, engine);
        QVERIFY(TShellActions::Has(QStringLiteral("TfmAgentAdjQueryDlg")));
        TScreen s = Screen(engine);
        TfmAgentAdjQueryDlg &d = *s.Dlg;
        QCOMPARE(d.BatchId, 23);
        QCOMPARE(d.GetRegistryKeyName(), QStringLiteral("AgentQuery"));
        QCOMPARE(d.GetRecNoFieldName(), QStringLiteral("AgentAdjNo"));
    }

    // Each row sets some criteria; the listed adjustments by index.
    void criteria_data()
    {
        // The map holds just the criteria a row wants to set; keys that are absent leave the
        // widget as Reset left it in Screen.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("listed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " nothing") << e << QVariantMap{} << "0,1,2,3,4,5";
            // Adjustment 3 has the group FIX and the amount -1000, so it fails both other criteria
            // and can be listed only if the number overrides them.
            QTest::newRow(n + " number wins over the rest")
                << e << QVariantMap{{"recNo", 3}, {"group", "BONUS"}, {"from", 100000}} << "3";
            // With no upper limit, 1000, 2500, 1000 and 1500 qualify, while 999 and -1000 fall
            // below. The next row sets both limits to 1000 and finds just the two exact amounts,
            // so both limits are inclusive.
            QTest::newRow(n + " amount from alone") << e << QVariantMap{{"from", 1000}} << "0,2,4,5";
            QTest::newRow(n + " amount from equals to") << e << QVariantMap{{"from", 1000}, {"to", 1000}} << "0,4";
            QTest::newRow(n + " group in any case") << e << QVariantMap{{"group", "bOnUs"}} << "0,1,5";
            QTest::newRow(n + " remarks starting with") << e << QVariantMap{{"remarks", "bonus"}} << "0,4";
            // Index 6 of the combo switches to a search anywhere in the text, which adds "late
            // bonus" (1) to the 0 and 4 found with the default setting.
            QTest::newRow(n + " remarks contain") << e << QVariantMap{{"remarks", "bonus"}, {"combo", 6}} << "0,1,4";
            QTest::newRow(n + " agent") << e << QVariantMap{{"agent", 1}} << "2,3,5";
            QTest::newRow(n + " IC code") << e << QVariantMap{{"ic", 11}} << "0,3";
            // Both ends count: adjustment 1 lies on the first date and 3 on the last.
            QTest::newRow(n + " date range")
                << e << QVariantMap{{"date1", QDate(2026, 3, 15)}, {"date2", QDate(2026, 4, 10)}} << "1,2,3";
        }
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, listed);
        TScreen s = Screen(engine);
        TfmAgentAdjQueryDlg &d = *s.Dlg;
        if (set.contains("recNo"))
            d.EditRecNo->setText(QString::number(Adj(s.Agency(), set.value("recNo").toInt())));
        if (set.contains("from"))
            d.EditAmountFrom->SetValue(set.value("from").toLongLong());
        if (set.contains("to"))
            d.EditAmountTo->SetValue(set.value("to").toLongLong());
        if (set.contains("group"))
            d.ComboBoxAgentAdjGroup->setEditText(set.value("group").toString());
        if (set.contains("remarks"))
            d.EditRemarks->setText(set.value("remarks").toString());
        if (set.contains("combo"))
            d.ComboRemarks->setCurrentIndex(set.value("combo").toInt());
        if (set.contains("agent"))
            d.EditAgentName->SetProfileNo(Agent(s.Agency(), set.value("agent").toInt()));
        if (set.contains("ic"))
            d.ComboBoxICCode->SetHomeNo(set.value("ic").toLongLong());
        if (set.contains("date1"))
            d.EditAgentAdjustmentDate1->SetValue(set.value("date1").toDate());
        if (set.contains("date2"))
            d.EditAgentAdjustmentDate2->SetValue(set.value("date2").toDate());
        d.DoQueryClick(false);
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QCOMPARE(Listed(s), listed);
        // Reset brings the defaults back: everything listed again.
        d.BtnResetClick();
        // Index 5 is the default, the setting under which the remarks row without a "combo" key
        // matched by the start of the text.
        QCOMPARE(d.ComboRemarks->currentIndex(), 5);
        QVERIFY(d.EditRecNo->text().isEmpty());
        d.DoQueryClick(false);
        QCOMPARE(Listed(s), QStringLiteral("0,1,2,3,4,5"));
    }

    void unknownAgentNameRefused_data() { EngineRows(); }
    void unknownAgentNameRefused()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        // The text matches neither of the two agents that Screen inserts. This goes through the
        // button's handler rather than DoQueryClick.
        s.Dlg->EditAgentName->setText(QStringLiteral("Nobody Here"));
        s.Dlg->BtnQueryClick();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Agent Name Is Incomplete.")});
    }

    // With several rows selected only the first selected one is voided;
    // a paid one is refused by the server and stays listed.
    void voidFirstSelected_data()
    {
        // "first" and "second" are adjustment indexes in list order, "message" is a part of the
        // expected refusal or empty for none, and "left" is what remains listed.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("left");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " unpaid") << e << 1 << 4 << "" << "0,2,3,4,5";
            QTest::newRow(n + " paid") << e << 2 << 5 << "Has Been Paid" << "0,1,2,3,4,5";
        }
    }
    void voidFirstSelected()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QString, message);
        QFETCH(QString, left);
        TScreen s = Screen(engine);
        TfmAgentAdjQueryDlg &d = *s.Dlg;
        d.DoQueryClick(false);
        // Listed by date: the lower number comes first.
        QVERIFY(RowOf(s, first) < RowOf(s, second));
        // Void and copy need a selection, so both buttons must be off once it is cleared. The test
        // calls UpdateButtons itself after each change and so does not depend on when the dialog
        // would refresh them.
        QItemSelectionModel *sel = d.QueryListView->selectionModel();
        sel->clearSelection();
        d.UpdateButtons();
        QVERIFY(!d.BtnVoid->isEnabled());
        QVERIFY(!d.BtnCopy->isEnabled());
        // The lower row is selected first on purpose for the check: if the dialog went by the
        // order of clicking instead of the order in the list, it would ask about the wrong
        // adjustment.
        for (int i : {second, first})
            sel->select(d.QueryListView->model()->index(RowOf(s, i), 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.UpdateButtons();
        QVERIFY(d.BtnVoid->isEnabled());
        QVERIFY(d.BtnCopy->isEnabled());
        d.BtnVoid->click();
        const qint64 no = Adj(s.Agency(), first);
        // Exactly one question is expected although two rows are selected. For agency 801 and
        // index 1 it names 80111.
        QCOMPARE(m_asked, QStringList{QStringLiteral("Void adjustment number %1").arg(no)});
        if (message.isEmpty())
            QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        else
            QVERIFY2(m_shown.size() == 1 && m_shown.first().contains(message), qPrintable(m_shown.join(u'\n')));
        d.DoQueryClick(false);
        QCOMPARE(Listed(s), left);
        // Counts the rows in the table as well, so that a voided adjustment is gone there and not
        // merely missing from the list. The expected number is the commas in "left" plus one:
        // "0,2,3,4,5" gives 5.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from AgentAdjustment where Agency_LinkNo=:A"),
                             {{"A", s.Agency()}}),
                 QString::number(left.count(u',') + 1));
    }

    // Copy opens a new adjustment with the first selected one's values;
    // New opens a blank one.
    void copyAndNew_data() { EngineRows(); }
    void copyAndNew()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TfmAgentAdjQueryDlg &d = *s.Dlg;
        d.DoQueryClick(false);
        // Adjustment 3 differs from a blank one in amount, remarks and agent, so each of the
        // copied values below can be told from a default.
        d.QueryListView->SelectRow(RowOf(s, 3));
        d.UpdateButtons();
        d.BtnCopy->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join(u'\n')));
        QList<TfmAgentAdjDlg *> open = OpenDialogs();
        QCOMPARE(open.size(), 1);
        QVERIFY(open.first()->IsNew());
        // The new window keeps a link to the search dialog that opened it.
        QCOMPARE(open.first()->QueryFm(), &d);
        QCOMPARE(open.first()->EditAmount->Value(), qint64(-1000));
        QCOMPARE(open.first()->MemoRemark->toPlainText(), QStringLiteral("Correction"));
        QCOMPARE(open.first()->EditAgent->ProfileNo(), Agent(s.Agency(), 1));
        // The copy has to be closed first, or the count of open windows after NewRecord would be
        // 2.
        CloseDialogs();
        d.NewRecord(d.BtnNew);
        open = OpenDialogs();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first()->EditAmount->Value(), qint64(0));
        QVERIFY(open.first()->MemoRemark->toPlainText().isEmpty());
    }

    // View opens the selected adjustment for editing.
    void viewOpensTheSelected_data() { EngineRows(); }
    void viewOpensTheSelected()
    {
        QFETCH(TSqlEngine, engine);
        TScreen s = Screen(engine);
        TfmAgentAdjQueryDlg &d = *s.Dlg;
        d.DoQueryClick(false);
        // Adjustment 2 is the paid one. Its date paid in the opened window, together with IsNew
        // being false, shows that the stored record was loaded.
        d.QueryListView->SelectRow(RowOf(s, 2));
        d.ViewRecord();
        const QList<TfmAgentAdjDlg *> open = OpenDialogs();
        QCOMPARE(open.size(), 1);
        QVERIFY(!open.first()->IsNew());
        QCOMPARE(open.first()->RecNo(), Adj(s.Agency(), 2));
        QCOMPARE(open.first()->EditDatePaid->Value(), QDate(2026, 4, 20));
    }
};

// As the class with Q_OBJECT is defined in this source file, its moc output is included below it.
QTEST_MAIN(tst_AgentAdjQueryDlg)
#include "tst_AgentAdjQueryDlg.moc"
