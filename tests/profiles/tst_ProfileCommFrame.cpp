/*
 * Drives the communications frame, the traveler dialog that holds another such frame, and the
 * value rules behind them, using key presses and clicks on widgets over seeded test databases.
 * Rule tests call ProfileCommRules directly; widget tests seed a database, open a session on it,
 * load profile 10 into a data module and give that to a frame from NewFrame. Messages sent to
 * ControlErrors collect in m_shown, and questions collect in m_asked and get m_answer as reply.
 * init() resets this shared state before each data row, so a test may compare the complete lists.
 */
#include "ProfileFramesFixture.h"

#include "profiles/ui/ProfileCommRules.h"
#include "profiles/ui/ProfileListRows.h"
#include "profiles/ui/TfmAddModifyTravelerCommsDlg.h"
#include "profiles/ui/TfmProfileCommInfoFrame1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace ProfileRecordFixture;
using namespace LocalProfileFixture;
using namespace ProfileFramesFixture;

// The communications frame and the traveler communications dialog offscreen on a profile
// read from the database: the value checks, the first phone made primary, the stored form
// of phone numbers, traveler rows read-only at profile level and Cancel undoing a dialog.
class tst_ProfileCommFrame : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled by the handler set in initTestCase. Comparing it with an empty list after a click
    // proves that the action raised no message.
    QStringList m_shown;
    QStringList m_asked;
    // The reply given to ConfirmContinue. It starts as No, so a test that expects a refused value
    // to be stored must set it to true first.
    bool m_answer = false;

    // Builds a shown frame on profile 10. With Traveler set, the frame edits the current
    // passenger's own rows instead of the profile-level set. The data module is taken by reference
    // and its datasets are handed on by address, so it must outlive the frame.
    std::unique_ptr<TfmProfileCommInfoFrame1> NewFrame(TDMLocalProfile &Dm, bool Traveler = false)
    {
        auto frame = std::make_unique<TfmProfileCommInfoFrame1>();
        frame->Initialize(Dm);
        frame->ProfileNo = 10;
        frame->SetEditPassenger(Traveler);
        frame->SetDataset(Traveler ? &Dm.ProfilePassengerCommCDS() : &Dm.ProfileCommCDS());
        // Replaces the interactive question, which would otherwise wait for a user. The lambda
        // reads m_answer when it is called, so the answer may still be changed after the frame has
        // been made.
        frame->ConfirmContinue = [this](const QString &Question) {
            m_asked << Question;
            return m_answer;
        };
        frame->resize(700, 400);
        frame->show();
        return frame;
    }

    // Types a new row into the fields and presses Add.
    void Add(TfmProfileCommInfoFrame1 &Frame, int Type, const QString &Value, const QString &Description = {})
    {
        // Types count from 1 and the combo box from 0: type 2, a phone, is index 1.
        Frame.ComboBoxType->setCurrentIndex(Type - 1);
        Frame.EditCommValue->clear();
        QTest::keyClicks(Frame.EditCommValue, Value);
        // Emptied even when no description is passed, so that text left from a previously selected
        // row does not end up in the new one.
        Frame.EditDescription->clear();
        if (!Description.isEmpty())
            QTest::keyClicks(Frame.EditDescription, Description);
        // A failed check here returns from this helper and not from the calling test, which goes
        // on to its next statement.
        QVERIFY(Frame.AddButton->isEnabled());
        QTest::mouseClick(Frame.AddButton, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // The handler belongs to the whole process and captures this object, which is why
        // cleanupTestCase replaces it with an empty one.
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("commframe"));
    }
    void cleanupTestCase()
    {
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Runs before every data row. The country and area code set here complete the phone numbers
    // typed into the frame: "416 555 1234" is stored as "+1 (416) 555-1234".
    void init()
    {
        m_shown.clear();
        m_asked.clear();
        m_answer = false;
        TSessionValues &v = TSessionValues::Current();
        v.AppType = 1;
        v.CountryVersionNo = 1;
        v.DefaultCountryCode = QStringLiteral("1");
        v.DefaultAreaCode = QStringLiteral("416");
    }

    // One "@" between two non-empty parts, nothing else.
    void emailFormat_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");
        // The domain needs no dot; one character on either side of the sign is enough.
        QTest::newRow("plain") << "a@b" << true;
        QTest::newRow("full address") << "ann.lee@example.com" << true;
        QTest::newRow("two at signs") << "a@b@c" << false;
        QTest::newRow("doubled at") << "a@@b" << false;
        QTest::newRow("empty name") << "@b" << false;
        QTest::newRow("empty domain") << "a@" << false;
        QTest::newRow("no at") << "ab" << false;
    }
    void emailFormat()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        // The expected text is empty for a valid value, meaning that the check raised nothing.
        QCOMPARE(RaisedText([&] { ProfileCommRules::CheckEmailFormat(value); }),
                 valid ? QString() : QStringLiteral("Invalid Email Format."));
        // Repeats the check through the general entry point, to show that an e-mail type leads to
        // the same rule and the same message.
        QCOMPARE(RaisedText([&] { ProfileCommRules::CheckCommValue(ProfileCommRules::ctEmail, value, "1", "416"); }),
                 valid ? QString() : QStringLiteral("Invalid Email Format."));
    }

    // The checks in order, with the phone normaliser's own messages.
    void commValueChecks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("areaCode");
        QTest::addColumn<QString>("error");
        // The value would be a valid e-mail address, so the message can only come from the type
        // being 0.
        QTest::newRow("no type") << 0 << "a@b" << "416" << "Please Choose A Communication Type.";
        // An empty phone is reported as missing and not as badly formatted, which fixes the order
        // of the two checks.
        QTest::newRow("no value") << 2 << "" << "416" << "Communication Value Is Missing.";
        QTest::newRow("phone") << 2 << "416 555 1234" << "416" << "";
        // Seven digits need an area code from elsewhere, and the default passed here is empty. The
        // same message must not appear when the number carries its own area code, as in the row
        // above.
        QTest::newRow("fax without area") << 1 << "555 1234" << "" << "Area Code Not Specified";
        QTest::newRow("short phone") << 2 << "12" << "416" << "Invalid Phone Format";
        // Type 4 has no format rule, so any text that is not empty passes.
        QTest::newRow("web unchecked") << 4 << "not a url" << "416" << "";
    }
    void commValueChecks()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, areaCode);
        QFETCH(QString, error);
        QCOMPARE(RaisedText([&] { ProfileCommRules::CheckCommValue(type, value, "1", areaCode); }), error);
    }

    // What a row stores: the normalised number, the remainder after the description or as
    // the description when none was typed, and a number accepted unparsed as typed.
    void storedComm_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("storedValue");
        QTest::addColumn<QString>("storedDescription");
        QTest::newRow("phone") << 2 << "416 555 1234" << "Home" << "+1 (416) 555-1234" << "Home";
        // The ten digits become the stored number and the rest, "+22", moves to the description:
        // "Office" and "+22" are joined by a space into "Office +22".
        QTest::newRow("remainder after description") << 2 << "416 555 1234 +22" << "Office"
                                                     << "+1 (416) 555-1234" << "Office +22";
        QTest::newRow("remainder kept without description") << 2 << "416 555 1234 +22" << ""
                                                            << "+1 (416) 555-1234" << "+22";
        // "12" is too short to be normalised, yet StoredComm returns it unchanged instead of
        // raising. The Yes answer in refusedValueAsked depends on this.
        QTest::newRow("unparsed kept as typed") << 1 << "12" << "" << "12" << "";
        QTest::newRow("e-mail as typed") << 3 << "a@b" << "Work" << "a@b" << "Work";
    }
    void storedComm()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, description);
        QFETCH(QString, storedValue);
        QFETCH(QString, storedDescription);
        // The country and area code are passed as arguments here, so the result does not depend on
        // the session values set in init().
        const auto stored = ProfileCommRules::StoredComm(type, value, description, "1", "416");
        QCOMPARE(stored.Value, storedValue);
        QCOMPARE(stored.Description, storedDescription);
    }

    // The first phone becomes primary, the second does not; the primary phone changed into
    // a fax loses the flag (the profile's fax stays the primary fax).
    void firstPhonePrimary_data() { EngineRows(); }
    // Walks one number through add, change of type and the Primary button. The seed holds two rows
    // of type 1, both primary: 555-0100 belongs to the profile and 555-0101 to its traveler Ann
    // Lee. The flag is therefore unique per owner and type, not over the whole list.
    void firstPhonePrimary()
    {
        QFETCH(TSqlEngine, engine);
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm);
        Add(*frame, 2, QStringLiteral("416 555 1234"));
        Add(*frame, 2, QStringLiteral("416 555 9876"));
        // Also catches an Add that was refused, since a refusal would leave its message here.
        QCOMPARE(m_shown, QStringList());
        TClientDataSet &comm = dm->ProfileCommCDS();
        QCOMPARE(SortedRows(comm, {"CommType_LinkNo", "CommValue", "IsPrimary"}),
                 QStringLiteral("1/555-0100/Y | 1/555-0101/Y | 2/+1 (416) 555-1234/Y | 2/+1 (416) 555-9876/N"));

        // Selecting the row loads it into the fields. It is already primary, so the box is ticked
        // and the Primary button has nothing to offer.
        SelectRow(*frame->AddModifyListView, "CommValue", QStringLiteral("+1 (416) 555-1234"));
        QVERIFY(frame->PrimaryCheckBox->isChecked());
        QVERIFY(!frame->BtnPrimary->isEnabled());
        // Index 0 is type 1, the fax. Changing the combo box alone must be enough to enable
        // Update.
        frame->ComboBoxType->setCurrentIndex(0);
        QVERIFY(frame->UpdateButton->isEnabled());
        QTest::mouseClick(frame->UpdateButton, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        // The changed row arrives as N because 555-0100 already holds the flag for the profile's
        // faxes. The remaining phone, 9876, stays N: losing the primary phone promotes no other
        // row. The changed row now comes first because "+" sorts before "5".
        QCOMPARE(SortedRows(comm, {"CommType_LinkNo", "CommValue", "IsPrimary"}),
                 QStringLiteral("1/+1 (416) 555-1234/N | 1/555-0100/Y | 1/555-0101/Y | 2/+1 (416) 555-9876/N"));

        // The Primary button moves the flag within the type.
        SelectRow(*frame->AddModifyListView, "CommValue", QStringLiteral("+1 (416) 555-9876"));
        QVERIFY(frame->BtnPrimary->isEnabled());
        QTest::mouseClick(frame->BtnPrimary, Qt::LeftButton);
        // Reads the current record, so this also relies on the selected row staying current after
        // the click.
        QCOMPARE(Text(comm, "IsPrimary"), QStringLiteral("Y"));
        QVERIFY(frame->PrimaryCheckBox->isChecked());
    }

    // A refused value asks "<message> Continue?": No keeps the row out with the message
    // shown; Yes stores it as typed.
    void refusedValueAsked_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        // Each engine gets both kinds of refused value with both answers, so neither format error
        // can bypass the question.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " e-mail no")) << e << 3 << "a@b@c" << false << "Invalid Email Format.";
            QTest::newRow(qPrintable(n + " e-mail yes")) << e << 3 << "@b" << true << "Invalid Email Format.";
            QTest::newRow(qPrintable(n + " phone no")) << e << 2 << "12" << false << "Invalid Phone Format";
            QTest::newRow(qPrintable(n + " phone yes")) << e << 2 << "12" << true << "Invalid Phone Format";
        }
    }
    void refusedValueAsked()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm);
        // Set after NewFrame, which works because the hook looks at the member only when the
        // question is asked.
        m_answer = answer;
        Add(*frame, type, value);
        // Comparing the whole list also proves that the question is asked once and not repeated
        // while the row is stored.
        QCOMPARE(m_asked, QStringList{message + QStringLiteral(" Continue?")});
        QCOMPARE(m_shown, answer ? QStringList() : QStringList{message});
        QCOMPARE(RowOf(*frame->AddModifyListView, "CommValue", value) >= 0, answer);
        // The seed gives two rows, 60 and 61, so an accepted value makes three and a refused one
        // leaves two.
        QCOMPARE(dm->ProfileCommCDS().RecordCount(), answer ? 3 : 2);
        // After No the typed text stays in the field, so the user can correct it without typing it
        // again.
        if (!answer)
            QCOMPARE(frame->EditCommValue->text(), value);

        // Saved as typed.
        if (answer) {
            // SaveProfile returns true when there was something to save; the Cancel case of
            // travelerDialog expects false.
            QVERIFY(dm->SaveProfile());
            // The seeded rows are of type 1, so filtering on type 2 or 3 leaves just the row added
            // here.
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CommValue from Communication where Profile_LinkNo=10 "
                                                         "and CommType_LinkNo=%1").arg(type)),
                     value);
        }
    }

    // The import's way in: no question, a refused value silently left out.
    void addDefaultCommunication_data() { EngineRows(); }
    void addDefaultCommunication()
    {
        QFETCH(TSqlEngine, engine);
        SeedCardsAndPhones(m_dbs, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm);
        frame->AddDefaultCommunication(QStringLiteral("a@@b"), 3, true, true);
        frame->AddDefaultCommunication(QStringLiteral("ann@example.com"), 3, false, true);
        frame->AddDefaultCommunication(QStringLiteral("bo@example.com"), 3, true, true);
        QCOMPARE(m_asked, QStringList());
        QCOMPARE(m_shown, QStringList());
        // The flag must be off again after the calls, or a later value typed by hand would be
        // refused without a question.
        QVERIFY(!frame->SkipPromptOnError);
        // Hides the seeded faxes. The filter sits on the dataset that the frame also uses, so it
        // is switched off again below.
        dm->ProfileCommCDS().SetFilter(QStringLiteral("CommType_LinkNo=3"));
        dm->ProfileCommCDS().SetFiltered(true);
        QCOMPARE(SortedRows(dm->ProfileCommCDS(), {"CommValue", "IsPrimary"}),
                 QStringLiteral("ann@example.com/Y | bo@example.com/N"));
        dm->ProfileCommCDS().SetFiltered(false);
    }

    // A traveler's rows at profile level: grey, neither updated, deleted nor made primary,
    // and the traveler button offered; the profile's own row is editable.
    void travelerRowsReadOnly_data() { EngineRows(); }
    void travelerRowsReadOnly()
    {
        QFETCH(TSqlEngine, engine);
        SeedCardsAndPhones(m_dbs, engine);
        // The seed makes row 61 primary, which alone would disable the Primary button. Taking the
        // flag away before the profile is loaded leaves the traveler rule as the reason for the
        // disabled button.
        m_dbs.Exec(engine, QStringLiteral("update Communication set IsPrimary='N' where CommNo=61"));
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm);
        TCDSListView &list = *frame->AddModifyListView;
        QCoreApplication::processEvents();

        SelectRow(list, "CommNo", 61);
        const int travelerRow = list.ItemIndex();
        QCOMPARE(frame->DisplayTravelerName->text(), QStringLiteral("Ann Lee"));
        // An edited description normally enables Update, as row 60 shows further down; on a
        // traveler's row it must not.
        QTest::keyClicks(frame->EditDescription, QStringLiteral("x"));
        QVERIFY(!frame->UpdateButton->isEnabled());
        QVERIFY(!frame->DeleteButton->isEnabled());
        QVERIFY(!frame->BtnPrimary->isEnabled());
        QVERIFY(frame->EditTravelerCommInfoButton->isEnabled());
        // Calls the handlers directly, past the disabled buttons, to show that they refuse a
        // traveler's row themselves.
        frame->BtnPrimaryClick();
        frame->UpdateButtonClick();
        QCOMPARE(Text(dm->ProfileCommCDS(), "IsPrimary"), QStringLiteral("N"));
        // "null" is how the fixture's Text writes a null field: the "x" typed above has not
        // reached the record.
        QCOMPARE(Text(dm->ProfileCommCDS(), "Description"), QStringLiteral("null"));
        list.RowItem(travelerRow);
        QVERIFY(ProfileListRows::IsTravelerRow(list, travelerRow));

        SelectRow(list, "CommNo", 60);
        QVERIFY(!ProfileListRows::IsTravelerRow(list, list.ItemIndex()));
        QTest::keyClicks(frame->EditDescription, QStringLiteral("x"));
        QVERIFY(frame->UpdateButton->isEnabled());
        QVERIFY(frame->DeleteButton->isEnabled());
        QVERIFY(!frame->EditTravelerCommInfoButton->isEnabled());
        QCOMPARE(list.ColumnCaption(4), QStringLiteral("Traveler"));
        QCOMPARE(frame->EditTravelerCommInfoButton->text(), QStringLiteral("Edit Traveler Communications"));
    }

    // The traveler dialog on Ann's rows: Cancel undoes its adds, updates and deletes; OK
    // keeps them and rebuilds the profile-level copies.
    void travelerDialog_data() { EngineFlagRows("ok", "cancel", "ok"); }
    void travelerDialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ok);
        SeedCardsAndPhones(m_dbs, engine);
        // Gives Ann a second row, so that the dialog has one to update, 62, and one to delete, 61,
        // besides the one it adds.
        m_dbs.Exec(engine, QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Passenger_LinkNo, "
                                          "CommType_LinkNo, CommValue, IsPrimary) values (62, 1, 20, 3, 'a@b', 'Y')"));
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm);
        // The passenger dataset is the master: with Ann as its current record, the communications
        // dataset lists her rows 61 and 62 and not the profile's row 60.
        QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 20));
        const QString before = SortedRows(dm->ProfilePassengerCommCDS(), {"CommNo", "CommValue", "IsPrimary"});
        QCOMPARE(before, QStringLiteral("61/555-0101/Y | 62/a@b/Y"));

        bool changed = false;
        // Takes the place of the frame's way of opening the dialog, so the test can build and
        // operate it. Capturing locals by reference is possible because the click below returns
        // only after the dialog has closed.
        frame->OpenTravelerDialog = [&](qint64 PassengerNo) {
            QCOMPARE(PassengerNo, 20);
            TfmAddModifyTravelerCommsDlg dlg(frame.get());
            dlg.Setup(*dm, 10);
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Add/Modify Communication Info for Ann Lee"));
            // Queued before RunTravelerDialog starts the modal loop and run inside that loop,
            // since the call itself blocks until the dialog closes. The click on OK or Cancel at
            // the end is what lets it return.
            QTimer::singleShot(0, &dlg, [&] {
                TfmProfileCommInfoFrame1 &f = *dlg.fmProfileCommInfoFrame11;
                QVERIFY(f.EditPassenger());
                QVERIFY(!f.EditTravelerCommInfoButton->isVisible());
                // Ann has no phone yet, so this one becomes her primary phone, just as at profile
                // level.
                Add(f, 2, QStringLiteral("416 555 1234"));
                SelectRow(*f.AddModifyListView, "CommNo", 62);
                f.EditCommValue->setText(QStringLiteral("ann@example.com"));
                QVERIFY(f.UpdateButton->isEnabled());
                QTest::mouseClick(f.UpdateButton, Qt::LeftButton);
                SelectRow(*f.AddModifyListView, "CommNo", 61);
                QVERIFY(f.DeleteButton->isEnabled());
                QTest::mouseClick(f.DeleteButton, Qt::LeftButton);
                QVERIFY(dlg.Modified());
                QTest::mouseClick(ok ? dlg.BtnOk : dlg.BtnCancel, Qt::LeftButton);
            });
            const bool accepted = ProfileListRows::RunTravelerDialog(dlg, *dm);
            changed = accepted;
        };
        SelectRow(*frame->AddModifyListView, "CommNo", 61);
        QTest::mouseClick(frame->EditTravelerCommInfoButton, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(changed, ok);
        // Puts Ann back as the current passenger before her rows are read, whatever record the
        // dialog left current.
        QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 20));
        const QString after = SortedRows(dm->ProfilePassengerCommCDS(), {"CommValue", "IsPrimary"});
        const QString copies = SortedRows(dm->ProfileCommCDS(), {"CommValue", "TravelerName"});
        if (ok) {
            QCOMPARE(after, QStringLiteral("+1 (416) 555-1234/Y | ann@example.com/Y"));
            // Two copies carry Ann's name, and the profile's own 555-0100 has no traveler. The
            // deleted 555-0101 is gone here too.
            QCOMPARE(copies, QStringLiteral("+1 (416) 555-1234/Ann Lee | 555-0100/null | ann@example.com/Ann Lee"));
            QCOMPARE(frame->AddModifyListView->ItemCount(), 3);
            // The fields show the row now in the selected place.
            frame->AddModifyListView->SetCurrentRecNo(frame->AddModifyListView->ItemIndex() + 1);
            QCOMPARE(frame->EditCommValue->text(), Text(dm->ProfileCommCDS(), "CommValue"));
        } else {
            // CommNo is compared as well: the deleted row 61 must come back under its own number
            // and not as a new row.
            QCOMPARE(SortedRows(dm->ProfilePassengerCommCDS(), {"CommNo", "CommValue", "IsPrimary"}), before);
            QCOMPARE(copies, QStringLiteral("555-0100/null | 555-0101/Ann Lee | a@b/Ann Lee"));
            // False means nothing was left to save, so Cancel removed the pending changes and did
            // not merely restore the visible values.
            QVERIFY(!dm->SaveProfile());
        }
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(tst_ProfileCommFrame)
#include "tst_ProfileCommFrame.moc"
