/*
 * Drives the default-code form and the default groups dialogs as a user would, by setting edits
 * and clicking buttons, and then checks the widgets, the messages and the stored rows. Login opens
 * a session in a fresh agency, and the small helpers seed groups and branches there and read
 * tables back. Messages reported through ControlErrors are collected in m_shown, and callbacks on
 * the dialogs stand in for nested dialogs. Where a dialog really runs modally, a timer started
 * beforehand answers it from inside its event loop. Edits in the groups dialog stay in its dataset
 * until Button1 saves them.
 */
#include "LookupsLogin.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TShellActions.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/system/GlobalConsts.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/dataset/Field.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/LoginSettingsHooks.h"
#include "setup/ui/TDefaultCodeForm.h"
#include "setup/ui/TfmAddModifyGroups.h"
#include "setup/ui/TfmBranchGroupSelectionDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>

// The default-code dialog and the default groups dialogs, offscreen, over a two-tier
// session on each engine. Every test works in an agency of its own.
class tst_SetupDialogs : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Login raises this before use, so the first agency is 301. Since numbers are not used twice,
    // rows left by one test are not seen by the next and no table has to be emptied.
    int m_agency = 300;
    QStringList m_shown;

    using TLogin = TLookupsLogin;

    // A new agency with the group types of the program.
    std::unique_ptr<TLogin> Login(TSqlEngine e)
    {
        // The order of the names sets the type numbers the tests rely on: Sale is 5, Refund 6,
        // Both 7, Branch 10 and G/L Account 13. Inserting a name in the middle would shift the
        // ones after it.
        auto l = std::make_unique<TLogin>(m_dbs, e, ++m_agency);
        int no = 0;
        for (const char *type : {"Invoice", "Payment", "Journal", "Receipt", "Sale", "Refund", "Both", "Eight",
                                 "Nine", "Branch", "G/L Branch", "Bank", "G/L Account"})
            Exec(e, *l, "insert into GroupType (GroupTypeNo, Agency_LinkNo, GroupType) values (:N, :A, :T)",
                 {{"N", ++no}, {"T", QString::fromLatin1(type)}});
        return l;
    }
    void Exec(TSqlEngine e, const TLogin &L, const QString &Sql, QVariantMap Params = {})
    {
        // Params is a copy, so adding the agency does not touch the caller's map. An "A" passed by
        // the caller would be overwritten, which ties the statement to the login's agency.
        Params.insert("A", L.Agency);
        m_dbs.Exec(e, Sql, Params);
    }
    // GroupNo is made unique across agencies as Agency * 100 + No, so group 1 of agency 301 is
    // 30101. No must stay below 100, and tests that insert BranchGroups rows by hand repeat the
    // same formula.
    void Group(TSqlEngine e, const TLogin &L, int No, const QString &Name, int Type, const char *Active = "Y")
    {
        Exec(e, L, "insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                   "values (:G, :A, :N, :T, :I)",
             {{"G", L.Agency * 100 + No}, {"N", Name}, {"T", Type}, {"I", QString::fromLatin1(Active)}});
    }
    // The branch number is used as it is and also serves as SortNo. The ItinInvDefaults key has to
    // be unique across agencies: branch 1234 of agency 301 gets 301 * 10000 + 1234 = 3011234,
    // which holds for branch numbers below 10000.
    void Branch(TSqlEngine e, const TLogin &L, int No, const QString &Name)
    {
        Exec(e, L, "insert into Branch (BranchNo, Agency_LinkNo, Name, SortNo, IsActive) values (:B, :A, :N, :B, 'Y')",
             {{"B", No}, {"N", Name}});
        Exec(e, L, "insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (:K, :B, :A)",
             {{"K", L.Agency * 10000 + No}, {"B", No}});
    }
    QString Texts(TSqlEngine e, const TLogin &L, const QString &Sql)
    {
        return m_dbs.Texts(e, Sql, {{"A", L.Agency}});
    }
    // Returns the first column, which holds the name of the group's type and not of the group.
    static QStringList Listed(TfmAddModifyGroups &Dlg)
    {
        QStringList rows;
        for (int i = 0; i < Dlg.AddModifyListView->ItemCount(); ++i)
            rows << Dlg.AddModifyListView->RowItem(i).Caption;
        return rows;
    }
    // Adds a group the way the form is used: nothing selected, name and state filled in, then the
    // button. click() has no effect on a disabled button, so EditGroupChange runs before it to
    // bring the form up to date with the new text.
    static void Add(TfmAddModifyGroups &Dlg, const QString &Name, bool Inactive = false)
    {
        Dlg.AddModifyListView->clearSelection();
        Dlg.EditGroup->setText(Name);
        Dlg.InactiveCheckBox->setChecked(Inactive);
        Dlg.EditGroupChange();
        Dlg.AddButton->click();
    }
    // Finds the row by the first column, so Name is a type name such as "Branch", and the first
    // row of that type is taken. Tests with several groups of one type locate the record in the
    // dataset instead.
    static void Select(TfmAddModifyGroups &Dlg, const QString &Name)
    {
        const int row = int(Listed(Dlg).indexOf(Name));
        QVERIFY2(row >= 0, qPrintable(Name));
        Dlg.AddModifyListView->SelectRow(row);
    }
    static QStringList Items(QListWidget *List)
    {
        QStringList items;
        for (int i = 0; i < List->count(); ++i)
            items << List->item(i)->text();
        return items;
    }

private slots:
    void initTestCase()
    {
        // The translated constants must be filled before the tests compare with StrYes or the
        // program's name.
        GlobalConsts::InitTranslatedConstants();
        // Collects the messages instead of showing them, so no message box blocks the run and the
        // tests can compare the exact texts.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("SETUPDLG"));
    }
    // Qt Test calls this before each test function and each of its data rows, so a test sees its
    // own messages only.
    void init() { m_shown.clear(); }
    void cleanupTestCase()
    {
        // The handler captures this object, so it is removed before the object goes away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }

    // Default country and area code.

    void defaultCodes_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("leave"); // OK, Cancel, Close or Escape
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QStringList>("informed");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("ended");
        // answerYes has no effect in rows where asked is false: OK never reaches the exit
        // question.
        QTest::newRow("OK without a country code stays, area code filled")
            << "" << "514" << "OK" << true << true << QStringList{"Country Code Is Missing."} << false << false;
        QTest::newRow("OK with a country code and no area code closes")
            << "1" << "" << "OK" << true << false << QStringList{} << false << false;
        QTest::newRow("Cancel, No: stays") << "1" << "" << "Cancel" << false << true << QStringList{} << true << false;
        // Leaving without OK asks the same question whether or not a country code was typed; the
        // rows for a closed window cover both cases too.
        QTest::newRow("Cancel, Yes: the program ends")
            << "" << "" << "Cancel" << true << false << QStringList{} << true << true;
        QTest::newRow("window closed, No: stays") << "" << "" << "Close" << false << true << QStringList{} << true << false;
        QTest::newRow("window closed, Yes: the program ends")
            << "1" << "" << "Close" << true << false << QStringList{} << true << true;
        QTest::newRow("Escape asks too") << "" << "" << "Escape" << false << true << QStringList{} << true << false;
    }
    void defaultCodes()
    {
        QFETCH(QString, country);
        QFETCH(QString, area);
        QFETCH(QString, leave);
        QFETCH(bool, answerYes);
        QFETCH(bool, staysOpen);
        QFETCH(QStringList, informed);
        QFETCH(bool, asked);
        QFETCH(bool, ended);
        // The defaults are shared by the whole process, so they are cleared to keep codes loaded
        // by another test out of the form.
        TGlobalDefaults::Instance().Clear();
        TDefaultCodeForm dlg;
        QStringList shown, questions;
        bool exited = false;
        // The three callbacks replace the information box, the exit question and the end of the
        // program, which would otherwise block or stop the test run.
        dlg.ShowInformation = [&](const QString &M) { shown << M; };
        dlg.ConfirmExit = [&](const QString &Q) {
            questions << Q;
            return answerYes;
        };
        dlg.ExitProgram = [&] { exited = true; };
        dlg.show();
        // Focus is checked next, and that has a meaning only once the window is on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(QApplication::focusWidget(), dlg.EditCountryCode);
        dlg.EditCountryCode->setText(country);
        dlg.EditAreaCode->setText(area);
        if (leave == "OK")
            dlg.BtnOK->click();
        else if (leave == "Cancel")
            dlg.BtnCancel->click();
        else if (leave == "Close")
            dlg.close();
        else
            QTest::keyClick(dlg.EditAreaCode, Qt::Key_Escape);
        QCOMPARE(dlg.isVisible(), staysOpen);
        QCOMPARE(shown, informed);
        // The question must come exactly once, also when the window is closed directly.
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(questions.first(), "Exit " + GlobalConsts::StrVeskoForWindows + "?");
            // A percent sign left in the text would mean that the program's name was not put into
            // its placeholder.
            QVERIFY(!questions.first().contains('%'));
        }
        QCOMPARE(exited, ended);
        // After the refusal the cursor is back in the country code, ready for the missing value.
        if (!informed.isEmpty())
            QCOMPARE(QApplication::focusWidget(), dlg.EditCountryCode);
        // The result is compared only for a form that has closed: Accepted after OK, Rejected
        // after the other ways out.
        if (!staysOpen)
            QCOMPARE(dlg.result(), int(leave == "OK" ? QDialog::Accepted : QDialog::Rejected));
    }

    void codesTakeFiveCharacters()
    {
        TDefaultCodeForm dlg;
        for (QLineEdit *edit : {dlg.EditCountryCode, dlg.EditAreaCode}) {
            // The keys are typed one by one, and the sixth must be dropped while the first five
            // stay.
            QTest::keyClicks(edit, "123456");
            QCOMPARE(edit->text(), QStringLiteral("12345"));
        }
    }

    void loaderAsksForMissingCodes_data() { EngineRows(); }
    void loaderAsksForMissingCodes()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        // Field 32 holds the area code; field 33, the country code, has no row yet, which is why
        // the loader has to ask.
        Exec(engine, *l, "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                         "values (32, :A, 'DefaultAreaCode', '450', 1)");
        // With false as the last argument the hooks include the prompt for the codes; with true,
        // as further down, PromptDefaultCodes stays empty.
        LoginSettingsHooks::Install(&l->Methods->dmGlobalSettings(), false);
        QVERIFY(LoginSettings::Hooks().PromptDefaultCodes);
        QVERIFY(LoginSettings::Hooks().PrinterNames);
        int seen = 0;
        QString areaShown;
        QTimer answer;
        // LoadGlobalSettings does not return while the form is open, so the form is answered from
        // a timer that fires in its event loop. While a message box lies over the form, the box is
        // the active modal widget, the cast gives null and the tick does nothing.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dlg = qobject_cast<TDefaultCodeForm *>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible())
                return;
            ++seen;
            // Read before anything is typed, to show that the form starts with the stored 450.
            areaShown = dlg->EditAreaCode->text();
            dlg->BtnOK->click(); // refused: no country code
            dlg->EditCountryCode->setText("44");
            dlg->EditAreaCode->setText("20");
            dlg->BtnOK->click();
        });
        answer.start(20);
        // The refusal's box is a real one here: answer it as well.
        QTimer boxes;
        // The first click on OK opens a box and waits in it. This second timer closes whatever
        // modal widget is not the form, and only then does the answer above go on to type 44 and
        // 20.
        connect(&boxes, &QTimer::timeout, this, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && !qobject_cast<TDefaultCodeForm *>(w))
                w->close();
        });
        boxes.start(20);
        LoginSettings::LoadGlobalSettings(false, false);
        answer.stop();
        boxes.stop();
        // One pass was enough: the refusal kept the same form open instead of starting a new one.
        QCOMPARE(seen, 1);
        QCOMPARE(areaShown, QStringLiteral("450"));
        QCOMPARE(TGlobalDefaults::Instance().DefaultCountryCode, QStringLiteral("44"));
        // Field 32 was changed from 450 to 20, and field 33 was added with 44.
        QCOMPARE(Texts(engine, *l, "select FieldStrValue from Vesko_Settings where Agency_LinkNo=:A and FieldNo in "
                                   "(32, 33) order by FieldNo"),
                 QStringLiteral("20,44"));

        // The shell's own way of running the dialog.
        auto shell = Login(engine);
        QStringList ran;
        // The optional third argument runs the form in place of the usual modal call. Here it
        // fills in the edits and returns Accepted without showing anything; the cast relies on the
        // form being a TDefaultCodeForm, and its object name is recorded to check that.
        LoginSettingsHooks::Install(&shell->Methods->dmGlobalSettings(), false, [&](QDialog &D) {
            ran << D.objectName();
            auto &codes = static_cast<TDefaultCodeForm &>(D);
            codes.EditCountryCode->setText("1");
            codes.EditAreaCode->setText("514");
            return int(QDialog::Accepted);
        });
        LoginSettings::LoadGlobalSettings(false, false);
        QCOMPARE(ran, QStringList{"DefaultCodeForm"});
        // This agency had neither row before, so both codes must have been inserted.
        QCOMPARE(Texts(engine, *shell, "select FieldStrValue from Vesko_Settings where Agency_LinkNo=:A and FieldNo in "
                                       "(32, 33) order by FieldNo"),
                 QStringLiteral("514,1"));

        // Unattended: no dialog at all.
        auto other = Login(engine);
        LoginSettingsHooks::Install(&other->Methods->dmGlobalSettings(), true);
        QVERIFY(!LoginSettings::Hooks().PromptDefaultCodes);
        LoginSettings::LoadGlobalSettings(false, false);
        // Nothing was asked, so nothing may be written: the agency still has no settings row.
        QCOMPARE(Texts(engine, *other, "select FieldStrValue from Vesko_Settings where Agency_LinkNo=:A"), QString());
    }

    // Default groups.

    void typeFiveOffersTypeSeven_data() { EngineRows(); }
    // A dialog opened for type 5 also offers the groups of type 7, but not those of types 6 and 2,
    // and it hides inactive ones at first.
    void typeFiveOffersTypeSeven()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        Group(engine, *l, 1, "FIVE", 5);
        Group(engine, *l, 2, "SEVEN", 7);
        Group(engine, *l, 3, "SIX", 6);
        Group(engine, *l, 4, "TWO", 2);
        Group(engine, *l, 5, "GONE", 5, "N");
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        // Without a fixed type the box offers the 13 types that Login inserted.
        QCOMPARE(dlg.ComboBoxGroupType->count(), 13);
        dlg.InitGroupType(5);
        QCOMPARE(dlg.ComboBoxGroupType->currentText(), QStringLiteral("Sale"));
        QVERIFY(!dlg.ComboBoxGroupType->isEnabled());
        QCOMPARE(Listed(dlg), (QStringList{"Both", "Sale"})); // the first column names the type
        // The list shows type names, so the group names are read from the dataset. SEVEN comes
        // before FIVE because its type, Both, sorts before Sale.
        TClientDataSet &ds = dlg.AddUpdateQuery();
        QStringList names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names << ds.FieldByName("Groups")->AsString();
        QCOMPARE(names, (QStringList{"SEVEN", "FIVE"}));
        QCOMPARE(dlg.AddModifyListView->RowItem(0).SubItems.value(2), GlobalConsts::StrYes);
        // The box starts ticked, so this click turns it off and the inactive GONE joins FIVE and
        // SEVEN.
        dlg.CheckBoxActiveOnly->click();
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 3);
        QVERIFY(TShellActions::Has(QStringLiteral("AddModifyDefaultGroup")));
    }

    void duplicateNames_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("existingType");
        QTest::addColumn<bool>("existingActive");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("duplicate");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "same name in other letter case")) << e << "NORTH" << 5 << true << "north" << true;
            // The clashing group is not visible in the list, so the check has to look beyond the
            // rows shown.
            QTest::newRow(qPrintable(n + "hidden inactive group still clashes"))
                << e << "OLD" << 5 << false << "Old" << true;
            QTest::newRow(qPrintable(n + "blanks around the name are not stored, so they clash"))
                << e << "NORTH" << 5 << true << " North " << true;
            // Names must differ within one type only, so NORTH may exist under both 5 and 7.
            QTest::newRow(qPrintable(n + "same name under the other offered type")) << e << "NORTH" << 7 << true << "north"
                                                                                    << false;
            QTest::newRow(qPrintable(n + "another name")) << e << "NORTH" << 5 << true << "South" << false;
        }
    }
    void duplicateNames()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, existing);
        QFETCH(int, existingType);
        QFETCH(bool, existingActive);
        QFETCH(QString, typed);
        QFETCH(bool, duplicate);
        auto l = Login(engine);
        Group(engine, *l, 1, existing, existingType, existingActive ? "Y" : "N");
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        dlg.InitGroupType(5);
        QVERIFY(dlg.CheckBoxActiveOnly->isChecked());
        // This is 0 when the existing group is inactive, since the list hides it.
        const int before = dlg.AddModifyListView->ItemCount();
        Add(dlg, typed);
        QCOMPARE(m_shown, duplicate ? QStringList{"Duplicate Group."} : QStringList{});
        QCOMPARE(dlg.AddModifyListView->ItemCount(), before + (duplicate ? 0 : 1));
        // The search for a duplicate must leave the filter as it was, whatever rows it had to look
        // at, or the list would show other groups afterwards.
        QCOMPARE(dlg.AddUpdateQuery().Filter(), QStringLiteral("IsActive='Y' and GroupType_LinkNo In (5,7)"));
        if (duplicate)
            return;
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('\n')));
        // The query reads type 5 only, so an existing group of type 7 is not expected: the same
        // name under the other type gives just NORTH, another name gives NORTH,SOUTH.
        QStringList expected{dlg.StoredName(typed)};
        if (existingType == 5)
            expected << existing;
        // Sorted to match the order of the query, as the new name may come before or after the old
        // one.
        expected.sort();
        QCOMPARE(Texts(engine, *l, "select Groups from Groups where Agency_LinkNo=:A and GroupType_LinkNo=5 order by Groups"),
                 expected.join(','));
    }

    void nameStoredTrimmedAndUpperCase_data() { EngineRows(); }
    void nameStoredTrimmedAndUpperCase()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        dlg.InitGroupType(5);
        // The name carries a leading blank and a carriage return; both must go, and the rest is
        // stored in upper case as ABC.
        Add(dlg, " abc\r");
        dlg.EditDescription->setText("kept as typed ");
        // Until the save a new group has the placeholder number -1; its real number is not known
        // yet.
        QCOMPARE(dlg.AddUpdateQuery().FieldByName("GroupNo")->AsLargeInt(), -1);
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('\n')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(Texts(engine, *l, "select Groups || '/' || GroupType_LinkNo || '/' || IsActive from Groups where "
                                   "Agency_LinkNo=:A"),
                 QStringLiteral("ABC/5/Y"));
        QCOMPARE(dlg.StoredName(dlg.EditGroup->text()), QStringLiteral("ABC"));
    }

    void renaming_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("clash");
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The group being renamed is left out of the check, otherwise a change of letter case
            // would clash with the group itself.
            QTest::newRow(qPrintable(n + "own name in other letter case is no clash"))
                << e << "north" << false << "NORTH,SOUTH";
            // "South " becomes SOUTH once trimmed and put in upper case, which is the second
            // group's name.
            QTest::newRow(qPrintable(n + "another group's name clashes")) << e << "South " << true << "NORTH,SOUTH";
            QTest::newRow(qPrintable(n + "a new name")) << e << "east" << false << "EAST,SOUTH";
        }
    }
    void renaming()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, newName);
        QFETCH(bool, clash);
        QFETCH(QString, stored);
        auto l = Login(engine);
        Group(engine, *l, 1, "NORTH", 5);
        Group(engine, *l, 2, "SOUTH", 5);
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        dlg.InitGroupType(5);
        TClientDataSet &ds = dlg.AddUpdateQuery();
        QVERIFY(ds.Locate("Groups", "NORTH"));
        // RecNo counts from 1 and list rows from 0. Both groups have the type Sale in the first
        // column, so Select could not tell them apart.
        dlg.AddModifyListView->SelectRow(ds.RecNo() - 1);
        QCOMPARE(dlg.EditGroup->text(), QStringLiteral("NORTH"));
        dlg.EditGroup->setText(newName);
        QVERIFY(dlg.UpdateButton->isEnabled());
        dlg.UpdateButton->click();
        QCOMPARE(m_shown, clash ? QStringList{"Duplicate Group."} : QStringList{});
        // Saved after a refused rename as well, to show that the refused name did not stay behind
        // in the dataset.
        dlg.Button1->click();
        QCOMPARE(Texts(engine, *l, "select Groups from Groups where Agency_LinkNo=:A order by Groups"), stored);
    }

    void activeOnlyKeepsTheSelection_data() { EngineRows(); }
    void activeOnlyKeepsTheSelection()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        Group(engine, *l, 1, "AAA", 5, "N");
        Group(engine, *l, 2, "BBB", 5);
        Group(engine, *l, 3, "CCC", 5);
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        dlg.InitGroupType(5);
        TClientDataSet &ds = dlg.AddUpdateQuery();
        // Moves the dataset to the record of the selected row and reads its name, so the check is
        // about the group and not about the row number.
        auto selected = [&] {
            dlg.AddModifyListView->SetCurrentRecNo(dlg.AddModifyListView->ItemIndex() + 1);
            return ds.FieldByName("Groups")->AsString();
        };
        // The inactive AAA is hidden at this point. When it appears, rows may shift, and the
        // selection must still be on CCC.
        QVERIFY(ds.Locate("Groups", "CCC"));
        dlg.AddModifyListView->SelectRow(ds.RecNo() - 1);
        dlg.CheckBoxActiveOnly->click(); // all groups: CCC still there
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 3);
        QCOMPARE(selected(), QStringLiteral("CCC"));
        QVERIFY(ds.Locate("Groups", "AAA"));
        dlg.AddModifyListView->SelectRow(ds.RecNo() - 1);
        QCOMPARE(dlg.InactiveCheckBox->isChecked(), true);
        // The selected group itself disappears here, so there is nothing to return to and the
        // selection falls back to the first row left.
        dlg.CheckBoxActiveOnly->click(); // AAA hidden: the first row is selected
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 2);
        QCOMPARE(selected(), QStringLiteral("BBB"));
    }

    void memberGroups_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("answer"); // Cancel, Empty, Include
        QTest::addColumn<bool>("inactive");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("members");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "cancelled member dialog leaves no group"))
                << e << "Cancel" << false << "EAST" << "12";
            QTest::newRow(qPrintable(n + "empty member list is refused, the group goes"))
                << e << "Empty" << false << "EAST" << "12";
            QTest::newRow(qPrintable(n + "members chosen")) << e << "Include" << false << "EAST,NORTH" << "7,12,1234";
            // With active groups only, a new inactive group would be filtered out at once. The
            // member dialog must still be about NORTH, and cancelling must remove NORTH and not
            // the visible EAST.
            QTest::newRow(qPrintable(n + "new inactive group, hidden list: its own members asked"))
                << e << "Include" << true << "EAST,NORTH" << "7,12,1234";
            QTest::newRow(qPrintable(n + "new inactive group cancelled: the other group stays"))
                << e << "Cancel" << true << "EAST" << "12";
        }
    }
    void memberGroups()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, answer);
        QFETCH(bool, inactive);
        QFETCH(QString, groups);
        QFETCH(QString, members);
        auto l = Login(engine);
        Branch(engine, *l, 7, "Seven");
        Branch(engine, *l, 1234, "Big");
        Branch(engine, *l, 12, "Twelve");
        Group(engine, *l, 1, "EAST", 10);
        // EAST starts with branch 12 as its member; that row must survive in each case below.
        Exec(engine, *l, "insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) values (:G, 12, :A)",
             {{"G", l->Agency * 100 + 1}});
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        dlg.InitGroupType(10);
        QStringList available, caption;
        QString title;
        // Stands in for running the member dialog modally: it notes what the dialog shows, works
        // its buttons and returns its result to the groups dialog.
        dlg.ShowMemberDialog = [&](TfmBranchGroupSelectionDlg &m) {
            available = Items(m.SrcList);
            title = m.windowTitle();
            caption << m.SrcLabel->text() << m.DstLabel->text();
            if (answer == "Cancel")
                return int(QDialog::Rejected);
            if (answer == "Empty") {
                // OK is refused for an empty list, so the dialog is not accepted and its result
                // leads to the new group being taken away again.
                m.OKBtn->click();
                return m.result();
            }
            // Selects the branches to include, 7 and 1234, and leaves out Twelve, which belongs to
            // EAST.
            for (int i = 0; i < m.SrcList->count(); ++i)
                m.SrcList->item(i)->setSelected(!m.SrcList->item(i)->text().contains("Twelve"));
            m.IncludeBtn->click();
            m.OKBtn->click();
            return m.result();
        };
        Add(dlg, "north", inactive);
        // The title shows the name as it will be stored, although "north" was typed.
        QCOMPARE(title, QStringLiteral("Branch Group Members: NORTH"));
        // Numbers are padded to three places and longer ones are not cut. Branch 1234 was inserted
        // before 12 but comes last here.
        QCOMPARE(available, (QStringList{"  7  Seven", " 12  Twelve", "1234  Big"}));
        QCOMPARE(caption, (QStringList{"Available Branches:", "Included Branches:"}));
        QCOMPARE(m_shown, answer == "Empty" ? QStringList{"Group Must Include At Least One Member"} : QStringList{});
        // A group that keeps its members is listed even when it was added as inactive; one that
        // was cancelled or refused leaves EAST alone.
        QCOMPARE(dlg.AddModifyListView->ItemCount(), answer == "Include" ? 2 : 1);
        if (answer == "Include")
            QVERIFY(dlg.MembersButton->isEnabled());
        // Drops the refusal of the empty list, so the next check sees only messages from the save.
        m_shown.clear();
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('\n')));
        QCOMPARE(Texts(engine, *l, "select Groups from Groups where Agency_LinkNo=:A order by Groups"), groups);
        // Joins the members of both groups, so 7,12,1234 is NORTH's 7 and 1234 together with
        // EAST's 12.
        QCOMPARE(Texts(engine, *l, "select B.Branch_LinkNo from BranchGroups B join Groups G on G.GroupNo=B.Groups_LinkNo "
                                   "where G.Agency_LinkNo=:A order by B.Branch_LinkNo"),
                 members);
    }

    void existingGroupMembersChanged_data() { EngineRows(); }
    void existingGroupMembersChanged()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        Branch(engine, *l, 7, "Seven");
        Branch(engine, *l, 8, "Eight");
        Group(engine, *l, 1, "WEST", 10);
        Exec(engine, *l, "insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) values (:G, 7, :A)",
             {{"G", l->Agency * 100 + 1}});
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        dlg.InitGroupType(10);
        dlg.AddModifyListView->SelectRow(0);
        QVERIFY(dlg.MembersButton->isEnabled());
        QStringList included;
        // Uses the four move buttons in turn: everything out, everything in, then Seven out again.
        // What remains is Eight, so the save has to remove the old member row and add a new one.
        dlg.ShowMemberDialog = [&](TfmBranchGroupSelectionDlg &m) {
            included = Items(m.DstList);
            m.ExAllBtn->click();
            m.IncAllBtn->click();
            for (int i = 0; i < m.DstList->count(); ++i)
                m.DstList->item(i)->setSelected(m.DstList->item(i)->text().contains("Seven"));
            m.ExcludeBtn->click();
            m.OKBtn->click();
            return m.result();
        };
        dlg.MembersButton->click();
        QCOMPARE(included, QStringList{"  7  Seven"});
        dlg.Button1->click();
        QVERIFY2(m_shown.isEmpty(), qPrintable(m_shown.join('\n')));
        QCOMPARE(Texts(engine, *l, "select Branch_LinkNo from BranchGroups where Agency_LinkNo=:A"), QStringLiteral("8"));
    }

    void memberGroupKeepsItsType_data() { EngineRows(); }
    // A group whose type has members cannot be moved to a type without them, while a plain group
    // may change its type. InitGroupType is not called, so the type box stays free.
    void memberGroupKeepsItsType()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        Group(engine, *l, 1, "WEST", 10);
        Group(engine, *l, 2, "LABEL", 1);
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        dlg.CheckBoxActiveOnly->click();
        // WEST is found by its type's name; LABEL is found as "Invoice" in the same way below.
        Select(dlg, "Branch");
        // Index 0 is type 1, Invoice, which is refused for WEST. Index 9 is its own type 10, and
        // with that the update is possible again.
        dlg.ComboBoxGroupType->setCurrentIndex(0);
        QVERIFY(!dlg.UpdateButton->isEnabled());
        dlg.ComboBoxGroupType->setCurrentIndex(9);
        QVERIFY(dlg.UpdateButton->isEnabled());
        Select(dlg, "Invoice");
        // From type 1 to type 2 neither side has members, so the change is allowed.
        dlg.ComboBoxGroupType->setCurrentIndex(1);
        QVERIFY(dlg.UpdateButton->isEnabled());
        QVERIFY(!dlg.DeleteButton->isEnabled());
    }

    void shellActionPutsTheChosenName_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("edit");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "OK: the new group's name as stored, lists read again")) << e << true << "ABC";
            QTest::newRow(qPrintable(n + "Cancel: the edit keeps its text")) << e << false << "before";
        }
    }
    void shellActionPutsTheChosenName()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ok);
        QFETCH(QString, edit);
        auto l = Login(engine);
        // The action gets no connection in its arguments, so it works on the one set for the
        // process.
        TDMAppServerClient::SetProcessConnection(l->Session->Connection.get());
        // Declared after the login, so it runs before the session is destroyed and no pointer to a
        // closed connection stays behind, even if a check returns early.
        const auto unset = qScopeGuard([] { TDMAppServerClient::SetProcessConnection(nullptr); });
        // With a country code stored, a load of the settings has no missing code to ask for.
        Exec(engine, *l, "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                         "values (33, :A, 'DefaultCountryCode', '1', 1)");
        QLineEdit target(QStringLiteral("before"));
        bool seen = false;
        QTimer answer;
        // Run returns only after the dialog is closed, so the answer comes from a timer during the
        // dialog's event loop. The flag seen is set before anything is clicked, which keeps a
        // later tick from answering a second time.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *dlg = qobject_cast<TfmAddModifyGroups *>(QApplication::activeModalWidget());
            if (!dlg || seen)
                return;
            seen = true;
            QVERIFY(!dlg->ComboBoxGroupType->isEnabled());
            Add(*dlg, " abc ");
            (ok ? dlg->Button1 : dlg->Button2)->click();
        });
        answer.start(20);
        // The edit is handed over as a QObject pointer inside a variant, and the action writes the
        // chosen name into it.
        QVERIFY(TShellActions::Run(QStringLiteral("AddModifyDefaultGroup"), nullptr,
                                   {{"GroupType", 6}, {"Edit", QVariant::fromValue<QObject *>(&target)}}));
        answer.stop();
        QVERIFY(seen);
        QCOMPARE(target.text(), edit);
        // After OK the process-wide list already holds the new group, so it was read again after
        // the save. After Cancel it is still empty.
        QCOMPARE(TGlobalDefaults::Instance().GroupNames(6), ok ? QStringList{"ABC"} : QStringList{});
        // The group was added in the dialog in both cases, but Cancel must leave no row in the
        // table.
        QCOMPARE(Texts(engine, *l, "select Groups || '/' || GroupType_LinkNo from Groups where Agency_LinkNo=:A"),
                 ok ? QStringLiteral("ABC/6") : QString());
    }

    void glAccountGroupsWithoutChartOfAccounts_data() { EngineRows(); }
    void glAccountGroupsWithoutChartOfAccounts()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        TfmAddModifyGroups dlg(nullptr, l->Session->Connection.get());
        // Type 13 is G/L Account, whose members would be accounts and not branches.
        dlg.InitGroupType(13);
        bool shown = false;
        dlg.ShowMemberDialog = [&](TfmBranchGroupSelectionDlg &) {
            shown = true;
            return int(QDialog::Accepted);
        };
        Add(dlg, "Revenue");
        // The refusal comes before the member dialog, and the group just added is taken out of the
        // list again, since it could not be given members.
        QVERIFY(!shown);
        QCOMPARE(m_shown, QStringList{"G/L Account Groups Need The Chart Of Accounts, Which Is Not Available."});
        QCOMPARE(dlg.AddModifyListView->ItemCount(), 0);
    }
};

// The tests create widgets, so this main function sets up a full QApplication, unlike the one for
// tests without a GUI.
QTEST_MAIN(tst_SetupDialogs)
#include "tst_SetupDialogs.moc"
