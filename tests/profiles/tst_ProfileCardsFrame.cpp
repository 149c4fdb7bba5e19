/*
 * Works the payment frame and the traveler payment dialog through simulated clicks and keys, then
 * checks the widgets, the datasets behind them and the database. Seed saves two cards through the
 * profile module, LoadedProfile reads them into a data module, and NewFrame binds a frame to that
 * module's card dataset. Error messages and confirmation questions are diverted into m_shown and
 * m_asked, so no message box halts a run and a test can compare exactly what the user would have
 * seen. The tests with a right flag set it on the session as well as on the frame.
 */
#include "ProfileFramesFixture.h"

#include "profiles/ui/ProfileCardRules.h"
#include "profiles/ui/ProfileListRows.h"
#include "profiles/ui/TfmAddModifyTravelerCardsDlg.h"
#include "profiles/ui/TfmProfilePaymentInfoFrame1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace ProfileRecordFixture;
using namespace LocalProfileFixture;
using namespace ProfileFramesFixture;

namespace
{
// Two different numbers, one for the profile's own card and one for the traveler's, so a mix-up
// between the two shows in a comparison.
const QString ProfileCard = QStringLiteral("4111111111111111");
const QString TravelerCard = QStringLiteral("5500000000000004");
} // namespace

// The cards frame and the traveler payment dialog offscreen on cards saved through the
// profile module (stored masked, the full number enciphered): the full number shown only
// with the right and asked of the server, masked numbers never typed over, the card check
// on Add, and Cancel undoing a dialog.
class tst_ProfileCardsFrame : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Messages that reached the error handler since init, in order. Tests compare the whole list,
    // so an extra message fails them too.
    QStringList m_shown;
    QStringList m_asked;
    // The reply that ConfirmInvalidCard gives. It is false unless a test sets it, so an unexpected
    // question acts as Cancel.
    bool m_answer = false;

    // Profile 10 with a card of its own and one of traveler 20, both saved through the module.
    void Seed(TSqlEngine E)
    {
        SeedCardsAndPhones(m_dbs, E);
        // The cards that SeedCardsAndPhones inserted are dropped, because the tests need cards
        // that went through the module's save and so have a masked and an enciphered number.
        m_dbs.Exec(E, QStringLiteral("delete from CC"));
        TSetupSession writer(m_dbs(E), 1);
        auto dm = LoadedProfile(writer);
        AddRow(dm->ProfileCCCDS(), {{"CardType_LinkNo", 0}, {"CCNumber", ProfileCard}, {"NameOnAcct", "ACME"}});
        // The traveler card dataset follows the current traveler, so traveler 20 must be selected
        // before the next row is added or the card would go to someone else.
        QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 20));
        AddRow(dm->ProfilePassengerCCCDS(), {{"CardType_LinkNo", 0}, {"CCNumber", TravelerCard}, {"NameOnAcct", "ANN"}});
        QVERIFY(dm->SaveProfile());
        // Saving the cards may have written log entries; removing them leaves the log to what the
        // test itself does.
        m_dbs.Exec(E, QStringLiteral("delete from ChangeLog"));
    }
    // Card numbers are assigned on saving, so the tests find a card by its account name, ACME for
    // the profile's own and ANN for the traveler's.
    qint64 CardNo(TSqlEngine E, const char *Name)
    {
        return m_dbs.Value(E, QStringLiteral("select CCNo from CC where NameOnAcct='%1'").arg(QLatin1String(Name)))
            .toLongLong();
    }

    // Sets up the frame before SetDataset binds the rows to it. The frame keeps working on Dm, so
    // callers declare dm first and the frame is destroyed before it. The confirm callback records
    // the question and returns m_answer in place of a real prompt.
    std::unique_ptr<TfmProfilePaymentInfoFrame1> NewFrame(TDMLocalProfile &Dm, bool Right)
    {
        auto frame = std::make_unique<TfmProfilePaymentInfoFrame1>();
        frame->Initialize(Dm);
        frame->ProfileNo = 10;
        frame->EnableViewFullCCNo = Right;
        frame->SetDataset(&Dm.ProfileCCCDS());
        frame->ConfirmInvalidCard = [this](const QString &Question) {
            m_asked << Question;
            return m_answer;
        };
        frame->resize(700, 400);
        frame->show();
        return frame;
    }

private slots:
    void initTestCase()
    {
        ControlErrors::SetHandler([this](QWidget *, const QString &Message) { m_shown << Message; });
        m_dbs.Create(QStringLiteral("cardsframe"));
    }
    void cleanupTestCase()
    {
        // The installed handler captures this object, so it is replaced before the object goes
        // away.
        ControlErrors::SetHandler({});
        m_dbs.Clear();
    }
    // Qt runs this before each data row, so messages, questions and the answer from one row cannot
    // leak into the next. AppType belongs to the shared session values and is set again for the
    // same reason.
    void init()
    {
        m_shown.clear();
        m_asked.clear();
        m_answer = false;
        TSessionValues::Current().AppType = 1;
    }

    // Spaces are accepted in a full number. By the usual card checksum 4111111111111111 adds up to
    // 30 and passes; with a last digit of 2 it adds up to 31 and fails. The zero-filled number
    // adds up to 15. A masked number counts as masked and as not valid, so the two results are
    // separate questions.
    void cardRules_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<bool>("valid");
        QTest::newRow("full visa") << "4111 1111 1111 1111" << false << true;
        QTest::newRow("wrong digit") << "4111111111111112" << false << false;
        QTest::newRow("masked") << "VI 41-XXXX-1111" << true << false;
        QTest::newRow("short") << "411111111" << false << false;
        QTest::newRow("zero filled") << "4100000000001111" << false << false;
    }
    void cardRules()
    {
        QFETCH(QString, number);
        QFETCH(bool, masked);
        QFETCH(bool, valid);
        QCOMPARE(ProfileCardRules::IsMaskedNumber(number), masked);
        QCOMPARE(ProfileCardRules::IsValidCardNumberText(number), valid);
    }

    // "Show Full Credit Card Number": disabled without the right; with it the server gives
    // the number (and logs the view), and leaving the edit unchanged masks it again.
    void showFullNumber_data() { EngineFlagRows("right", "without the right", "with the right"); }
    void showFullNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, right);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        // Set before the profile is loaded. The frame gets the same value through NewFrame, since
        // the session's permission and the frame's flag are separate settings.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = right;
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm, right);
        SelectRow(*frame->AddModifyListView, "CCNo", CardNo(engine, "ACME"));
        const QString masked = frame->EditCC->text();
        QVERIFY2(ProfileCardRules::IsMaskedNumber(masked), qPrintable(masked));
        QVERIFY(!masked.contains(ProfileCard));
        frame->UpdatePopupMenu();
        QCOMPARE(frame->ShowFullNumberItem->text(), QStringLiteral("Show Full Credit Card Number"));
        QCOMPARE(frame->ShowFullNumberItem->isEnabled(), right);
        if (!right)
            return;
        const QString views = QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field' "
                                             "and TableName='CC' and RecNo=%1").arg(CardNo(engine, "ACME"));
        // The count before the view is kept, so the check below asks for exactly one more log
        // entry and does not depend on what was logged earlier.
        const int viewed = m_dbs.Value(engine, views).toInt();
        frame->EditCC->setFocus();
        frame->ShowFullNumberItem->trigger();
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(frame->EditCC->text(), ProfileCard);
        // While the full number is shown the frame keeps it in NumberDecrypt as well, and leaving
        // the edit unchanged must empty that again.
        QCOMPARE(frame->NumberDecrypt(), ProfileCard);
        QCOMPARE(m_dbs.Value(engine, views).toInt(), viewed + 1);
        // The view is logged, but the full number itself must not end up in the log.
        QVERIFY(!m_dbs.Texts(engine, QStringLiteral("select OldValue from ChangeLog")).contains(ProfileCard));
        // Shown, the full number may be typed over.
        frame->NumberEditExit();
        QCOMPARE(frame->EditCC->text(), masked);
        QCOMPARE(frame->NumberDecrypt(), QString());
        QVERIFY(frame->ShowFullNumberItem->isEnabled());
        frame->ShowFullNumberItem->trigger();
        QTest::keyClick(frame->EditCC, Qt::Key_End);
        QTest::keyClick(frame->EditCC, Qt::Key_Backspace);
        QCOMPARE(m_shown, QStringList());
        // The last digit has been removed, so the text no longer equals the number that was
        // fetched. Leaving the edit now keeps the typed text and does not mask it again.
        QCOMPARE(frame->EditCC->text(), ProfileCard.chopped(1));
        frame->NumberEditExit();
        QCOMPARE(frame->EditCC->text(), ProfileCard.chopped(1));
        // A bank account's item says so.
        frame->ComboBoxAcctType->setCurrentIndex(1);
        QCOMPARE(frame->ShowFullNumberItem->text(), QStringLiteral("Show Full Bank Account Number"));
    }

    // Typing into a masked number is refused and the masked text put back.
    void typingIntoMasked_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("keys");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " digit")) << e << "9";
            // The backspace character merely marks this row; the test turns it into a real
            // Backspace key press.
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " backspace")) << e << "\b";
        }
    }
    void typingIntoMasked()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, keys);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        // The frame has the right here, which shows that the right alone is not enough: the full
        // number has to be shown before the text can be edited.
        auto frame = NewFrame(*dm, true);
        SelectRow(*frame->AddModifyListView, "CCNo", CardNo(engine, "ACME"));
        const QString masked = frame->EditCC->text();
        frame->EditCC->setFocus();
        QTest::keyClick(frame->EditCC, Qt::Key_End);
        if (keys == QLatin1String("\b"))
            QTest::keyClick(frame->EditCC, Qt::Key_Backspace);
        else
            QTest::keyClicks(frame->EditCC, keys);
        QCOMPARE(m_shown, QStringList{QStringLiteral("View full Account Number before editing.")});
        QCOMPARE(frame->EditCC->text(), masked);
        QVERIFY(frame->EditCC->isEnabled());
    }

    // Add of a credit card: an invalid number is asked about (Cancel refuses it, OK stores
    // it as typed); a bank account is not checked; the same masked card again needs the
    // right, which fills in the full number.
    void addCard_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("error");
        // 4012888888881881 adds up to 90 by the card checksum and is added without a question.
        // Ending in 2 it adds up to 91, so the question appears and the answer decides. Type 1 is
        // a bank account, where 000123 passes without a question.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " valid")) << e << 0 << "4012888888881881" << false << false << "";
            QTest::newRow(qPrintable(n + " invalid cancelled")) << e << 0 << "4012888888881882" << false << true
                                                               << "Invalid Credit Card Number.";
            QTest::newRow(qPrintable(n + " invalid accepted")) << e << 0 << "4012888888881882" << true << true << "";
            QTest::newRow(qPrintable(n + " bank account")) << e << 1 << "000123" << false << false << "";
        }
    }
    void addCard()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        QFETCH(QString, number);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(QString, error);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        // The frame has no right to view full numbers, so these rows also show that adding a
        // number typed in full does not need it.
        auto frame = NewFrame(*dm, false);
        m_answer = answer;
        QTest::mouseClick(frame->NewButton, Qt::LeftButton);
        QVERIFY(frame->ComboBoxAcctType->isEnabled());
        frame->ComboBoxAcctType->setCurrentIndex(type);
        QTest::keyClicks(frame->EditCC, number);
        QTest::keyClicks(frame->EditNameOnAcct, QStringLiteral("NEW"));
        QVERIFY(frame->AddButton->isEnabled());
        QTest::mouseClick(frame->AddButton, Qt::LeftButton);
        QCOMPARE(m_asked.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(m_asked.first(), QStringLiteral("Credit Card Number is not valid -- add anyway?"));
        QCOMPARE(m_shown, error.isEmpty() ? QStringList() : QStringList{error});
        const bool added = error.isEmpty();
        QCOMPARE(RowOf(*frame->AddModifyListView, "NameOnAcct", QStringLiteral("NEW")) >= 0, added);
        if (!added)
            return;
        // Before the save the dataset still holds the number as typed; masking shows up in the
        // stored row, which is checked after SaveProfile.
        QCOMPARE(Text(dm->ProfileCCCDS(), "CCNumber"), number);
        // The list position is not the stored code: position 0 is stored as 0, but position 1, the
        // bank account, as 6.
        QCOMPARE(Text(dm->ProfileCCCDS(), "CardType_LinkNo"), type == 0 ? QStringLiteral("0") : QStringLiteral("6"));
        QVERIFY(dm->SaveProfile());
        // A credit card must not be stored as typed. Bank accounts are left out of this check by
        // the type test.
        QVERIFY(!m_dbs.Texts(engine, QStringLiteral("select CCNumber from CC where NameOnAcct='NEW'")).contains(number) ||
                type == 1);
    }

    // The same masked card added again: without the right refused with its message, with
    // it the full number is fetched into the edit and added.
    void sameCardAgain_data() { showFullNumber_data(); }
    void sameCardAgain()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, right);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        session.Database->KDVUserPermissions().EnableViewFullCCNo = right;
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm, right);
        SelectRow(*frame->AddModifyListView, "CCNo", CardNo(engine, "ACME"));
        const int before = dm->ProfileCCCDS().RecordCount();
        // No New click comes first, so the edit still holds the masked number of the selected
        // card. With the right, the frame must replace it by the full number before adding;
        // m_answer stays false, so a masked number sent to the card check would be refused.
        frame->AddButtonClick();
        if (!right) {
            QCOMPARE(m_shown, QStringList{QStringLiteral("You do not have permission to view the full CC number being "
                                                         "added. Please type in the complete CC number, then click Add.")});
            QCOMPARE(dm->ProfileCCCDS().RecordCount(), before);
            return;
        }
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(dm->ProfileCCCDS().RecordCount(), before + 1);
        QCOMPARE(Text(dm->ProfileCCCDS(), "CCNumber"), ProfileCard);
    }

    // A traveler's card at profile level: grey and read-only, with the traveler button.
    void travelerCardReadOnly_data() { EngineRows(); }
    void travelerCardReadOnly()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm, false);
        TCDSListView &list = *frame->AddModifyListView;
        SelectRow(list, "CCNo", CardNo(engine, "ANN"));
        QCOMPARE(frame->DisplayTravelerName->text(), QStringLiteral("Ann Lee"));
        // The typed letter must not enable Update, which shows that the edit does not accept
        // changes for a traveler's card at this level.
        QTest::keyClicks(frame->EditNameOnAcct, QStringLiteral("X"));
        QVERIFY(!frame->UpdateButton->isEnabled());
        QVERIFY(!frame->DeleteButton->isEnabled());
        QVERIFY(frame->EditTravelerPayInfoButton->isEnabled());
        list.RowItem(list.ItemIndex());
        QVERIFY(ProfileListRows::IsTravelerRow(list, list.ItemIndex()));
        SelectRow(list, "CCNo", CardNo(engine, "ACME"));
        QVERIFY(!ProfileListRows::IsTravelerRow(list, list.ItemIndex()));
        QVERIFY(!frame->EditTravelerPayInfoButton->isEnabled());
        // The account type is locked for a card that already exists; addCard shows that it opens
        // after New.
        QVERIFY(!frame->ComboBoxAcctType->isEnabled());
    }

    // The edit's pop-up menu follows the edit: Cut, Copy and Delete with a selection, Select
    // All with text; Delete empties it. The captions name the profile's people.
    void popupMenuAndWords_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("word");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " corporate")) << e << "C" << "Traveler";
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + " vendor")) << e << "V" << "Contact";
        }
    }
    void popupMenuAndWords()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, word);
        Seed(engine);
        // The type is changed before the profile is loaded, because the captions are taken from
        // the loaded profile.
        m_dbs.Exec(engine, QStringLiteral("update Profile set ProfileType_LinkCode='%1' where ProfileNo=10").arg(type));
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm, false);
        QCOMPARE(frame->LabelTravelerName->text(), word + QStringLiteral(" Name"));
        QCOMPARE(frame->EditTravelerPayInfoButton->text(), QStringLiteral("Edit %1 Payment Info").arg(word));
        QCOMPARE(frame->AddModifyListView->QueryColFields().Items(5).Caption(), word);

        QTest::mouseClick(frame->NewButton, Qt::LeftButton);
        // The menu is not opened here, so its update is called by hand after a change to the text
        // or selection; otherwise the items would keep their earlier state.
        frame->UpdatePopupMenu();
        QVERIFY(!frame->SelectAllItem->isEnabled());
        QVERIFY(!frame->CutItem->isEnabled());
        QTest::keyClicks(frame->EditCC, QStringLiteral("4111"));
        frame->UpdatePopupMenu();
        QVERIFY(frame->SelectAllItem->isEnabled());
        // Typing leaves text but no selection, so Select All is open while Copy stays closed until
        // something is selected.
        QVERIFY(!frame->CopyItem->isEnabled());
        frame->SelectAllItem->trigger();
        frame->UpdatePopupMenu();
        QVERIFY(frame->CutItem->isEnabled() && frame->CopyItem->isEnabled() && frame->DeleteItem->isEnabled());
        frame->DeleteItem->trigger();
        QCOMPARE(frame->EditCC->text(), QString());
        QVERIFY(!frame->ShowFullNumberItem->isEnabled());
    }

    // The traveler payment dialog: Cancel undoes its adds, updates and deletes; OK keeps them
    // and rebuilds the profile-level copies.
    void travelerDialog_data() { EngineFlagRows("ok", "cancel", "ok"); }
    void travelerDialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, ok);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = LoadedProfile(session);
        auto frame = NewFrame(*dm, false);
        QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 20));
        // The snapshot includes CCNo, so after Cancel the test notices a card that was deleted and
        // added again under a new number, even if its other values match.
        const QString before = SortedRows(dm->ProfilePassengerCCCDS(), {"CCNo", "CCNumber", "NameOnAcct"});
        const qint64 annCard = CardNo(engine, "ANN");

        bool changed = false;
        // Takes the place of the frame's own way of opening the dialog, so the test can build the
        // dialog itself, queue its clicks and keep the result in changed.
        frame->OpenTravelerDialog = [&](qint64 PassengerNo) {
            QCOMPARE(PassengerNo, 20);
            TfmAddModifyTravelerCardsDlg dlg(frame.get());
            dlg.Setup(*dm, 10, false);
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Add/Modify Payment Info for Ann Lee"));
            // RunTravelerDialog does not return until the dialog closes, so the steps are queued
            // beforehand and run once the dialog's event loop starts. The references stay valid
            // because dlg lives until that call returns.
            QTimer::singleShot(0, &dlg, [&] {
                TfmProfilePaymentInfoFrame1 &f = *dlg.fmProfilePaymentInfoFrame11;
                SelectRow(*f.AddModifyListView, "CCNo", annCard);
                QVERIFY(f.UpdateButton->isEnabled() || !f.NewButtonClicked);
                f.EditNameOnAcct->setText(QStringLiteral("ANN LEE"));
                QVERIFY(f.UpdateButton->isEnabled());
                QTest::mouseClick(f.UpdateButton, Qt::LeftButton);
                QTest::mouseClick(f.NewButton, Qt::LeftButton);
                f.ComboBoxAcctType->setCurrentIndex(1);
                // No account name is entered for this bank account, which is why its copy at
                // profile level later reads as an empty name followed by Ann Lee.
                QTest::keyClicks(f.EditCC, QStringLiteral("000777"));
                QTest::mouseClick(f.AddButton, Qt::LeftButton);
                QVERIFY(dlg.Modified());
                QTest::mouseClick(ok ? dlg.BtnOk : dlg.BtnCancel, Qt::LeftButton);
            });
            changed = ProfileListRows::RunTravelerDialog(dlg, *dm);
        };
        SelectRow(*frame->AddModifyListView, "CCNo", annCard);
        QTest::mouseClick(frame->EditTravelerPayInfoButton, Qt::LeftButton);
        QCOMPARE(m_shown, QStringList());
        QCOMPARE(changed, ok);
        // Traveler 20 is selected again, because the card dataset shows the cards of whichever
        // traveler is current and the dialog may have moved that position.
        QVERIFY(Locate(dm->ProfilePassengerCDS(), "PassengerNo", 20));
        const QString copies = SortedRows(dm->ProfileCCCDS(), {"NameOnAcct", "TravelerName"});
        if (ok) {
            QCOMPARE(SortedRows(dm->ProfilePassengerCCCDS(), {"CCNumber", "NameOnAcct"}).count(QStringLiteral("ANN LEE")), 1);
            QCOMPARE(dm->ProfilePassengerCCCDS().RecordCount(), 2);
            // The three copies are the new bank account without a name, the profile's own card
            // without a traveler, and the renamed card. The old name ANN is gone, so the copies
            // were rebuilt and not just added to.
            QCOMPARE(copies, QStringLiteral("/Ann Lee | ACME/null | ANN LEE/Ann Lee"));
        } else {
            QCOMPARE(SortedRows(dm->ProfilePassengerCCCDS(), {"CCNo", "CCNumber", "NameOnAcct"}), before);
            QCOMPARE(copies, QStringLiteral("ACME/null | ANN/Ann Lee"));
            // SaveProfile returned true where rows had changed. False here means that Cancel left
            // no change behind to be saved.
            QVERIFY(!dm->SaveProfile());
        }
    }
};

// Widgets need a full QApplication, unlike the two server tests, which run without a GUI.
QTEST_MAIN(tst_ProfileCardsFrame)
#include "tst_ProfileCardsFrame.moc"
