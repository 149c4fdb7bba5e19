/*
 * Tests the profile window from its entry routines down to the saved tables, and the
 * ProfileFormRules behind it without any widget. A window test seeds the database, creates a
 * TSession that fixes the permission level and the process connection, calls NewProfile or
 * ShowProfile, and finds the resulting form with OpenWindow. It then types and clicks, and checks
 * m_shown for messages before it reads the tables. Some tests build TProfileForm1 directly to
 * compare loaded data with what the controls write back. The session must exist before the window
 * opens, and cleanup closes remaining windows after each data row.
 */
#include "ProfileRecordFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TVKComboCheckList.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileFormRules.h"
#include "profiles/ui/TProfileForm1.h"
#include "profiles/ui/TfmProfileFamilyInfoFrame1.h"
#include "profiles/ui/TfmTravelerQueryDlg.h"
#include "controls/TCDSListView.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace ProfileRecordFixture;

// The profile window offscreen on a real database: the entry routines, the leisure name,
// permissions, the interface-id check, saving only what changed, and agents' rates by
// travel type; the rules behind them without widgets.
class tst_ProfileForm : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages that reach ControlErrors. An empty list after a click on OK shows that saving
    // raised no objection.
    QStringList m_shown;

    // A two-tier session at a profile level, made the process's connection.
    struct TSession
    {
        // Holds the connection that is published below. The destructor body runs before members
        // are destroyed, so the process pointer is cleared while the connection still exists.
        TSetupSession S;
        TSession(TTestDatabase &Db, int Level) : S(Db, 1)
        {
            // Level takes the values listed in permissions_data. Most window tests use 2, which
            // allows both creating and saving.
            S.Database->KDVUserPermissions().ProfilePermissions = Level;
            // NewProfile and ShowProfile take no connection argument, so the one to use is set for
            // the whole process.
            TDMAppServerClient::SetProcessConnection(S.Connection.get());
        }
        ~TSession() { TDMAppServerClient::SetProcessConnection(nullptr); }
    };

    // Finds the form among the application's top-level widgets, because the entry routines do not
    // return it. Null means that no profile window is visible. With several open, the first one
    // met is returned, so a test closes one window before it opens the next.
    static TProfileForm1 *OpenWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TProfileForm1 *>(w); f && f->isVisible())
                return f;
        return nullptr;
    }
    static void CloseAll()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TProfileForm1 *>(w)) {
                // Answers the question about unsaved changes, which would otherwise wait for a
                // user when a changed form closes.
                f->ConfirmCancel = [] { return true; };
                f->close();
            }
        // Carries out pending deletions at once. Without this, closed forms could remain in the
        // list of top-level widgets when the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("profileform"));
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init()
    {
        m_shown.clear();
        TSessionValues::Current().AppType = 1;
        TSessionValues::Current().CountryVersionNo = 1;
        // duplicateInterfaceID switches this setting on for the whole process, so it is reset
        // before every data row.
        TGlobalDefaults::Instance().NotAllowBlankDupeInterfaceID = false;
    }
    // Runs after a failed test as well, so a window left open by an early return does not turn up
    // in the next one.
    void cleanup() { CloseAll(); }

    // The name becomes the id for an agent only, when it has at most ten characters and no slash.
    // Eleven characters give an empty id, not one cut to ten.
    void interfaceIdOfNewProfile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("agent short name") << "A" << "JSMITH" << "JSMITH";
        QTest::newRow("agent ten characters") << "A" << "ABCDEFGHIJ" << "ABCDEFGHIJ";
        QTest::newRow("agent eleven characters") << "A" << "ABCDEFGHIJK" << "";
        QTest::newRow("agent name with slash") << "A" << "SMITH/J" << "";
        QTest::newRow("vendor") << "V" << "JSMITH" << "";
        QTest::newRow("leisure") << "I" << "JSMITH" << "";
    }
    void interfaceIdOfNewProfile()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QCOMPARE(ProfileFormRules::NewProfileInterfaceID(type, name), id);
    }

    // The name is split at its first slash, so "DOE/JANE/MARY" gives "DOE" and "JANE/MARY".
    // Without a slash the whole text is the last name.
    void nameParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::newRow("last and first") << "DOE/JANE" << "DOE" << "JANE";
        QTest::newRow("no slash") << "SMITH" << "SMITH" << "";
        QTest::newRow("second slash stays in the first name") << "DOE/JANE/MARY" << "DOE" << "JANE/MARY";
        QTest::newRow("empty") << "" << "" << "";
    }
    void nameParts()
    {
        QFETCH(QString, name);
        QFETCH(QString, last);
        QFETCH(QString, first);
        QString l, f;
        ProfileFormRules::SplitName(name, l, f);
        QCOMPARE(l, last);
        QCOMPARE(f, first);
        // Joining is not the exact reverse of splitting: "SMITH" comes back as "SMITH/", because
        // the slash is added even with an empty first name. Only when both parts are empty does
        // the result stay empty.
        QCOMPARE(ProfileFormRules::JoinedName(last, first), name.isEmpty() ? QString() : last + u'/' + first);
    }

    // Opening and saving are separate rights. Level 0 may view but not save, level 4 may create
    // and save a new profile but not view an existing one, and level 3 may do neither.
    void permissions_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("canSave");
        const QString create = QStringLiteral("You Do Not Have Permission To Create Profiles");
        const QString view = QStringLiteral("You Do Not Have Permission To View Profiles");
        QTest::newRow("read only creating") << 0 << true << create << false;
        QTest::newRow("read only viewing") << 0 << false << "" << false;
        QTest::newRow("read/write") << 1 << false << "" << true;
        QTest::newRow("delete level creating") << 2 << true << "" << true;
        QTest::newRow("none creating") << 3 << true << create << false;
        QTest::newRow("none viewing") << 3 << false << view << false;
        QTest::newRow("create only creating") << 4 << true << "" << true;
        QTest::newRow("create only viewing") << 4 << false << view << false;
    }
    // The load check refuses by raising its message and the save check by returning false, so both
    // are tested against the same level and state.
    void permissions()
    {
        QFETCH(int, level);
        QFETCH(bool, isNew);
        QFETCH(QString, error);
        QFETCH(bool, canSave);
        QCOMPARE(RaisedText([&] { ProfileFormRules::CheckLoadPermission(level, isNew); }), error);
        QCOMPARE(ProfileFormRules::SaveAllowed(level, isNew), canSave);
    }

    // The "used" column is what the database lookup would answer and "asked" is whether the lookup
    // may run at all. This keeps apart the ids that pass without a query from those that pass
    // after one.
    void interfaceIdCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("unique");
        QTest::addColumn<bool>("used");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("asked");
        using R = ProfileFormRules::TInterfaceIDCheck;
        // A blank id is refused without a lookup, and only where the setting, a new profile and a
        // type under the rule come together. Type "O" in the next row passes with the same values.
        QTest::newRow("new blank with the setting") << "" << "" << true << "I" << true << false << int(R::icBlank) << false;
        QTest::newRow("new blank other type") << "" << "" << true << "O" << true << false << int(R::icPass) << false;
        QTest::newRow("new blank without the setting") << "" << "" << true << "I" << false << false << int(R::icPass) << false;
        // With the setting on, a used id stops a new profile outright. Without it, or on an
        // existing profile, the result is icAsk, which leaves the decision to the user.
        QTest::newRow("new used with the setting") << "DUP" << "" << true << "I" << true << true << int(R::icDuplicate) << true;
        QTest::newRow("new used without the setting") << "DUP" << "" << true << "I" << false << true << int(R::icAsk) << true;
        QTest::newRow("existing used with the setting") << "DUP" << "OLD" << false << "I" << true << true << int(R::icAsk) << true;
        // "DUP" and the stored "dup" count as the same id, since the comparison ignores case. An
        // unchanged id passes before any lookup, even though another profile uses it.
        QTest::newRow("existing unchanged never checked") << "DUP" << "dup" << false << "I" << true << true << int(R::icPass) << false;
        QTest::newRow("new unused") << "FREE" << "" << true << "C" << true << false << int(R::icPass) << true;
    }
    void interfaceIdCheck()
    {
        QFETCH(QString, id);
        QFETCH(QString, stored);
        QFETCH(bool, isNew);
        QFETCH(QString, type);
        QFETCH(bool, unique);
        QFETCH(bool, used);
        QFETCH(int, result);
        QFETCH(bool, asked);
        bool wasAsked = false;
        // The lambda stands in for the database query. It records that it was called and returns
        // the prepared answer, so the rule runs without a connection.
        QCOMPARE(int(ProfileFormRules::CheckInterfaceID(id, stored, isNew, type, unique,
                                                        [&](const QString &) {
                                                            wasAsked = true;
                                                            return used;
                                                        })),
                 result);
        QCOMPARE(wasAsked, asked);
    }

    // The entry routine fills the name, and an agent's interface id when it fits.
    void newProfileWindow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toUtf8();
            QTest::newRow(n + " agent JSMITH") << e << "A" << "JSMITH" << "JSMITH";
            QTest::newRow(n + " agent long name") << e << "A" << "JOHNSMITHSON" << "";
            // "SMITH/JOHN" has exactly ten characters and would fit by length, so the slash alone
            // keeps the id empty.
            QTest::newRow(n + " agent with slash") << e << "A" << "SMITH/JOHN" << "";
            QTest::newRow(n + " corporate") << e << "C" << "ACME" << "";
        }
    }
    void newProfileWindow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, id);
        TSession session(m_dbs(engine), 2);
        // The call returns -1 while the window is still open, so the form has to be looked up
        // afterwards.
        QCOMPARE(NewProfile(type, name, false), -1);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        QCOMPARE(form->EditName->text(), name);
        QCOMPARE(form->EditInterfaceID->text(), id);
        // A new profile counts as changed before anything is typed.
        QVERIFY(form->Changed());
        QVERIFY(form->CheckBoxContinue->isVisible());
        QVERIFY(form->windowTitle().startsWith(
            QStringLiteral("Create New %1 Profile #").arg(ProfileFormRules::ProfileTypeName(type))));
    }

    // A leisure profile's name follows its last and first name; typing clears it too.
    void leisureName_data() { EngineRows(); }
    // The name field is derived from the two name fields and therefore disabled. The test covers
    // both directions: "DOE/JANE" is split when the window opens, and later edits are joined
    // again.
    void leisureName()
    {
        QFETCH(TSqlEngine, engine);
        TSession session(m_dbs(engine), 2);
        NewProfile(QStringLiteral("I"), QStringLiteral("DOE/JANE"), false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        QCOMPARE(form->EditLastname->text(), QStringLiteral("DOE"));
        QCOMPARE(form->EditFirstname->text(), QStringLiteral("JANE"));
        QCOMPARE(form->EditName->text(), QStringLiteral("DOE/JANE"));
        QVERIFY(!form->EditName->isEnabled());
        // With the text selected, the first key replaces "JANE" instead of adding to it.
        form->EditFirstname->selectAll();
        QTest::keyClicks(form->EditFirstname, QStringLiteral("JOHN"));
        QCOMPARE(form->EditName->text(), QStringLiteral("DOE/JOHN"));
        form->EditLastname->clear();
        form->EditFirstname->clear();
        QCOMPARE(form->EditName->text(), QString());
        // The title ends with the space after the number, because the name that would follow is
        // empty.
        QCOMPARE(form->windowTitle(), QStringLiteral("Create New Leisure Profile #%1 ").arg(form->RecNo()));
    }

    void permissionOfEntryRoutines_data() { EngineRows(); }
    // Checks that the entry routines refuse before a window becomes visible, by looking for both
    // the raised message and the absence of a form.
    void permissionOfEntryRoutines()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                                          "values (10, 1, 'C', 'Acme')"));
        {
            // Each session has its own block, so the first is gone before the second starts. Its
            // destructor sets the process connection to null and would otherwise cut off the later
            // session.
            TSession session(m_dbs(engine), 4);
            QCOMPARE(RaisedText([] { ShowProfile(10, 0, false); }),
                     QStringLiteral("You Do Not Have Permission To View Profiles"));
            QVERIFY(!OpenWindow());
        }
        {
            TSession session(m_dbs(engine), 0);
            QCOMPARE(RaisedText([] { NewProfile(QStringLiteral("I"), QString(), false); }),
                     QStringLiteral("You Do Not Have Permission To Create Profiles"));
            QVERIFY(!OpenWindow());
            // Read only: the profile opens, nothing can be saved.
            ShowProfile(10, 0, false);
            TProfileForm1 *form = OpenWindow();
            QVERIFY(form);
            QCOMPARE(form->EditName->text(), QStringLiteral("Acme"));
            // OK is disabled because of level 0, although the record itself was loaded and is
            // displayed.
            QVERIFY(!form->BtnOK->isEnabled());
        }
    }

    // With the setting on, a new profile may not take a used id; an existing profile whose
    // id was not changed is never checked.
    void duplicateInterfaceID_data() { EngineRows(); }
    // Two parts under the same setting: first a new profile that takes an id already in use, then
    // an existing profile that shares its id with another but leaves it alone.
    void duplicateInterfaceID()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        // Both rows are inserted by SQL, past the window's check, since the second part needs two
        // stored profiles that already share "DUP".
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) "
                           "values (10, 1, 'C', 'Acme', 'DUP')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, InterfaceID) "
                           "values (11, 1, 'C', 'Acme Two', 'DUP')"),
        });
        TGlobalDefaults::Instance().NotAllowBlankDupeInterfaceID = true;
        TSession session(m_dbs(engine), 2);
        NewProfile(QStringLiteral("C"), QStringLiteral("NEWCO"), false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        int asked = 0;
        // Counts the questions and answers Yes. If the question came up instead of the refusal,
        // the save would go through and the checks below would fail.
        form->ConfirmDuplicateID = [&](const QString &) { return ++asked, true; };
        QTest::keyClicks(form->EditInterfaceID, QStringLiteral("dup"));
        // Typed in small letters, the id already appears in capitals in the field, so it meets the
        // stored "DUP".
        QCOMPARE(form->EditInterfaceID->text(), QStringLiteral("DUP"));
        form->BtnOK->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Duplicate Interface ID (DUP). Interface ID Must Be Unique To Save Profile")});
        QVERIFY(form->isVisible());
        // Still the two seeded rows, so the refused profile was not written.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile")), QStringLiteral("2"));
        form->ConfirmCancel = [] { return true; };
        // The refused form must be closed here, or OpenWindow below could return it instead of the
        // window for profile 11.
        form->close();

        m_shown.clear();
        ShowProfile(11, 0, false);
        form = OpenWindow();
        QVERIFY(form);
        form->ConfirmDuplicateID = [&](const QString &) { return ++asked, true; };
        // An edit elsewhere gives OK something to save while the id keeps its loaded value.
        QTest::keyClicks(form->EditTitle, QStringLiteral("Sir"));
        form->BtnOK->click();
        QCOMPARE(m_shown, QStringList());
        // The counter covers both windows: the new profile was refused without a question and the
        // existing one was saved without a question.
        QCOMPARE(asked, 0);
        QCOMPARE(Texts(engine, QStringLiteral("select Title from Profile where ProfileNo=11")), QStringLiteral("Sir"));
    }

    // Opening and saving a profile changes no column of it.
    void unchangedSave_data() { EngineRows(); }
    // Loading fills the controls and UpdateProfileFromControls writes them back. Any value that
    // does not survive the round trip would count as a change and be saved although the user did
    // nothing.
    void unchangedSave()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        // The rows mix zeros, empty strings, columns left out and both flag values, over a
        // leisure, a vendor and an agent profile. These are the places where a control could turn
        // null into 0 or an empty text, or the reverse.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, LastName, "
                           "FirstName, Title, IsActive, Rate1, OutsideRate, CreditLimit, PreferredVendor, Notes) "
                           "values (10, 1, 'I', 'DOE/JANE', 'DOE', 'JANE', 'Dr', 'Y', 0, 0, 150000, 'N', 'vip')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive, "
                           "Rate1, AirlineNo, LastName, FirstName) values (12, 1, 'V', 'Air Co', 'N', 1250, 77, '', '')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, GL2Rate, LastName, "
                           "FirstName) values (13, 1, 'A', 'Agent Al', 40, '', '')"),
            QStringLiteral("insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, Agency_LinkNo, InsideRate) "
                           "values (13, 2, 1, 1000)"),
            QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, Address1, City) "
                           "values (70, 1, 10, '9 Rue Haute', 'Paris')"),
            QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                           "AddrType_LinkNo) values (71, 1, 10, 70, 1)"),
            QStringLiteral("insert into ProfileTrvlCat (Agency_LinkNo, Profile_LinkNo, TravelCategory_LinkNo) values (1, 10, 3)"),
        });
        TSession session(m_dbs(engine), 2);
        for (qint64 no : {10, 12, 13}) {
            // Built directly and never shown, so loading and writing back are tested without the
            // entry routines.
            TProfileForm1 form(nullptr, true);
            form.LoadRecord(no, -1);
            form.UpdateProfileFromControls();
            // Covers the profile's main record. The save below returns false only if the other
            // data, such as address, categories and agent rates, has no change either.
            QVERIFY2(form.ProfileDM().GetMainQueryDataset()->ChangeCount() == 0, qPrintable(QString::number(no)));
            QVERIFY(!form.ProfileDM().SaveProfile());
        }
        // Confirms that the values really reached the controls. A form that had loaded nothing
        // could also report no changes.
        TProfileForm1 form(nullptr, true);
        form.LoadRecord(10, -1);
        QCOMPARE(form.EditAddress1->text(), QStringLiteral("9 Rue Haute"));
        // The list counts from 0 and the categories from 1, so the seeded category 3 is entry 2.
        QVERIFY(form.ComboCheckListTravelCategory->Checked(2));
        QCOMPARE(form.EditCreditLimit->Value(), 150000);
    }

    // Agent rates by travel type: an emptied row stays with nulls, a new one is inserted in
    // travel-type order, the others are left alone.
    void agentRates_data() { EngineRows(); }
    // RateEdits is indexed by travel type less one, then by column: inside rate, outside rate,
    // inside amount, outside amount. Types 1 and 4 are seeded, and the test empties the first,
    // leaves the second and fills in types 2 and 6.
    void agentRates()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                           "values (13, 1, 'A', 'Agent Al')"),
            QStringLiteral("insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, Agency_LinkNo, InsideRate, "
                           "OutsideRate, InsideAmt, OutsideAmt) values (13, 1, 1, 1000, 500, 2500, 1500)"),
            QStringLiteral("insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, Agency_LinkNo, InsideRate) "
                           "values (13, 4, 1, 700)"),
        });
        TSession session(m_dbs(engine), 2);
        ShowProfile(13, 0, false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        QVERIFY(form->PageControl->isTabVisible(form->PageControl->indexOf(form->DefaultRates)));
        QVERIFY(!form->PageControl->isTabVisible(form->PageControl->indexOf(form->AgentInfo)));
        QCOMPARE(form->RateEdits[0][0]->Value(), 1000);
        QCOMPARE(form->RateEdits[3][0]->Value(), 700);
        // A travel type without a row shows blank and not 0, so null and zero stay distinct.
        QVERIFY(form->RateEdits[1][0]->IsBlank());
        // Brings the rates page to the front, so that the fields are visible when the keys are
        // sent.
        form->PageControl->setCurrentWidget(form->DefaultRates);
        for (int c = 0; c < 4; ++c)
            form->RateEdits[0][c]->clear();
        // Values are stored in hundredths: 12.5 typed as the outside rate of type 2 becomes 1250,
        // and 30 as the inside amount of type 6 becomes 3000.
        QTest::keyClicks(form->RateEdits[1][1], QStringLiteral("12.5"));
        QTest::keyClicks(form->RateEdits[5][2], QStringLiteral("30"));
        form->BtnOK->click();
        QCOMPARE(m_shown, QStringList());
        // Concatenating a null would make the whole line null, so each column is replaced by "-"
        // when empty. Type 1 must still be present as "1:-:-:-:-": clearing its fields empties the
        // row but does not delete it.
        QCOMPARE(Texts(engine, QStringLiteral(
                     "select TravelType_LinkNo || ':' || coalesce(cast(InsideRate as varchar(12)), '-') || ':' || "
                     "coalesce(cast(OutsideRate as varchar(12)), '-') || ':' || coalesce(cast(InsideAmt as varchar(12)), '-') "
                     "|| ':' || coalesce(cast(OutsideAmt as varchar(12)), '-') from ProfAgentRateByTT "
                     "where Profile_LinkNo=13 order by TravelType_LinkNo")),
                 QStringLiteral("1:-:-:-:-,2:-:1250:-:-,4:700:-:-:-,6:-:-:3000:-"));
    }

    // The window as a user sees it, kept as a picture when VESKO_PROFILE_WINDOW_PNG names a file.
    void windowPicture()
    {
        // One engine is enough, since the picture depends on the form and not on the database
        // behind it.
        const TSqlEngine engine = TestDatabases::Engines().first();
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        m_dbs.ExecAll(engine, {
            QStringLiteral("update Profile set InterfaceID='ACME', LastName='Lee', FirstName='Ann', Title='CEO', "
                           "CreditLimit=500000, Notes='Key account' where ProfileNo=10"),
            QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, Address1, City, State, Zip, "
                           "Country) values (70, 1, 10, '100 Market Street', 'San Francisco', 'CA', '94105', 'USA')"),
            QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                           "AddrType_LinkNo) values (71, 1, 10, 70, 1)"),
        });
        TSession session(m_dbs(engine), 2);
        ShowProfile(10, 0, false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        form->resize(860, 640);
        // Renders the widget into a pixmap without needing a real screen.
        const QPixmap picture = form->grab();
        QVERIFY(!picture.isNull());
        // Without the variable the test writes no file and checks only that the window can be
        // drawn.
        if (const QString path = qEnvironmentVariable("VESKO_PROFILE_WINDOW_PNG"); !path.isEmpty())
            QVERIFY(picture.save(path));
    }

    // On the window a traveler nobody else has is searched for, found nowhere and added as
    // typed, and becomes the profile's primary traveler.
    void travelerOnWindow_data() { EngineRows(); }
    // The tables are empty, so the search started by Add has no one to offer and the typed
    // traveler is taken as new without a dialog.
    void travelerOnWindow()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        TSession session(m_dbs(engine), 2);
        NewProfile(QStringLiteral("I"), QStringLiteral("NOBODY/ZED"), false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        form->PageControl->setCurrentWidget(form->FamilyInfo);
        TfmProfileFamilyInfoFrame1 *frame = form->fmProfileFamilyInfoFrame1;
        QTest::keyClicks(frame->EditFirstname, QStringLiteral("Zed"));
        QTest::keyClicks(frame->EditLastname, QStringLiteral("Nobody"));
        frame->AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(form->ProfileDM().ProfilePassengerCDS().RecordCount(), 1);
        // The first traveler of a profile gets the primary flag without the box being ticked.
        QVERIFY(frame->PrimaryCheckBox->isChecked());
        form->BtnOK->click();
        QCOMPARE(m_shown, QStringList());
        // The stored name is put together from the two fields as last/first, in the case they were
        // typed: "Nobody/Zed", not the "NOBODY/ZED" of the profile. The join has no filter because
        // this is the only traveler in the database.
        QCOMPARE(Texts(engine, QStringLiteral("select p.Name || ':' || pp.IsPrimary from ProfilePassenger pp join "
                                              "Passenger p on p.PassengerNo=pp.Passenger_LinkNo")),
                 QStringLiteral("Nobody/Zed:Y"));
    }

    // A traveler typed with a first and a middle name is searched for by both and linked
    // to the one another profile already has, not entered a second time.
    void travelerByFirstAndMiddleName_data() { EngineRows(); }
    void travelerByFirstAndMiddleName()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        // Mary Ann Stone is linked to profile 11 only, so she is known to the database but not yet
        // a traveler of profile 10.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, MiddleInit, LastName) "
                           "values (25, 1, 'Stone/Mary Ann', 'Mary', 'Ann', 'Stone')"),
            QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) "
                           "values (1, 11, 25, 'N')"),
        });
        TSession session(m_dbs(engine), 2);
        ShowProfile(10, 0, false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        form->PageControl->setCurrentWidget(form->FamilyInfo);
        TfmProfileFamilyInfoFrame1 *frame = form->fmProfileFamilyInfoFrame1;
        int offered = -1;
        // The click on Add blocks while the search dialog is open, so a timer running inside the
        // dialog's event loop has to make the choice.
        QTimer pick;
        connect(&pick, &QTimer::timeout, this, [&] {
            // The timer may fire before the dialog is active, in which case it does nothing and
            // tries again 20 ms later.
            if (auto *dlg = qobject_cast<TfmTravelerQueryDlg *>(QApplication::activeModalWidget())) {
                // Stopped before the choice is made, so a further tick cannot act on the same
                // dialog twice.
                pick.stop();
                offered = dlg->QueryListView->ItemCount();
                dlg->QueryListViewDblClick();
            }
        });
        pick.start(20);
        // Removes whatever the frame already shows for the profile's travelers, so that the search
        // uses just the two names typed next.
        frame->ClearFields();
        // Typed in small letters and without a last name: the search ignores case and must manage
        // with the first and middle name.
        QTest::keyClicks(frame->EditFirstname, QStringLiteral("mary"));
        QTest::keyClicks(frame->EditMiddle, QStringLiteral("ann"));
        frame->AddButton->click();
        pick.stop();
        QCOMPARE(m_shown, QStringList());
        // Exactly one match was offered. It would still be -1 if the dialog had never appeared.
        QCOMPARE(offered, 1);
        TClientDataSet &travelers = form->ProfileDM().ProfilePassengerCDS();
        // Two seeded travelers and the one just linked.
        QCOMPARE(travelers.RecordCount(), 3);
        QVERIFY(Locate(travelers, "PassengerNo", 25));
        // The last name was never typed, so it shows that the record was taken from the database.
        QCOMPARE(travelers.FieldByName(QStringLiteral("LastName"))->AsString(), QStringLiteral("Stone"));
        form->BtnOK->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where Passenger_LinkNo=25 "
                                              "order by 1")),
                 QStringLiteral("10,11"));
        // The number of passengers is unchanged: adding her created a link and no second person.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Passenger")), QStringLiteral("3"));
    }

    // An airline's three-digit code keeps its leading zeros on the window: saved as its
    // number, shown again as typed.
    void airlineNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The column holds a plain number, so "006" is stored as 6. Showing it pads to three
            // digits, which means a typed "6" also returns as "006".
            QTest::newRow(n + " leading zeros") << e << "006" << 6 << "006";
            QTest::newRow(n + " one digit") << e << "6" << 6 << "006";
            QTest::newRow(n + " three digits") << e << "125" << 125 << "125";
        }
    }
    void airlineNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        QFETCH(QString, shown);
        Clear(m_dbs, engine);
        TSession session(m_dbs(engine), 2);
        NewProfile(QStringLiteral("V"), QStringLiteral("Sky Airways"), false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        // Read before OK is pressed, because the form may no longer be usable once it has saved
        // and closed.
        const qint64 no = form->RecNo();
        QTest::keyClicks(form->EditAirlineNo, typed);
        form->BtnOK->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select AirlineNo from Profile where ProfileNo=:n"),
                             {{QStringLiteral("n"), no}})
                     .toInt(),
                 stored);
        // A second form loads the saved record, so the text comes from the database and not from
        // what was typed.
        TProfileForm1 again(nullptr, true);
        again.LoadRecord(no, -1);
        QCOMPARE(again.EditAirlineNo->text(), shown);
        // Writing the padded "006" back must give 6 again, or each visit to an airline's profile
        // would count as a change.
        again.UpdateProfileFromControls();
        QVERIFY(again.ProfileDM().GetMainQueryDataset()->ChangeCount() == 0);
    }

    // A new profile saved through OK, with its address and travel categories.
    void saveNewProfile_data() { EngineRows(); }
    void saveNewProfile()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        TSession session(m_dbs(engine), 2);
        NewProfile(QStringLiteral("C"), QStringLiteral("Globex"), false);
        TProfileForm1 *form = OpenWindow();
        QVERIFY(form);
        // The number is assigned when the window opens, before anything is saved, so the stored
        // rows can be found by it later.
        const qint64 no = form->RecNo();
        QVERIFY(no > 3);
        QTest::keyClicks(form->EditAddress1, QStringLiteral("1 Main St"));
        QTest::keyClicks(form->EditCity, QStringLiteral("Springfield"));
        // In a corporate profile the last name is independent of the name: "Globex" stays as it
        // was, unlike in a leisure profile, where the name would follow.
        QTest::keyClicks(form->EditLastname, QStringLiteral("Burns"));
        // The box is the reverse of the column: ticking it stores IsActive as N.
        form->InactiveCheckBox->click();
        // Entries count from 0, so 0 and 3 are stored as categories 1 and 4.
        form->ComboCheckListTravelCategory->SetChecked(0, true);
        form->ComboCheckListTravelCategory->SetChecked(3, true);
        form->BtnOK->click();
        QCOMPARE(m_shown, QStringList());
        const QVariantMap n{{QStringLiteral("n"), no}};
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Name || '|' || LastName || '|' || IsActive || '|' || "
                                                     "ProfileType_LinkCode from Profile where ProfileNo=:n"), n),
                 QStringLiteral("Globex|Burns|N|C"));
        // The address row carries the new profile's number, although the profile itself was first
        // written by the same save.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select a.Address1 || '|' || a.City from Address a "
                                                     "where a.Profile_LinkNo=:n"), n),
                 QStringLiteral("1 Main St|Springfield"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TravelCategory_LinkNo from ProfileTrvlCat "
                                                     "where Profile_LinkNo=:n order by 1"), n),
                 QStringLiteral("1,4"));
    }
};

QTEST_MAIN(tst_ProfileForm)
#include "tst_ProfileForm.moc"
