/*
 * Checks adding one group to many profiles, first on the dialog alone and then from the query
 * screen down to the Marketing table. In the full run a query fills the list, rows are selected,
 * and an ExecDialog callback plays the user on the modify dialog, so no modal loop blocks the
 * test; the outcome is read back by SQL. Cases that need a database start with Begin(engine) on
 * the shared fixture, and cleanup() ends it. The group lists set up at the start are process-wide
 * and stay until cleanupTestCase().
 */
#include "profiles/ProfileScreenFixture.h"

#include "controls/TCDSListView.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "profiles/ui/TfmProfileGlobalModifyDlg.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

// The profile global modify offscreen: the group check, the choice of rows, and the
// group added on a worker thread through a profile module of its own.
class tst_ProfileGlobalModify : public QObject
{
    Q_OBJECT

    TProfileScreenFixture m_fx;

private slots:
    void initTestCase()
    {
        m_fx.Create(QStringLiteral("profileglobalmodify"));
        // Each list has names of its own, so a case can tell which one filled the combo box: list
        // 7 is expected when every kind is checked, list 4 after SetProfileTypes(2).
        TGlobalDefaults::Instance().GroupNameLists[7] = {QStringLiteral("GOLF"), QStringLiteral("VIP")};
        TGlobalDefaults::Instance().GroupNameLists[4] = {QStringLiteral("AIRLINES")};
    }
    // Runs after each data row, so End() is also called for cases that never called Begin().
    void cleanup() { m_fx.End(); }
    void cleanupTestCase()
    {
        TGlobalDefaults::Instance().Clear();
        m_fx.Clear();
    }

    void groupMustBeGiven_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
        // A carriage return counts as blank too, so text made up only of blanks and control
        // characters of this sort is refused.
        QTest::newRow("blanks and a carriage return") << " \r " << false;
        QTest::newRow("a group") << "Golf" << true;
        QTest::newRow("a group between blanks") << "  Golf " << true;
    }
    void groupMustBeGiven()
    {
        QFETCH(QString, group);
        QFETCH(bool, accepted);
        const QString raised = RaisedText([&] { TfmProfileGlobalModifyDlg::CheckGroup(group); });
        // RaisedText() gives an empty string when nothing is raised, so one comparison covers both
        // outcomes.
        QCOMPARE(raised, accepted ? QString() : QStringLiteral("Group Must Be Specified"));

        // Ok on the dialog: a refusal keeps it open.
        m_fx.Shown.clear();
        TfmProfileGlobalModifyDlg dlg;
        dlg.show();
        dlg.activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus check below needs the activation to have happened.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.ComboBoxProfileGroup->setEditText(group);
        dlg.Button1->click();
        QCOMPARE(dlg.isVisible(), !accepted);
        // A dialog that was never finished has result 0, the same as a rejected one; the
        // visibility check above tells the two apart.
        QCOMPARE(dlg.result(), accepted ? int(QDialog::Accepted) : 0);
        QCOMPARE(m_fx.Shown, accepted ? QStringList() : QStringList({QStringLiteral("Group Must Be Specified")}));
        if (!accepted)
            QCOMPARE(QApplication::focusWidget() == dlg.ComboBoxProfileGroup ||
                         QApplication::focusWidget() == dlg.ComboBoxProfileGroup->lineEdit(),
                     true);
    }

    void groupHoldsAtMost128()
    {
        TfmProfileGlobalModifyDlg dlg;
        dlg.show();
        dlg.ComboBoxProfileGroup->setFocus();
        // Sends 130 keys, two more than the limit, so the last two must be dropped.
        QTest::keyClicks(dlg.ComboBoxProfileGroup, QString(130, u'g'));
        QCOMPARE(dlg.GroupText().size(), 128);
    }

    void withoutSelectionOnlyAll()
    {
        TfmProfileGlobalModifyDlg dlg;
        QVERIFY(dlg.RadioButtonSelected->isChecked());
        // Disabling the button is not enough: the choice has to move to all rows as well, or a
        // disabled option would stay checked.
        dlg.SetHasSelection(false);
        QVERIFY(dlg.RadioButtonAll->isChecked());
        QVERIFY(!dlg.RadioButtonSelected->isEnabled());
    }

    void groupAddedToProfiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<qint64>>("selected");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("changed");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QStringLiteral("the selected rows")))
                << e << QList<qint64>{10, 12} << false << QStringLiteral("10,12");
            QTest::newRow(qPrintable(n + QStringLiteral("all rows though two are selected")))
                << e << QList<qint64>{10, 12} << true << QStringLiteral("10,11,12,14,17");
            // Here the test leaves the radio buttons alone, so the dialog itself must fall back to
            // all rows.
            QTest::newRow(qPrintable(n + QStringLiteral("all rows when none is selected")))
                << e << QList<qint64>{} << false << QStringLiteral("10,11,12,14,17");
        }
    }
    void groupAddedToProfiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<qint64>, selected);
        QFETCH(bool, all);
        QFETCH(QString, changed);
        // The three rows of an engine add the same group, so links left by an earlier row would
        // show up in the final query.
        m_fx.Dbs.Exec(engine, QStringLiteral("delete from Marketing where MarketingValue='TRAVEL CLUB'"));
        m_fx.Begin(engine);
        // Past the group rows the agency was given by hand.
        m_fx.Session->Database->GetGeneratorValue(QStringLiteral("MarketingNo_Generator"), 10);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        // The query has to run before the selection, which works on the rows it returned.
        dlg.DoQueryClick(false);
        TProfileScreenFixture::SelectProfiles(dlg, selected);
        QStringList offered;
        bool selectedEnabled = true;
        // Receives the dialog that GlobalModify() opens and returns what its exec() would have
        // given; any other dialog gets 0, which counts as cancelled. QCOMPARE contains a plain
        // return that does not fit a lambda returning int, so values are collected here and
        // compared after the call.
        dlg.ExecDialog = [&](QDialog &D) {
            auto *modify = qobject_cast<TfmProfileGlobalModifyDlg *>(&D);
            if (!modify)
                return 0;
            for (int i = 0; i < modify->ComboBoxProfileGroup->count(); ++i)
                offered << modify->ComboBoxProfileGroup->itemText(i);
            selectedEnabled = modify->RadioButtonSelected->isEnabled();
            modify->show();
            modify->ComboBoxProfileGroup->setEditText(QStringLiteral("Travel Club"));
            if (all)
                modify->RadioButtonAll->setChecked(true);
            modify->Button1->click();
            return modify->result();
        };
        // With no selection the state of the button is left open, and GlobalModify() is called
        // directly rather than by a click, so that row runs either way.
        QVERIFY(dlg.BtnGlobalModify->isEnabled() || selected.isEmpty());
        dlg.GlobalModify();
        QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(u'\n')));
        // The groups of all kinds, as the query checks every kind.
        QCOMPARE(offered, QStringList({QStringLiteral("GOLF"), QStringLiteral("VIP")}));
        QCOMPARE(selectedEnabled, !selected.isEmpty());
        // The group was entered as "Travel Club" but is looked up in capitals, the form in which
        // it is stored. A profile linked twice would appear twice, as in "10,10,12", and fail.
        QCOMPARE(m_fx.Dbs.Texts(engine, QStringLiteral("select Profile_LinkNo from Marketing where "
                                                       "MarketingValue='TRAVEL CLUB' order by Profile_LinkNo")),
                 changed);
    }

    void theGroupsOfTheCheckedKinds_data() { EngineRows(); }
    void theGroupsOfTheCheckedKinds()
    {
        QFETCH(TSqlEngine, engine);
        m_fx.Begin(engine);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.SetProfileTypes(2);
        dlg.FillProfileGroupList();
        QCOMPARE(dlg.ComboBoxProfileGroup->count(), 1);
        QCOMPARE(dlg.ComboBoxProfileGroup->itemText(0), QStringLiteral("AIRLINES"));
    }

    void aFailureReachesTheUser_data() { EngineRows(); }
    void aFailureReachesTheUser()
    {
        QFETCH(TSqlEngine, engine);
        m_fx.Begin(engine);
        // A connection without a database: the worker's module fails.
        TDMAppServerClient broken;
        broken.Connect(QString());
        // An exception does not cross threads by itself, so a message arrives here only if the
        // worker's failure is raised again in the calling thread.
        const QString raised =
            RaisedText([&] { TfmProfileGlobalModifyDlg::RunAddGroupsToProfiles(&broken, QStringLiteral("Never Added"), {10}); });
        QVERIFY(!raised.isEmpty());
        QCOMPARE(m_fx.Dbs.Texts(engine, QStringLiteral("select Profile_LinkNo from Marketing where MarketingValue='NEVER ADDED'")),
                 QString());
    }
};

QTEST_MAIN(tst_ProfileGlobalModify)
#include "tst_ProfileGlobalModify.moc"
