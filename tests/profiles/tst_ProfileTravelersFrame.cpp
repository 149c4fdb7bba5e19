/*
 * Drives the profile frames as a user would, by typing into their edits and clicking their
 * buttons, over data sets that a profile module loads from each engine's test database. Results
 * are read first from the module's data sets and then, after SaveProfile, from the tables by SQL.
 * Questions, the traveler search and the choice of a file are callbacks that a test sets on the
 * frame before it clicks. Refusals reach one shared list through the ControlErrors handler, so an
 * empty list means that nothing was refused. Locals are declared as session, module, frame, so
 * that each is destroyed before the one it depends on.
 */
#include "ProfileRecordFixture.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "controls/TDecimalEdit.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"
#include "profiles/ui/ProfileFormRules.h"
#include "profiles/ui/TfmProfileAgentInfoframe1.h"
#include "profiles/ui/TfmProfileFamilyInfoFrame1.h"
#include "profiles/ui/TfmProfileMarketingInfoFrame1.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QPushButton>

using namespace ProfileRecordFixture;

// The travelers, groups and agents frames offscreen over a profile read from the database:
// the traveler search question, a traveler listed twice, the first traveler primary, old
// names split, groups typed with commas and refused twice, the groups offered by profile
// type, amount against rate; and what a save writes.
class tst_ProfileTravelersFrame : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages caught by the ControlErrors handler, in order. It is emptied before each data row,
    // and a test that expects a second message clears it in between.
    QStringList m_shown;

    // The permission is set on the session before the module is created. The module works on the
    // session's connection, so the session has to outlive it.
    static std::unique_ptr<TDMLocalProfile> Module(TSetupSession &S)
    {
        S.Database->KDVUserPermissions().ProfilePermissions = 2;
        return TDMBaseLocalDatasnap::Create<TDMLocalProfile>(S.Connection.get());
    }
    // The module, type and data set are in place before Initialize is called. The frame keeps a
    // plain pointer to the module, so the caller must destroy the frame first.
    static std::unique_ptr<TfmProfileFamilyInfoFrame1> Travelers(TDMLocalProfile &DM, const QString &Type = "C")
    {
        auto frame = std::make_unique<TfmProfileFamilyInfoFrame1>();
        frame->ProfileDM = &DM;
        frame->ProfileType = Type;
        frame->Reset();
        frame->SetDataset(&DM.ProfilePassengerCDS());
        frame->Initialize(nullptr);
        return frame;
    }
    // Columns are joined with "/" and rows with a space, and neither is escaped: the name Doe/Jane
    // with Y and Self reads "Doe/Jane/Y/Self". A null shows as "null", which keeps it apart from
    // an empty text. The walk leaves the data set at its end, so a caller that needs a certain row
    // must locate it again.
    static QString Rows(TClientDataSet &Ds, const QList<const char *> &Names)
    {
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList cols;
            for (const char *n : Names) {
                TField *f = Ds.FieldByName(QString::fromLatin1(n));
                cols << (f->IsNull() ? QStringLiteral("null") : f->AsString());
            }
            rows << cols.join(u'/');
        }
        return rows.join(u' ');
    }
    // Key clicks are used because setText would not emit textEdited. They add to what is there,
    // hence the clear first.
    static void Type(QLineEdit *E, const QString &Text)
    {
        E->clear();
        QTest::keyClicks(E, Text);
    }

private slots:
    void initTestCase()
    {
        // The handler captures this object, so cleanupTestCase has to take it out again before the
        // object goes away.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("travelersframe"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    void init()
    {
        m_shown.clear();
        // Set before every data row, because the session values are shared by the tests and not
        // owned by one.
        TSessionValues::Current().AppType = 1;
    }

    // The number is the index into TGlobalDefaults::GroupNameLists that the groups test relies on:
    // V reads list 4 and C reads list 2.
    void groupRules_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("groupType");
        QTest::newRow("leisure") << "I" << 2;
        QTest::newRow("corporate") << "C" << 2;
        QTest::newRow("vendor") << "V" << 4;
        QTest::newRow("agent") << "A" << 1;
        QTest::newRow("other") << "O" << 3;
        QTest::newRow("vendor provider") << "S" << 0;
    }
    void groupRules()
    {
        QFETCH(QString, type);
        QFETCH(int, groupType);
        QCOMPARE(ProfileFormRules::GroupTypeOfProfile(type), groupType);
    }

    // The slash stays even when one side is empty: "Jane" alone gives "/Jane" and "Doe" alone
    // gives "Doe/". The middle name follows the first after a space, and no space is left when it
    // is missing. A filled count below 2 is what leads to the question tested in
    // incompleteCriteria.
    void travelerNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("middle");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("filled");
        QTest::addColumn<QString>("name");
        QTest::newRow("all three") << "Jane" << "Q" << "Doe" << 3 << "Doe/Jane Q";
        QTest::newRow("first only") << "Jane" << "" << "" << 1 << "/Jane";
        QTest::newRow("last only") << "" << "" << "Doe" << 1 << "Doe/";
        QTest::newRow("first and middle") << "Jane" << "Q" << "" << 2 << "/Jane Q";
    }
    void travelerNames()
    {
        QFETCH(QString, first);
        QFETCH(QString, middle);
        QFETCH(QString, last);
        QFETCH(int, filled);
        QFETCH(QString, name);
        // The two functions take the names in different orders: the first wants first, middle,
        // last, the second wants last, first, middle. All are strings, so a mix-up would still
        // compile.
        QCOMPARE(ProfileFormRules::FilledNameParts(first, middle, last), filled);
        QCOMPARE(ProfileFormRules::TravelerName(last, first, middle), name);
    }

    // Fewer than two names ask before adding without a search: OK adds, Cancel adds nothing.
    void incompleteCriteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("ok");
        // Each engine runs twice, and its name is part of the row's tag so that a failure tells
        // which database it came from.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toUtf8();
            QTest::newRow(n + " OK") << e << true;
            QTest::newRow(n + " Cancel") << e << false;
        }
    }
    void incompleteCriteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ok);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        auto frame = Travelers(*dm);
        QStringList asked;
        int searched = 0;
        // The comma operator records the question and then returns the answer chosen by the data
        // row.
        frame->ConfirmIncomplete = [&](const QString &Q) { return asked << Q, ok; };
        // Counts its calls, so the test can tell that the search was left out and not merely that
        // it found nothing.
        frame->SearchTraveler = [&](const QString &, const QString &, const QString &, TTravelerChoice &) {
            return ++searched, false;
        };
        frame->ClearFields();
        // One name out of three is already enough to enable the button; the question comes only on
        // the click.
        Type(frame->EditFirstname, QStringLiteral("Cher"));
        QVERIFY(frame->AddButton->isEnabled());
        frame->AddButton->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().startsWith(QStringLiteral("You must fill in at least two choices from First, Middle, "
                                                         "and/or Last Name")));
        QCOMPARE(searched, 0);
        // The seed gives profile 10 two travelers, so OK makes three and Cancel leaves two.
        QCOMPARE(dm->ProfilePassengerCDS().RecordCount(), ok ? 3 : 2);
        QCOMPARE(m_shown, QStringList());
    }

    // The search's choice already in the list is refused; another is linked, not entered
    // again.
    void travelerFromSearch_data() { EngineRows(); }
    void travelerFromSearch()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        // Traveler 22 exists already but is linked to profile 11 alone, so adding it to profile 10
        // makes it a traveler shared by two profiles.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, LastName) "
                           "values (22, 1, 'Kim/Lee', 'Lee', 'Kim')"),
            QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) "
                           "values (1, 11, 22, 'N')"),
        });
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        auto frame = Travelers(*dm);
        // The search callback holds this by reference, so assigning a new value further down
        // changes what the next search returns. The first choice is traveler 20, who is in the
        // list of profile 10 from the start.
        TTravelerChoice next{20, QStringLiteral("Ann"), {}, QStringLiteral("Lee"), 10};
        QStringList searchedFor;
        frame->SearchTraveler = [&](const QString &First, const QString &, const QString &Last, TTravelerChoice &C) {
            searchedFor << First + u' ' + Last;
            C = next;
            return true;
        };
        Type(frame->EditFirstname, QStringLiteral("Ann"));
        Type(frame->EditLastname, QStringLiteral("Lee"));
        frame->AddButton->click();
        // A refusal leaves the list at its two rows and the typed name in the edit, so the user
        // can correct it.
        QCOMPARE(m_shown, QStringList{QStringLiteral("This traveler is already associated with the Profile")});
        QCOMPARE(dm->ProfilePassengerCDS().RecordCount(), 2);
        QCOMPARE(frame->EditFirstname->text(), QStringLiteral("Ann"));

        m_shown.clear();
        next = TTravelerChoice{22, QStringLiteral("Lee"), {}, QStringLiteral("Kim"), 11};
        // Typed in lower case to tell the two sources apart: the search receives "lee kim" as
        // typed, but the new row must carry the name of the choice, Kim/Lee.
        Type(frame->EditFirstname, QStringLiteral("lee"));
        Type(frame->EditLastname, QStringLiteral("kim"));
        frame->AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(searchedFor, (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("lee kim")}));
        QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 22));
        // Only the last row is compared, which works because Kim/Lee contains no space. The count
        // of 2 covers profile 11 and the link to profile 10, which has not been saved yet.
        QCOMPARE(Rows(dm->ProfilePassengerCDS(), {"Name", "LinkedProfileCount"}).split(u' ').last(),
                 QStringLiteral("Kim/Lee/2"));
        // The save adds a link for profile 10 beside the one for 11. The passenger keeps its name,
        // and the total stays at three: two from the seed and number 22.
        QVERIFY(dm->SaveProfile());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where "
                                                     "Passenger_LinkNo=22 order by 1")),
                 QStringLiteral("10,11"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Name from Passenger where PassengerNo=22")),
                 QStringLiteral("Kim/Lee"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Passenger")), QStringLiteral("3"));
    }

    // On a new profile the first traveler becomes primary, the second does not; saved.
    void firstTravelerPrimary_data() { EngineRows(); }
    void firstTravelerPrimary()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        // The number is known before anything is saved, and the query at the end finds the rows by
        // it, so it has to remain the same through the save.
        const qint64 no = dm->NewProfile(QStringLiteral("I"), false);
        dm->GetMainQueryDataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("DOE/JANE"));
        auto frame = Travelers(*dm, QStringLiteral("I"));
        // With two names filled the search runs without a question. Returning false means that no
        // existing traveler was picked, and the typed one is then entered as new.
        frame->SearchTraveler = [](const QString &, const QString &, const QString &, TTravelerChoice &) { return false; };
        Type(frame->EditFirstname, QStringLiteral("Jane"));
        Type(frame->EditLastname, QStringLiteral("Doe"));
        Type(frame->EditRelationship, QStringLiteral("Self"));
        frame->AddButton->click();
        // The box is checked without a click on BtnPrimary, and the button is disabled because
        // this traveler is primary already.
        QVERIFY(frame->PrimaryCheckBox->isChecked());
        QVERIFY(!frame->BtnPrimary->isEnabled());
        // Made primary, the first traveler is shown again.
        QCOMPARE(frame->EditFirstname->text(), QStringLiteral("Jane"));
        // These keys replace the fields of the traveler on show, yet AddButton must make a second
        // row and leave Jane's as it was.
        Type(frame->EditFirstname, QStringLiteral("John"));
        Type(frame->EditLastname, QStringLiteral("Doe"));
        Type(frame->EditRelationship, QStringLiteral("Son"));
        frame->AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(Rows(dm->ProfilePassengerCDS(), {"Name", "IsPrimary", "Relationship"}),
                 QStringLiteral("Doe/Jane/Y/Self Doe/John/N/Son"));
        QVERIFY(dm->SaveProfile());
        // A colon separates the columns here because the names themselves contain a slash.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select p.Name || ':' || pp.IsPrimary from ProfilePassenger pp join "
                                                     "Passenger p on p.PassengerNo=pp.Passenger_LinkNo where "
                                                     "pp.Profile_LinkNo=:n order by p.Name"),
                             {{QStringLiteral("n"), no}}),
                 QStringLiteral("Doe/Jane:Y,Doe/John:N"));
    }

    // Managers and administrators export one traveler as one line of JSON.
    void exportTraveler_data()
    {
        // Of the three levels only 1, the plain user, is denied the export; 0 and 2 both get it.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("authorization");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toUtf8();
            QTest::newRow(n + " manager") << e << 0;
            QTest::newRow(n + " user") << e << 1;
            QTest::newRow(n + " administrator") << e << 2;
        }
    }
    void exportTraveler()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, authorization);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        // The level is given to the session before the module is created, and once more to the
        // frame below, which decides with it whether the menu item is shown.
        session.Database->SetUserAuthorization(authorization);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        auto frame = Travelers(*dm);
        frame->ProfileNo = 10;
        frame->Authorization = authorization;
        // Locating the traveler first gives the position of its row. RecNo counts from 1 and the
        // list from 0, hence the minus one. The old selection is cleared so that one traveler is
        // exported.
        QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 20));
        frame->AddModifyListView->clearSelection();
        frame->AddModifyListView->SelectRow(dm->ProfilePassengerCDS().RecNo() - 1);
        QCOMPARE(frame->ExportItem->isVisible(), authorization != 1);
        // For a plain user the hidden item is the whole test; what follows needs an item that can
        // be triggered.
        if (authorization == 1)
            return;
        QVERIFY(frame->ExportItem->isEnabled());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ann.json"));
        QStringList said;
        // The question and the closing message go into the same list, so their order is checked
        // too: first the confirmation, last the result, and nothing between them.
        frame->ConfirmExport = [&](const QString &Q) { return said << Q, true; };
        frame->ChooseExportFile = [&] { return path; };
        frame->ShowMessage = [&](const QString &M) { said << M; };
        frame->ExportItem->trigger();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(said.size(), 2);
        QVERIFY(said.first().startsWith(QStringLiteral("Export Traveler/Contact details.\r\n\r\n")));
        QCOMPARE(said.last(), QStringLiteral("Traveler/Contact data saved."));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("Ann Lee"));
        // Not even a line end after the text is allowed, so the file holds exactly one line.
        QVERIFY(!text.contains('\n'));
    }

    // Old rows keep the whole name only: it is split at the first "/".
    void oldNamesSplit_data() { EngineRows(); }
    void oldNamesSplit()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        // FirstName and LastName are left out, so the frame has only Name to work from. DOE/JANE
        // must become last name DOE and first name JANE; SMITH has no slash and goes whole into
        // the last name.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (10, 1, 'I', 'DOE/JANE')"),
            QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (20, 1, 'DOE/JANE')"),
            QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (21, 1, 'SMITH')"),
            QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) values (1, 10, 20, 'Y')"),
            QStringLiteral("insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo, IsPrimary) values (1, 10, 21, 'N')"),
        });
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        auto frame = Travelers(*dm, QStringLiteral("I"));
        // The caption belongs to a profile of type I; the ampersand marks the shortcut letter.
        QCOMPARE(frame->LabelRelationship->text(), QStringLiteral("&Relationship"));
        QStringList loaded;
        // The texts are sorted before they are compared, so this check does not depend on the
        // order of the rows. The loop leaves the second row selected, and the click on BtnPrimary
        // below acts on that row.
        for (int row = 0; row < 2; ++row) {
            frame->AddModifyListView->SelectRow(row);
            loaded << frame->EditLastname->text() + u'|' + frame->EditFirstname->text() + u'|' +
                          (frame->PrimaryCheckBox->isChecked() ? u'Y' : u'N');
        }
        loaded.sort();
        QCOMPARE(loaded, (QStringList{QStringLiteral("DOE|JANE|Y"), QStringLiteral("SMITH||N")}));
        QVERIFY(frame->BtnPrimary->isEnabled());
        frame->BtnPrimary->click();
        // Making 21 primary also takes the mark from 20, so the profile keeps a single primary
        // traveler.
        QCOMPARE(Rows(dm->ProfilePassengerCDS(), {"PassengerNo", "IsPrimary"}), QStringLiteral("20/N 21/Y"));
    }

    // "a,b" adds A and B; "a" again is a duplicate; the list offered follows the type.
    void groups_data() { EngineRows(); }
    void groups()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) "
                                          "values (12, 1, 'V', 'Air Co')"));
        // The lists must be filled before Initialize, which loads the combo box from them. Their
        // lengths differ, two for vendors and one for corporate profiles, so the count alone shows
        // which list was taken.
        TGlobalDefaults &g = TGlobalDefaults::Instance();
        g.GroupNameLists[2] = QStringList{QStringLiteral("CLIENTS")};
        g.GroupNameLists[4] = QStringList{QStringLiteral("AIRLINES"), QStringLiteral("HOTELS")};
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(12, false);
        TfmProfileMarketingInfoFrame1 frame;
        frame.ProfileDM = dm.get();
        frame.Profile_Type = QStringLiteral("V");
        frame.Initialize(nullptr);
        QCOMPARE(frame.ComboBoxGroup->count(), 2);
        QCOMPARE(frame.ComboBoxGroup->itemText(0), QStringLiteral("AIRLINES"));
        // AIRLINES is on offer and begins with the typed letter, but the text must be taken as
        // typed and not completed. The comma splits it into two groups, and both are stored in
        // upper case.
        QTest::keyClicks(frame.ComboBoxGroup->lineEdit(), QStringLiteral("a,b"));
        frame.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(Rows(dm->ProfileMarketingCDS(), {"MarketingValue"}), QStringLiteral("A B"));
        // A successful add empties the box, so the next keys start from nothing.
        QCOMPARE(frame.ComboBoxGroup->currentText(), QString());
        // The lower-case "a" has to match the stored A, which means that the comparison is made on
        // the upper-case form.
        QTest::keyClicks(frame.ComboBoxGroup->lineEdit(), QStringLiteral("a"));
        frame.AddButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Duplicate Group.")});
        QCOMPARE(dm->ProfileMarketingCDS().RecordCount(), 2);
        // Renaming a row to its own name is no duplicate; to another row's name is.
        m_shown.clear();
        // Row 0 holds A. setEditText replaces the whole text, where key clicks would add to the
        // name already shown.
        frame.AddModifyListView->SelectRow(0);
        frame.ComboBoxGroup->setEditText(QStringLiteral("a"));
        frame.UpdateButton->click();
        QCOMPARE(m_shown, QStringList());
        // B belongs to the other row, so this update is refused. The save afterwards still writes
        // A and B, which shows that the refused name did not reach the row.
        frame.ComboBoxGroup->setEditText(QStringLiteral("b"));
        frame.UpdateButton->click();
        QCOMPARE(m_shown, QStringList{QStringLiteral("Duplicate Group.")});
        QVERIFY(dm->SaveProfile());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select MarketingValue from Marketing where Profile_LinkNo=12 "
                                                     "order by 1")),
                 QStringLiteral("A,B"));
        // After the type is changed the list is rebuilt by calling FillGroupList. The old entries
        // must go, since one item is left where there were two.
        frame.Profile_Type = QStringLiteral("C");
        frame.FillGroupList();
        QCOMPARE(frame.ComboBoxGroup->count(), 1);
        QCOMPARE(frame.ComboBoxGroup->itemText(0), QStringLiteral("CLIENTS"));
        // Detaches the list from the module's data set while both still exist.
        frame.AddModifyListView->SetDataset(nullptr);
    }

    // An amount empties the rate, a rate the amount; the row is written and saved.
    void agentAmountAndRate_data() { EngineRows(); }
    void agentAmountAndRate()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        // Profile 10 is the client and profile 15, of type A, is the agent that gets linked to it.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (10, 1, 'C', 'Acme')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (15, 1, 'A', 'Al Agent')"),
        });
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        TfmProfileAgentInfoframe1 frame;
        frame.ProfileDM = dm.get();
        frame.Initialize(nullptr);
        // Inside is checked by default, so choosing outside further down is a real change that the
        // saved row must show.
        QVERIFY(frame.StatusInside->isChecked());
        frame.Agent->SetProfileNameAndNo(QStringLiteral("Al Agent"), 15);
        // Typing the amount 25 empties the rate of 10, and typing the rate 7.5 then empties the
        // amount. Going both ways proves that neither field wins for good, and it ends with a rate
        // and no amount.
        QTest::keyClicks(frame.Rate, QStringLiteral("10"));
        QTest::keyClicks(frame.Amount, QStringLiteral("25"));
        QVERIFY(frame.Rate->text().isEmpty());
        QTest::keyClicks(frame.Rate, QStringLiteral("7.5"));
        QVERIFY(frame.Amount->text().isEmpty());
        frame.StatusOutside->setChecked(true);
        QTest::keyClicks(frame.Remarks, QStringLiteral("half"));
        QVERIFY(frame.AddButton->isEnabled());
        frame.AddButton->click();
        QCOMPARE(m_shown, QStringList());
        // The rate is kept in hundredths, so 7.5 becomes 750. The emptied amount is null and not
        // 0, O stands for the outside status, and the agent's name comes along with number 15.
        QCOMPARE(Rows(dm->ProfileAgentCDS(), {"Agent_LinkNo", "Rate", "Amount", "AgentStatus_LinkCode", "Remarks", "Name"}),
                 QStringLiteral("15/750/null/O/half/Al Agent"));
        QVERIFY(dm->SaveProfile());
        // Reads the same row from ClientAgent, where the profile is the client and the rate is
        // again stored as 750.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Agent_LinkNo || ':' || Rate || ':' || AgentStatus_LinkCode "
                                                     "from ClientAgent where Client_LinkNo=10")),
                 QStringLiteral("15:750:O"));
        // As in the groups test, the list lets go of the data set before the frame and the module
        // are destroyed.
        frame.AddModifyListView->SetDataset(nullptr);
    }
};

// The frames are widgets, so this program needs the full application object that this macro
// creates.
QTEST_MAIN(tst_ProfileTravelersFrame)
#include "tst_ProfileTravelersFrame.moc"
