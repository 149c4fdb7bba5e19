/*
 * Drives the profile query dialog as a user would, but without one: as a modal picker, as a tab of
 * the main window and as a plain search screen. Each test begins a session on an engine with a
 * given profile level, sets criteria, runs the query and compares rows, buttons, messages or the
 * database. Where the dialog would wait for somebody, hooks step in: RunPicker for the modal run,
 * MessageBox for questions, ExecDialog for sub-dialogs and AskJSONFileName for the file name.
 * cleanup puts back the static RunPicker and ends the session after each test.
 */
#include "profiles/ProfileScreenFixture.h"

#include "controls/TCDSListView.h"
#include "controls/TDateEdit.h"
#include "controls/TPickTypeForm.h"
#include "controls/TShellActions.h"
#include "controls/TVKComboCheckList.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "profiles/ui/TfmProfileQueryDlg.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using TButtonList = QList<int>;

namespace
{
void SelectProfiles(TfmProfileQueryDlg &Dlg, const QList<qint64> &Numbers)
{
    TProfileScreenFixture::SelectProfiles(Dlg, Numbers);
}

// With false GetRecNoList gives all listed rows, with true the selected ones. The numbers come in
// the order of the list, so callers that expect ascending numbers sort them first.
QList<qint64> ListedProfiles(TfmProfileQueryDlg &Dlg)
{
    QVector<qint64> n;
    Dlg.GetRecNoList(false, n);
    return QList<qint64>(n.cbegin(), n.cend());
}

// Every query of these tests sees the whole agency unless it says otherwise.
void QueryAll(TfmProfileQueryDlg &Dlg)
{
    // Opens up the kinds and the name, the two criteria a picker is started with. The status stays
    // as it was, so inactive profile 15 is still left out and five profiles are listed after a
    // Reset.
    Dlg.ComboProfileTypes->SetAllChecked(true);
    Dlg.EditProfileName->clear();
    Dlg.DoQueryClick(false);
}
} // namespace

// The profile query offscreen over the search agency: the pickers, the buttons by the
// user's profile level, the offer of a new profile when nothing is found and deleting
// several profiles one after the other.
class tst_ProfileQueryDlg : public QObject
{
    Q_OBJECT

    TProfileScreenFixture m_fx;
    // The arguments of each NewProfile action, caught by the handler that initTestCase registers
    // and emptied after every test.
    QList<QVariantMap> m_newProfiles;

    // Answers the screen's questions in turn (Yes when the list runs out) and records them.
    struct TAnswers
    {
        // Taken from the front, one for each question; notices don't use one up.
        QList<QMessageBox::StandardButton> Answers;
        // Texts and Buttons have the same length: entry i of both belongs to the same message.
        QStringList Texts;
        QList<QMessageBox::StandardButtons> Buttons;
    };
    // The dialog keeps a reference to A, so A has to live until the dialog's last message.
    static void Answer(TfmProfileQueryDlg &Dlg, TAnswers &A)
    {
        Dlg.MessageBox = [&A](QMessageBox::Icon, const QString &Text, QMessageBox::StandardButtons Buttons,
                              QMessageBox::StandardButton) {
            A.Texts << Text;
            A.Buttons << Buttons;
            // Just a box with Ok alone counts as a notice. Ok together with Abort is a question
            // and takes the next answer, which aRefusedDeleteIsShownWithAbort needs.
            if (Buttons == QMessageBox::Ok)
                return QMessageBox::Ok;
            return A.Answers.isEmpty() ? QMessageBox::Yes : A.Answers.takeFirst();
        };
    }

private slots:
    void initTestCase()
    {
        m_fx.Create(QStringLiteral("profilequerydlg"));
        // Takes the place of the action that opens a new profile, so a test sees what would have
        // been handed over and no window appears.
        TShellActions::Register(QStringLiteral("NewProfile"),
                                [this](QWidget *, const QVariantMap &Args) { m_newProfiles << Args; });
    }
    void cleanup()
    {
        // RunPicker is shared by all dialogs, and the tests put in lambdas that refer to their own
        // locals. Those are gone when a test returns, also after a failed check, so the normal
        // modal run is restored here.
        TfmProfileQueryDlg::RunPicker() = [](TfmProfileQueryDlg &Dlg) { return Dlg.exec(); };
        m_newProfiles.clear();
        m_fx.End();
    }
    void cleanupTestCase()
    {
        // The handler captures this test object and must not stay registered after it.
        TShellActions::Unregister(QStringLiteral("NewProfile"));
        m_fx.Clear();
    }

    void selectProfile_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<QString>("typesOffered");
        QTest::addColumn<qint64>("picked");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Index chooses the kinds that the picker offers at its start. Picked is the row the
            // user takes, with 0 for cancel, and Number is what the caller gets back.
            auto row = [&](const char *Name, int Index, const char *Offered, qint64 Picked, qint64 Number,
                           const char *Error = "") {
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << Index << QString::fromLatin1(Offered) << Picked << Number << QString::fromLatin1(Error);
            };
            // Profile 10 is leisure and the picker offers vendors, so the caller gets the error
            // and the number 0, not 10.
            row("vendor picker refuses a leisure profile", 2, "V", 10, 0, "Invalid Profile Type.");
            row("vendor picker takes a vendor", 2, "V", 12, 12);
            row("client picker takes a leisure profile", 6, "I,C", 10, 10);
            row("client picker takes a corporate profile", 6, "I,C", 11, 11);
            row("client picker refuses a vendor", 6, "I,C", 12, 0, "Invalid Profile Type.");
            row("any kind takes an agent", 5, "I,C,V,A,O", 14, 14);
            row("agent picker refuses other", 3, "A", 17, 0, "Invalid Profile Type.");
            row("cancel gives 0", 0, "I", 0, 0);
        }
    }
    // The lambda plays the user inside the picker: it notes the kinds and the name offered at the
    // start, then cancels or picks a row. What SelectProfile makes of that is checked afterwards
    // through the number and the raised text.
    void selectProfile()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, typeIndex);
        QFETCH(QString, typesOffered);
        QFETCH(qint64, picked);
        QFETCH(qint64, number);
        QFETCH(QString, error);
        m_fx.Begin(engine);
        QString offered, name;
        TfmProfileQueryDlg::RunPicker() = [&](TfmProfileQueryDlg &Dlg) {
            // Read before QueryAll, which would replace both the kinds and the name.
            offered = Dlg.ComboProfileTypes->CheckedValueList();
            name = Dlg.EditProfileName->text();
            if (picked == 0)
                return int(QDialog::Rejected);
            // The user widens the kinds and picks a row.
            QueryAll(Dlg);
            // After QueryAll the list holds profiles of all kinds, so a wrong one can be picked.
            // The kind therefore has to be checked on the chosen row and can't be left to the
            // filter.
            SelectProfiles(Dlg, {picked});
            Dlg.BtnSelectClick();
            return Dlg.result();
        };
        // -1 is no possible answer, so a 0 at the end shows that SelectProfile has written the
        // result, on cancel and on error too.
        qint64 result = -1;
        const QString raised = RaisedText([&] { TfmProfileQueryDlg::SelectProfile(typeIndex, QStringLiteral("ADA"), result); });
        // The error has to be raised to the caller and not shown by the screen itself.
        QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(u'\n')));
        QCOMPARE(offered, typesOffered);
        QCOMPARE(name, QStringLiteral("ADA"));
        QCOMPARE(raised, error);
        QCOMPARE(result, number);
    }

    void selectProfileList_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<qint64>>("given");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<qint64>>("selectedAtStart");
        QTest::addColumn<QList<qint64>>("result");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const QList<qint64> &Given, bool Ok, const QList<qint64> &Selected,
                           const QList<qint64> &Result) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Given << Ok << Selected << Result;
            };
            // After cancel the list keeps its length and order, and a number that wasn't found
            // turns into 0 in its place: {10, 99} becomes {10, 0}. In the next row inactive 15 is
            // treated the same way, giving {0, 11}.
            row("an unknown number comes back 0 after cancel", {10, 99}, false, {10}, {10, 0});
            row("an inactive profile is not found either", {15, 11}, false, {11}, {0, 11});
            // After Ok the selected rows replace the given list.
            row("ok gives the selected rows", {11, 10}, true, {10, 11}, {10, 11});
        }
    }
    // The given numbers should be selected when the picker opens, the kinds locked and the name
    // left empty although "ADA" is passed. The lambda notes all of this before it cancels or takes
    // the selection as it stands.
    void selectProfileList()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<qint64>, given);
        QFETCH(bool, ok);
        QFETCH(QList<qint64>, selectedAtStart);
        QFETCH(QList<qint64>, result);
        m_fx.Begin(engine);
        QList<qint64> selected;
        bool typesEnabled = true;
        QString name;
        TfmProfileQueryDlg::RunPicker() = [&](TfmProfileQueryDlg &Dlg) {
            QVector<qint64> n;
            Dlg.GetRecNoList(true, n);
            selected = QList<qint64>(n.cbegin(), n.cend());
            // The selection comes in list order, while the expected numbers are ascending.
            std::sort(selected.begin(), selected.end());
            typesEnabled = Dlg.ComboProfileTypes->isEnabled();
            name = Dlg.EditProfileName->text();
            if (!ok)
                return int(QDialog::Rejected);
            Dlg.BtnSelectClick();
            return Dlg.result();
        };
        QVector<qint64> list(given.cbegin(), given.cend());
        TfmProfileQueryDlg::SelectProfileList(6, QStringLiteral("ADA"), list);
        QCOMPARE(selected, selectedAtStart);
        QVERIFY(!typesEnabled);
        // The name is no criterion while numbers are given.
        QCOMPARE(name, QString());
        QList<qint64> returned(list.cbegin(), list.cend());
        // After cancel the list must not be sorted, because the position of the 0 is part of what
        // is checked.
        if (ok) // the rows in the list's order
            std::sort(returned.begin(), returned.end());
        QCOMPARE(returned, result);
        QVERIFY(m_fx.Shown.isEmpty());
    }

    void buttonsFollowTheProfileLevel_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("rows");
        // New, Copy, Delete, Global Modify, View, Select, Print Label.
        QTest::addColumn<QString>("enabled");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Enabled has one place for each button in the order given above, with a dash for a
            // disabled one. "NC-GVSP" is everything but Delete.
            auto row = [&](const char *Name, int Level, int Rows, const char *Enabled) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Level << Rows << QString::fromLatin1(Enabled);
            };
            // The levels are codes and not a rising scale: 0 is read only and 3 is no right at
            // all, which leaves fewer buttons than 0. Level 4 gives the same buttons as 1.
            row("read only keeps view and select", 0, 1, "----VSP");
            row("none keeps neither view nor select", 3, 1, "------P");
            row("read/write", 1, 1, "NC-GVSP");
            row("read/write/delete", 2, 1, "NCDGVSP");
            row("create", 4, 1, "NC-GVSP");
            // From "NCDGVSP" at level 2 with one row, the second row takes away C, V and S, which
            // work on a single profile. Without a row just New is left.
            row("two rows: no copy, view or single select", 2, 2, "N-DG--P");
            row("no row selected", 2, 0, "N------");
        }
    }
    void buttonsFollowTheProfileLevel()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(int, rows);
        QFETCH(QString, enabled);
        // The level reaches the dialog from the session, so the session has to begin first.
        m_fx.Begin(engine, level);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.AllowSelect = true;
        dlg.Reset(false);
        dlg.show();
        QueryAll(dlg);
        // mid cuts the list to the wanted length: 0 rows select nothing, 1 selects 10, and 2
        // select 10 and 11.
        SelectProfiles(dlg, QList<qint64>({10, 11}).mid(0, rows));
        // Putting the seven states into one string means a failure shows at once which buttons
        // differ.
        QString shown;
        shown += dlg.BtnNew->isEnabled() ? u'N' : u'-';
        shown += dlg.BtnCopy->isEnabled() ? u'C' : u'-';
        shown += dlg.BtnDelete->isEnabled() ? u'D' : u'-';
        shown += dlg.BtnGlobalModify->isEnabled() ? u'G' : u'-';
        shown += dlg.BtnView->isEnabled() ? u'V' : u'-';
        shown += dlg.BtnSelect->isEnabled() ? u'S' : u'-';
        shown += dlg.BtnPrintLabel->isEnabled() ? u'P' : u'-';
        QCOMPARE(shown, enabled);
        // The list's menu follows the buttons.
        QCOMPARE(dlg.MenuCopy->isEnabled(), dlg.BtnCopy->isEnabled());
        QCOMPARE(dlg.MenuDelete->isEnabled(), dlg.BtnDelete->isEnabled());
        QCOMPARE(dlg.MenuView->isEnabled(), dlg.BtnView->isEnabled());
        QCOMPARE(dlg.MenuPrintLabel->isEnabled(), dlg.BtnPrintLabel->isEnabled());
    }

    void exportOnlyForManagersAndAdministrators_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<bool>("visible");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QStringLiteral("manager"))) << e << 0 << true;
            QTest::newRow(qPrintable(n + QStringLiteral("user"))) << e << 1 << false;
            QTest::newRow(qPrintable(n + QStringLiteral("administrator"))) << e << 2 << true;
        }
    }
    // The profile level is 2 for all users, so the item can depend on nothing but the
    // authorization. Where it is visible, the test goes on to export profile 10 and reads the file
    // back.
    void exportOnlyForManagersAndAdministrators()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, authorization);
        QFETCH(bool, visible);
        m_fx.Begin(engine, 2, authorization);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        QueryAll(dlg);
        SelectProfiles(dlg, {10});
        QCOMPARE(dlg.MenuExportProfile->isVisible(), visible);
        if (!visible)
            return;
        TAnswers answers;
        Answer(dlg, answers);
        const QString file = m_fx.Dir.filePath(QStringLiteral("profile10.json"));
        // Replaces the question for a file name with a path in the fixture's own directory.
        dlg.AskJSONFileName = [&] { return file; };
        dlg.MenuExportProfile->trigger();
        QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(u'\n')));
        QCOMPARE(answers.Texts.last(), QStringLiteral("Profile data saved."));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray json = f.readAll();
        QVERIFY(json.contains("Adams Leisure"));
        // One profile was selected and the file has one line break, so the profile is written as a
        // single line.
        QCOMPARE(json.count('\n'), 1);
    }

    void theProfilesTabHoldsTheQuery_data() { EngineRows(); }
    // Opens the screen through the shell action instead of the constructor, with a page as its
    // parent. The screen must then be a child of that page and not a window of its own.
    void theProfilesTabHoldsTheQuery()
    {
        QFETCH(TSqlEngine, engine);
        m_fx.Begin(engine, 0);
        // Owns the screen as its Qt parent, so the screen is deleted together with the page.
        QWidget page;
        QVERIFY(TShellActions::Run(QStringLiteral("TfmProfileQueryDlg"), nullptr,
                                   {{QStringLiteral("Parent"), QVariant::fromValue<QObject *>(&page)}}));
        auto *screen = page.findChild<TfmProfileQueryDlg *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(screen);
        QVERIFY(!screen->isWindow());
        // The user's level reaches the screen from the session.
        QCOMPARE(screen->ProfilePermissionLevel, 0);
        // The start values of the tab: all five kinds, and for name and traveler the numbers 5 and
        // 3, which are also the search's codes for starting with.
        QCOMPARE(screen->ComboProfileTypes->CheckedValueList(), QStringLiteral("I,C,V,A,O"));
        QCOMPARE(screen->ComboName->currentIndex(), 5);
        QCOMPARE(screen->ComboPassengerName->currentIndex(), 3);
    }

    void profileNumberIgnoresOtherCriteria_data() { EngineRows(); }
    // Profile 10 is an active leisure profile, so each of the other criteria would exclude it:
    // vendors only, the name NOBODY and the status inactive. It must still be the one row found.
    void profileNumberIgnoresOtherCriteria()
    {
        QFETCH(TSqlEngine, engine);
        m_fx.Begin(engine);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        dlg.SetProfileTypes(2);
        dlg.EditProfileName->setText(QStringLiteral("NOBODY"));
        dlg.ProfileStatusComboBox->setCurrentIndex(1);
        dlg.EditProfileNumber->setText(QStringLiteral("10"));
        dlg.DoQueryClick(false);
        QCOMPARE(ListedProfiles(dlg), QList<qint64>({10}));
        // The column of kinds shows their words, the categories their names.
        QCOMPARE(dlg.QueryListView->RowItem(0).Caption, QStringLiteral("Leisure"));
        // The third and the tenth entry are set and give "Car" and "Other", joined by a slash. The
        // 2 in the last place counts as set just like the 1.
        QCOMPARE(TfmProfileQueryDlg::TravelCategoriesText({0, 0, 1, 0, 0, 0, 0, 0, 0, 2}), QStringLiteral("Car/Other"));
    }

    void theToDateTakesItsWholeDay_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QTime>("created");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QStringLiteral("at its start"))) << e << QTime(0, 0);
            // Noon fails if the end date is compared as midnight at its start. The row after it,
            // 23:59:30, also catches a bound that stops at 23:59:00.
            QTest::newRow(qPrintable(n + QStringLiteral("at noon"))) << e << QTime(12, 0);
            QTest::newRow(qPrintable(n + QStringLiteral("in its last minute"))) << e << QTime(23, 59, 30);
        }
    }
    // Profile 14 is created on the last day of the range and 17 exactly at the midnight that
    // follows. A bound of "up to and including the next midnight" would list 17 too, so the end
    // has to leave that moment out.
    void theToDateTakesItsWholeDay()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QTime, created);
        m_fx.Dbs.Exec(engine, QStringLiteral("update Profile set CreationDate=:D where ProfileNo=14"),
                      {{"D", QDateTime(QDate(2026, 3, 2), created)}});
        m_fx.Dbs.Exec(engine, QStringLiteral("update Profile set CreationDate=:D where ProfileNo=17"),
                      {{"D", QDateTime(QDate(2026, 3, 3), QTime(0, 0))}});
        m_fx.Begin(engine);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        dlg.EditCreationDate1->SetValue(QDate(2026, 3, 1));
        dlg.EditCreationDate2->SetValue(QDate(2026, 3, 2));
        dlg.DoQueryClick(false);
        QCOMPARE(ListedProfiles(dlg), QList<qint64>({14}));
    }

    void criteriaNarrowTheSearch_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<qint64>>("profiles");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Control is the object name of a line edit, the profile group combo, or one of the
            // words "types", "status" and "category", which the test handles separately. An empty
            // name sets nothing.
            auto row = [&](const char *Name, const char *Control, const char *Value, const QList<qint64> &Profiles) {
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << QString::fromLatin1(Control) << QString::fromLatin1(Value) << Profiles;
            };
            // A fresh screen looks for active profiles, so 15 is missing here. The status index 1
            // below finds just 15, and index 2 finds active and inactive ones together.
            row("nothing: the active profiles", "", "", {10, 11, 12, 14, 17});
            row("name starting with, typed in lower case", "EditProfileName", "ad", {10});
            row("only vendors", "types", "V", {12});
            row("inactive only", "status", "1", {15});
            row("all states", "status", "2", {10, 11, 12, 14, 15, 17});
            row("phone number", "EditPhone1", "212", {10, 11, 17});
            row("group in lower case", "ComboBoxProfileGroup", "golf", {11});
            row("traveler starting with", "EditProfilePassengerName", "mary", {11});
            row("travel category", "category", "3", {10});
        }
    }
    // Sets one control per row and leaves the rest as Reset made them, so a wrong answer points to
    // that one criterion.
    void criteriaNarrowTheSearch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(QList<qint64>, profiles);
        m_fx.Begin(engine);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        TAnswers answers;
        Answer(dlg, answers);
        // For the kinds the index 2 is used, which stands for vendors; the row's value isn't read.
        if (control == QLatin1String("types"))
            dlg.SetProfileTypes(2);
        else if (control == QLatin1String("status"))
            dlg.ProfileStatusComboBox->setCurrentIndex(value.toInt());
        else if (control == QLatin1String("category"))
            dlg.ComboBoxTravelCategory->setCurrentIndex(value.toInt());
        else if (control == QLatin1String("ComboBoxProfileGroup"))
            dlg.ComboBoxProfileGroup->setEditText(value);
        else if (!control.isEmpty()) {
            auto *edit = dlg.findChild<QLineEdit *>(control);
            QVERIFY(edit);
            edit->setFocus();
            // Typed key by key and not with setText, so the text passes through the edit's own key
            // handling as it would for a user.
            QTest::keyClicks(edit, value);
        }
        dlg.DoQueryClick(false);
        QList<qint64> listed = ListedProfiles(dlg);
        // The query runs without a chosen sort, so the comparison is made on sorted numbers.
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, profiles);
    }

    void noRowsOffersANewProfile_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("pickedType");
        QTest::addColumn<bool>("pickerShown");
        QTest::addColumn<QString>("newType");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Picked is the index in the kind question, counted from 0, with -1 for cancel or for
            // no question expected. So 1 is Corporate and gives "C", and 4 is Other and gives "O".
            auto row = [&](const char *Name, int Index, bool Yes, int Picked, bool Shown, const char *NewType) {
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << Index << Yes << Picked << Shown << QString::fromLatin1(NewType);
            };
            row("only vendors: a new vendor at once", 2, true, -1, false, "V");
            row("only agents: a new agent at once", 3, true, -1, false, "A");
            row("no: nothing new", 2, false, -1, false, "");
            row("all kinds: the kind is asked first", 5, true, 1, true, "C");
            // Although the search was for leisure and corporate, the question offers all five
            // kinds, so "O" is a possible outcome.
            row("leisure and corporate: the kind is asked", 6, true, 4, true, "O");
            row("the kind question cancelled", 5, true, -1, true, "");
        }
    }
    // A query without rows leads to a question, after Yes perhaps to the choice of a kind, and
    // then to the NewProfile action. With one kind searched for, that kind is taken and nothing
    // more is asked. No or a cancelled choice must stop before the action.
    void noRowsOffersANewProfile()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, typeIndex);
        QFETCH(bool, yes);
        QFETCH(int, pickedType);
        QFETCH(bool, pickerShown);
        QFETCH(QString, newType);
        m_fx.Begin(engine);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        TAnswers answers;
        answers.Answers << (yes ? QMessageBox::Yes : QMessageBox::No);
        Answer(dlg, answers);
        bool shown = false;
        QStringList kinds;
        // Plays the user in the kind question. Any other dialog is rejected, and then "shown"
        // stays false.
        dlg.ExecDialog = [&](QDialog &D) {
            auto *pick = qobject_cast<TPickTypeForm *>(&D);
            if (!pick)
                return int(QDialog::Rejected);
            shown = true;
            kinds = pick->Items();
            if (pickedType < 0)
                return int(QDialog::Rejected);
            pick->SetItemIndex(pickedType);
            return int(QDialog::Accepted);
        };
        dlg.SetProfileTypes(typeIndex);
        dlg.EditProfileName->setText(QStringLiteral("Zz Nobody"));
        dlg.BtnQuery->click();
        // Comparing the whole list also shows that the question came exactly once and that no
        // other message followed.
        QCOMPARE(answers.Texts, QStringList({QStringLiteral("Record Not Found. Would You Like To Enter A New Profile?")}));
        QVERIFY(m_fx.Shown.isEmpty());
        QCOMPARE(shown, pickerShown);
        if (shown)
            QCOMPARE(kinds, QStringList({QStringLiteral("Leisure"), QStringLiteral("Corporate"), QStringLiteral("Vendor"),
                                         QStringLiteral("Agent"), QStringLiteral("Other")}));
        if (newType.isEmpty()) {
            QVERIFY(m_newProfiles.isEmpty());
            return;
        }
        QCOMPARE(m_newProfiles.size(), 1);
        QCOMPARE(m_newProfiles.first().value(QStringLiteral("ProfileType")).toString(), newType);
        // The name goes over as it was typed, with its upper and lower case, so that the user
        // needn't enter it again.
        QCOMPARE(m_newProfiles.first().value(QStringLiteral("Name")).toString(), QStringLiteral("Zz Nobody"));
    }

    void deletingSeveralProfiles_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The buttons travel as plain integers and are turned back into StandardButton in the
        // test.
        QTest::addColumn<TButtonList>("answers");
        QTest::addColumn<QList<qint64>>("kept");
        QTest::addColumn<QStringList>("information");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            auto row = [&](const char *Name, const TButtonList &Answers, const QList<qint64> &Kept,
                           const QStringList &Information) {
                QTest::newRow(qPrintable(n + QLatin1String(Name))) << e << Answers << Kept << Information;
            };
            const QString deleted = QStringLiteral("The profile was successfully deleted.");
            // 30 is deleted after Yes. Abort then keeps 31 and ends the run, so 32 isn't asked
            // about and stays too. The abort adds no notice, which leaves one text.
            row("abort at the second leaves the second and the third", {QMessageBox::Yes, QMessageBox::Abort}, {31, 32},
                {deleted});
            row("no goes on with the next", {QMessageBox::No, QMessageBox::Yes, QMessageBox::No}, {30, 32},
                {QStringLiteral("Process canceled."), deleted, QStringLiteral("Process canceled.")});
            row("yes to all", {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes}, {}, {deleted, deleted, deleted});
        }
    }
    // Deletes 30, 31 and 32 with the scripted answers, then compares three things with the
    // expectation: the notices in their order, the rows left in the database and the rows left in
    // the list.
    void deletingSeveralProfiles()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(TButtonList, answers);
        QFETCH(QList<qint64>, kept);
        QFETCH(QStringList, information);
        // Earlier rows on the same engine leave some of the three behind, depending on their
        // answers. Removing them first lets each run start with all three and avoids inserting a
        // number twice.
        m_fx.Dbs.Exec(engine, QStringLiteral("delete from Profile where ProfileNo in (30, 31, 32)"));
        for (qint64 no : {30, 31, 32})
            m_fx.Dbs.Exec(engine,
                          QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, "
                                         "NameUpper, IsActive, Branch_LinkNo) values (:N, 1, 'O', :W, :U, 'Y', 1)"),
                          {{"N", no}, {"W", QStringLiteral("Zed %1").arg(no)}, {"U", QStringLiteral("ZED %1").arg(no)}});
        m_fx.Begin(engine, 2);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        // Narrows the list to the three new profiles, so that at the end it can be compared with
        // "kept" directly.
        dlg.EditProfileName->setText(QStringLiteral("zed"));
        dlg.DoQueryClick(false);
        SelectProfiles(dlg, {30, 31, 32});
        QVERIFY(dlg.BtnDelete->isEnabled());
        TAnswers given;
        for (int a : answers)
            given.Answers << QMessageBox::StandardButton(a);
        Answer(dlg, given);
        dlg.BtnDelete->click();
        QVERIFY2(m_fx.Shown.isEmpty(), qPrintable(m_fx.Shown.join(u'\n')));
        QStringList shownInformation;
        for (int i = 0; i < given.Texts.size(); ++i) {
            // Notices and questions are mixed in one list and told apart by their buttons. Only
            // the text before the first line break is compared; section gives the whole text when
            // there is none.
            if (given.Buttons.at(i) == QMessageBox::Ok)
                shownInformation << given.Texts.at(i).section(QStringLiteral("\r\n"), 0, 0);
            else // several rows: each question also offers Abort
                QCOMPARE(given.Buttons.at(i), QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort);
        }
        QCOMPARE(shownInformation, information);
        // The numbers are compared as one text joined by commas, such as "31,32". When nothing is
        // kept, both sides are empty.
        QCOMPARE(m_fx.Dbs.Texts(engine, QStringLiteral("select ProfileNo from Profile where ProfileNo in (30, 31, 32) "
                                                       "order by ProfileNo")),
                 [&] {
                     QStringList t;
                     for (qint64 k : kept)
                         t << QString::number(k);
                     return t.join(u',');
                 }());
        // The deleted rows left the list.
        QList<qint64> listed = ListedProfiles(dlg);
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, kept);
    }

    void aRefusedDeleteIsShownWithAbort_data() { EngineRows(); }
    // The screen and the server hold the right to delete separately. The first refusal comes with
    // Ok and Abort, and Abort has to end the run before the second profile.
    void aRefusedDeleteIsShownWithAbort()
    {
        QFETCH(TSqlEngine, engine);
        // Read/write/delete in the screen, read only on the server: the server refuses.
        m_fx.Begin(engine, 2);
        TfmProfileQueryDlg dlg(nullptr, true);
        dlg.Reset(false);
        QueryAll(dlg);
        SelectProfiles(dlg, {10, 14});
        // Lowered after the dialog has taken its level, so its Delete button still works while the
        // session already refuses.
        m_fx.Session->Database->KDVUserPermissions().ProfilePermissions = 0;
        TAnswers given;
        given.Answers << QMessageBox::Abort;
        Answer(dlg, given);
        dlg.BtnDelete->click();
        // Two profiles were selected but one message came, so 14 was not tried after the abort.
        QCOMPARE(given.Texts.size(), 1);
        QCOMPARE(given.Buttons.first(), QMessageBox::Ok | QMessageBox::Abort);
        QCOMPARE(given.Texts.first(), QStringLiteral("No permission to delete profiles."));
        // All five active profiles are still listed, 10 and 14 among them: a refused delete must
        // not take its row off the screen.
        QCOMPARE(ListedProfiles(dlg).size(), 5);
    }
};

QTEST_MAIN(tst_ProfileQueryDlg)
#include "tst_ProfileQueryDlg.moc"
