/*
 * Builds small dialogs from real widgets and checks what the base dialog does with them:
 * translating texts, writing and reading control values by name, validating, sizing and closing.
 * initTestCase writes the rows of Rows to a translation file and loads it into the shared
 * translation manager, so it has to run before a test compares translated texts. Errors raised
 * inside ControlErrors::Run reach a handler that appends to m_messages, which init empties before
 * each test. The last test fills the global lookup lists for a picture of a criteria dialog and
 * clears them again.
 */
#include "controls/CheckListFillers.h"
#include "controls/ControlErrors.h"
#include "controls/DialogKeys.h"
#include "controls/TDateEdit.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBank.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TTitleRoom.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TfmBaseDlg.h"
#include "controls/TfrmBase.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TGlobalLookupLists.h"
#include "platform/Exception.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// A frame with an object name of its own, which lets the tests tell rows looked up by the frame's
// name from rows looked up by the dialog's.
class TfrmTestFrame : public TfrmBase
{
public:
    explicit TfrmTestFrame(QWidget* Parent)
        : TfrmBase(Parent)
    {
        // Must equal the Form text of the frame's row in Rows, or the label keeps "Frame".
        setObjectName(QStringLiteral("frmTestFrame"));
        LabelFrame = new QLabel(QStringLiteral("Frame"), this);
        LabelFrame->setObjectName(QStringLiteral("LabelFrame"));
        auto* L = new QVBoxLayout(this);
        L->addWidget(LabelFrame);
    }
    // Nothing in this class calls it. The test dialog's frame text changes only if the hook is
    // reached from outside, which instanceSuffix checks.
    void Translate() override { LoadTranslations(); }
    QLabel* LabelFrame;
};

// A business dialog in miniature: its controls are made in the constructor and the base
// translates them before the window first shows.
// A window whose caption is filled in as it shows, as the purge windows name what they purge.
class TCaptionOnShowDlg : public TfmBaseDlg
{
public:
    // The caption is only stored here. The label starts as the short "%1", so the layout first
    // asks for much less width than the final text needs.
    explicit TCaptionOnShowDlg(const QString& Caption) : TfmBaseDlg(nullptr, false), m_caption(Caption)
    {
        auto* Row = new QHBoxLayout(this);
        Label = new QLabel(QStringLiteral("%1"), this);
        Edit = new QLineEdit(this);
        Row->addWidget(Label);
        Row->addWidget(Edit);
    }
    QLabel* Label = nullptr;
    QLineEdit* Edit = nullptr;

protected:
    // The base handles the show first and the long text arrives after it, so the window has to
    // grow once more when the label's size hint changes.
    void showEvent(QShowEvent* E) override
    {
        TfmBaseDlg::showEvent(E);
        Label->setText(m_caption);
    }

private:
    QString m_caption;
};

// Contents that would like far more height than a laptop has, but can do with little.
class TTallContentsDlg : public TfmBaseDlg
{
public:
    // The label's minimum of 300 px plus one line edit is all the layout insists on, well under
    // the 696 px cap that the test checks. The window can therefore be held to the cap without
    // squeezing its contents.
    TTallContentsDlg() : TfmBaseDlg(nullptr, false)
    {
        auto* Column = new QVBoxLayout(this);
        auto* Tall = new QLabel(QStringLiteral("Marketing"), this);
        Tall->setMinimumHeight(300);
        Column->addWidget(Tall);
        Column->addWidget(new QLineEdit(this));
    }
    // Replaces the layout's own hint. The height has to stay above 696, or the cap would never
    // come into play, and the width of 600 is the value the test expects after starting at 500.
    QSize sizeHint() const override { return {600, 900}; }
};

// Holds one control of each kind that the value tests address, plus a nested frame and a popup
// menu for translation. It also counts combo changes and AddWindow calls, so tests can check that
// a handler ran the expected number of times.
class TfmTestDlg : public TfmBaseDlg
{
public:
    explicit TfmTestDlg(const QString& Name, bool Modal = true)
        : TfmBaseDlg(nullptr, Modal)
    {
        // Translation rows are found by this name, so it is set in the constructor, before the
        // first show.
        setObjectName(Name);
        setWindowTitle(QStringLiteral("Test"));
        auto* Form = new QFormLayout;
        // Sets the object name and hands the widget back as a QWidget pointer. The static_casts
        // below hold because each names the type created in the same expression.
        auto Named = [](QWidget* W, const char* Name) {
            W->setObjectName(QLatin1String(Name));
            return W;
        };
        EditName = static_cast<QLineEdit*>(Named(new QLineEdit(this), "EditName"));
        CheckBoxActive = static_cast<QCheckBox*>(Named(new QCheckBox(QStringLiteral("&Active"), this), "CheckBoxActive"));
        ComboSort = static_cast<QComboBox*>(Named(new QComboBox(this), "ComboSort"));
        // Adding to an empty list combo selects index 0 and signals a change. SortChanges still
        // starts at 0 because its handler is connected further down.
        ComboSort->addItems({QStringLiteral("Name"), QStringLiteral("Number"), QStringLiteral("Date")});
        ComboFree = static_cast<QComboBox*>(Named(new QComboBox(this), "ComboFree"));
        // An editable combo is saved by its text and not by its index, as the "typed combo by
        // text" row expects.
        ComboFree->setEditable(true);
        RadioGroupKind = static_cast<QGroupBox*>(Named(new QGroupBox(QStringLiteral("Kind"), this), "RadioGroupKind"));
        auto* RL = new QHBoxLayout(RadioGroupKind);
        // The buttons get no object names, so code reaches them by position in the group: Sale 0,
        // Refund 1, Void 2.
        for (const char* T : {"Sale", "Refund", "Void"})
            RL->addWidget(new QRadioButton(QLatin1String(T), RadioGroupKind));
        EditFromDate = static_cast<TDateEdit*>(Named(new TDateEdit(this), "EditFromDate"));
        EditCount = static_cast<TNumEdit*>(Named(new TNumEdit(this), "EditCount"));
        EditDisabled = static_cast<QLineEdit*>(Named(new QLineEdit(this), "EditDisabled"));
        EditDisabled->setEnabled(false);
        Frame = new TfrmTestFrame(this);
        Form->addRow(QStringLiteral("&Name"), EditName);
        Form->addRow(QString(), CheckBoxActive);
        Form->addRow(QStringLiteral("&Sort"), ComboSort);
        Form->addRow(QStringLiteral("&Free"), ComboFree);
        Form->addRow(RadioGroupKind);
        Form->addRow(QStringLiteral("From &Date"), EditFromDate);
        Form->addRow(QStringLiteral("&Count"), EditCount);
        Form->addRow(QStringLiteral("Disabled"), EditDisabled);
        Form->addRow(Frame);
        BtnOk = static_cast<QPushButton*>(Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOk"));
        BtnOk->setDefault(true);
        auto* Layout = new QVBoxLayout(this);
        Layout->addLayout(Form);
        Layout->addWidget(BtnOk);
        // The named action sits two submenus down, so it is translated only if the lookup goes
        // through nested menus and not just the popup's direct actions.
        Popup = new QMenu(this);
        Popup->setObjectName(QStringLiteral("PopupMenu1"));
        QMenu* Level1 = Popup->addMenu(QStringLiteral("Level 1"));
        QMenu* Level2 = Level1->addMenu(QStringLiteral("Level 2"));
        ActDeep = Level2->addAction(QStringLiteral("Deep"));
        ActDeep->setObjectName(QStringLiteral("ActDeep"));
        // Connected after the items are added, so the selection made while filling is not counted.
        connect(ComboSort, &QComboBox::currentIndexChanged, this, [this] { ++SortChanges; });
        // Validate reports a bad field by an exception, which skips accept() and leaves the dialog
        // open. ControlErrors::Run catches it and passes the message to the handler installed in
        // initTestCase. Without that wrapper the exception would leave a Qt slot.
        connect(BtnOk, &QPushButton::clicked, this, [this] {
            ControlErrors::Run(this, [this] {
                if (Validate())
                    accept();
            });
        });
    }
    // ValidateError does not return: it throws after being given the control to focus. That is why
    // no "return false" is needed before the final return.
    bool Validate() override
    {
        if (EditName->text().isEmpty())
            ValidateError(QStringLiteral("Please Enter A Name"), EditName);
        return true;
    }
    // Counts and does not call the base, so these dialogs are not registered through it.
    // instanceSuffix expects exactly one call for a show.
    void AddWindow(bool FreeOnClose) override
    {
        Q_UNUSED(FreeOnClose);
        ++AddWindowCalls;
    }

    QLineEdit* EditName;
    QCheckBox* CheckBoxActive;
    QComboBox* ComboSort;
    QComboBox* ComboFree;
    QGroupBox* RadioGroupKind;
    TDateEdit* EditFromDate;
    TNumEdit* EditCount;
    QLineEdit* EditDisabled;
    TfrmTestFrame* Frame;
    QPushButton* BtnOk;
    QMenu* Popup;
    QAction* ActDeep;
    int SortChanges = 0;
    int AddWindowCalls = 0;
};

// One translation to add. Column is 0 for a single text and a position counted from 1 for ITEM, so
// 2 addresses the second radio button, the one at index 1.
struct TRow
{
    const char* Form;
    const char* Object;
    const char* Property;
    int Column;
    const char* Value;
};

// Names between percent signs are replaced when the text is applied: "Translated %StrARC%" shows
// as "Translated ARC" and "The %StrState% name" as "The State name". The last row is filed under
// the frame's name and so does not depend on what the dialog is called.
const TRow Rows[] = {
    {"fmTestDlg", "fmTestDlg", "CAPTION", 0, "Translated %StrARC%"},
    {"fmTestDlg", "CheckBoxActive", "CAPTION", 0, "&Enabled"},
    {"fmTestDlg", "RadioGroupKind", "ITEM", 2, "Credit"},
    {"fmTestDlg", "ActDeep", "CAPTION", 0, "Deep Translated"},
    {"fmTestDlg", "EditName", "HINT", 0, "The %StrState% name"},
    {"frmTestFrame", "LabelFrame", "CAPTION", 0, "Frame Translated"},
};

} // namespace

// The base dialog: translation at creation, saved control values, validation, closing.
class tst_BaseDialog : public QObject
{
    Q_OBJECT

    QStringList m_messages;

private slots:
    // Uses a separate manager to merge the test rows with the standard translations and save them.
    // The shared manager then loads the saved file, so the tests also depend on the rows surviving
    // a save and a load.
    void initTestCase()
    {
        TTranslationManager Builder;
        Builder.LoadTranslations();
        // Stops here if the standard translations are missing, instead of letting later tests fail
        // on texts.
        QVERIFY(Builder.TranslationsLoaded());
        for (const auto& R : Rows)
            Builder.AddUpdateFormObject(QStringLiteral("TestDlg"), QLatin1String(R.Form), QLatin1String(R.Object),
                QLatin1String(R.Property), R.Column, QStringLiteral("EN"), QStringLiteral("US"), 1,
                QLatin1String(R.Value));
        // The environment variable chooses the folder when it is set; otherwise the system's
        // temporary folder is used.
        const QString Dir = qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath()) + "/basedialog";
        QDir().mkpath(Dir);
        Builder.SaveTranslations(Dir + "/forms.CDS");
        Translate::TranslationManager().LoadTranslations(Dir + "/forms.CDS");
        GlobalConsts::InitTranslatedConstants();
        // The handler keeps a pointer to this test object, so it has to be removed before the
        // object goes; cleanupTestCase does that by setting an empty one.
        ControlErrors::SetHandler([this](QWidget*, const QString& M) { m_messages << M; });
    }
    void init() { m_messages.clear(); }
    void cleanupTestCase() { ControlErrors::SetHandler({}); }

    // Of these suffixes only "_1" is dropped when rows are looked up. "_12" guards against
    // matching just the start of the suffix, and "_a" against accepting any suffix.
    void instanceSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("translated");
        QTest::newRow("own name") << "fmTestDlg" << true;
        QTest::newRow("_1 uses the base name's rows") << "fmTestDlg_1" << true;
        QTest::newRow("_a is another name") << "fmTestDlg_a" << false;
        QTest::newRow("_12 is another name") << "fmTestDlg_12" << false;
    }
    void instanceSuffix()
    {
        QFETCH(QString, name);
        QFETCH(bool, translated);
        TfmTestDlg D(name);
        // Showing is what brings translation and the AddWindow call about, so the comparisons have
        // to come after it.
        D.show();
        QCOMPARE(D.AddWindowCalls, 1);
        // Compares the outcome with the flag, so the same line serves both cases. For
        // "fmTestDlg_a" the title stays "Test", the comparison gives false, and false is what the
        // row expects.
        QCOMPARE(D.windowTitle() == QStringLiteral("Translated ARC"), translated);
        QCOMPARE(D.CheckBoxActive->text() == QStringLiteral("&Enabled"), translated);
        QCOMPARE(D.ActDeep->text() == QStringLiteral("Deep Translated"), translated);
        QCOMPARE(D.RadioGroupKind->findChildren<QRadioButton*>().at(1)->text() == QStringLiteral("Credit"),
            translated);
        // The frame is translated by its own name, whatever the dialog is called.
        QCOMPARE(D.Frame->LabelFrame->text(), QStringLiteral("Frame Translated"));
        if (translated)
            QCOMPARE(D.EditName->toolTip(), QStringLiteral("The State name"));
    }

    // The columns txt and num are written; readTxt and readNum are what must come back. They
    // differ where a control normalises its value: a check box written with 2 reads as 0, and a
    // number edit written with 42 reads as both "42" and 42.
    void controlValues_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("txt");
        QTest::addColumn<qint64>("num");
        QTest::addColumn<QString>("readTxt");
        QTest::addColumn<qint64>("readNum");
        QTest::newRow("check box 1 checks") << "CheckBoxActive" << "" << qint64(1) << "" << qint64(1);
        QTest::newRow("check box 2 unchecks") << "CheckBoxActive" << "" << qint64(2) << "" << qint64(0);
        QTest::newRow("list combo by index") << "ComboSort" << "" << qint64(2) << "" << qint64(2);
        QTest::newRow("typed combo by text") << "ComboFree" << "abc" << qint64(0) << "abc" << qint64(0);
        QTest::newRow("radio group by index") << "RadioGroupKind" << "" << qint64(1) << "" << qint64(1);
        QTest::newRow("plain edit by text") << "EditName" << "Smith" << qint64(0) << "Smith" << qint64(0);
        QTest::newRow("number edit") << "EditCount" << "" << qint64(42) << "42" << qint64(42);
        QTest::newRow("names ignore case") << "editname" << "Jones" << qint64(0) << "Jones" << qint64(0);
    }
    void controlValues()
    {
        QFETCH(QString, control);
        QFETCH(QString, txt);
        QFETCH(qint64, num);
        QFETCH(QString, readTxt);
        QFETCH(qint64, readNum);
        TfmTestDlg D(QStringLiteral("fmTestDlg"));
        D.SetControlValue(control, txt, num);
        QWidget* C = nullptr;
        QVERIFY(D.FindEnabledControl(control, C));
        // Starting values that no row expects. They show that GetControlValue sets both outputs,
        // also when the answer is an empty text or 0.
        QString T = QStringLiteral("x");
        qint64 N = -9;
        QVERIFY(D.GetControlValue(C, T, N, false));
        QCOMPARE(T, readTxt);
        QCOMPARE(N, readNum);
    }

    // Saved values must not get into a control the user can't change, and such a control must not
    // be read for saving either. Lookup, writing and reading are each checked.
    void disabledControlsAreLeftAlone()
    {
        TfmTestDlg D(QStringLiteral("fmTestDlg"));
        D.SetControlValue(QStringLiteral("EditDisabled"), QStringLiteral("new"), 0);
        QCOMPARE(D.EditDisabled->text(), QString());
        QWidget* C = nullptr;
        QVERIFY(!D.FindEnabledControl(QStringLiteral("EditDisabled"), C));
        QString T;
        qint64 N = 0;
        QVERIFY(!D.GetControlValue(D.EditDisabled, T, N, false));
        D.SetControlValue(QStringLiteral("NoSuchControl"), QStringLiteral("x"), 1); // nothing happens
        // A push button is enabled but has no value to save, so reading it is refused as well.
        QVERIFY(!D.GetControlValue(D.BtnOk, T, N, false));
    }

    // The combo already stands at index 0, so writing 0 raises no signal and the count stays 0.
    // Writing 2 is a real change and raises one.
    void comboHandlerOnlyOnARealChange()
    {
        TfmTestDlg D(QStringLiteral("fmTestDlg"));
        D.SetControlValue(QStringLiteral("ComboSort"), QString(), 0);
        QCOMPARE(D.SortChanges, 0);
        D.SetControlValue(QStringLiteral("ComboSort"), QString(), 2);
        QCOMPARE(D.SortChanges, 1);
    }

    // A fixed date would be out of date when loaded later, while an expression such as "=-7" still
    // means seven days back. With the last argument of GetControlValue true, the fixed date is
    // reported as not readable.
    void literalDatesSkipped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("read");
        QTest::newRow("typed date skipped") << "1/2/2025" << false;
        QTest::newRow("date expression read") << "=-7" << true;
    }
    void literalDatesSkipped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, read);
        TfmTestDlg D(QStringLiteral("fmTestDlg"));
        // Has to come before the text is set. Otherwise "=-7" could be turned into a date, and the
        // comparison with the typed text would fail.
        D.EditFromDate->SetResolveDateExpr(false);
        D.EditFromDate->SetEditText(typed);
        QString T;
        qint64 N = 0;
        QCOMPARE(D.GetControlValue(D.EditFromDate, T, N, true), read);
        if (read)
            QCOMPARE(T, typed);
    }

    // Presses OK twice: first with an empty name, which must report and stay open, then with a
    // name, which must accept and close.
    void validateErrorKeepsTheDialogOpen()
    {
        TfmTestDlg D(QStringLiteral("fmTestDlg"));
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        // Takes the focus away from EditName, which may have it from the start. The later focus
        // check then shows that the validation error moved it there.
        D.CheckBoxActive->setFocus();
        QTest::mouseClick(D.BtnOk, Qt::LeftButton);
        QCOMPARE(m_messages, QStringList{QStringLiteral("Please Enter A Name")});
        QVERIFY(D.isVisible());
        // 0 is the result a dialog starts with, so accept() has not run.
        QCOMPARE(D.result(), 0);
        QVERIFY(D.EditName->hasFocus());
        QTest::keyClicks(D.EditName, QStringLiteral("Smith"));
        QTest::mouseClick(D.BtnOk, Qt::LeftButton);
        QVERIFY(!D.isVisible());
        QCOMPARE(D.result(), int(QDialog::Accepted));
    }

    void closingFreesOnlyModelessDialogs_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("modeless frees itself") << false;
        QTest::newRow("modal stays for its creator") << true;
    }
    void closingFreesOnlyModelessDialogs()
    {
        QFETCH(bool, modal);
        // The dialog is on the heap because the modeless one deletes itself. QPointer turns null
        // when that happens, which is what the test looks at.
        QPointer<TfmTestDlg> D = new TfmTestDlg(QStringLiteral("fmTestDlg"), modal);
        QCOMPARE(D->IsModal(), modal);
        D->show();
        QVERIFY(QTest::qWaitForWindowExposed(D.data()));
        D->activateWindow();
        // The window system activates a window in its own time, so the check is repeated until it
        // holds or times out.
        QTRY_COMPARE(TfmBaseDlg::ActiveDialog(), D.data());
        D->close();
        QCOMPARE(TfmBaseDlg::ActiveDialog(), nullptr);
        // Deferred deletion waits for the event loop, which does not run inside a test function.
        // Sending the events by hand makes it happen now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(D.isNull(), !modal);
        // Frees the modal dialog, which is still there. For the modeless one the pointer is null
        // and the delete does nothing.
        delete D.data();
    }

    // The picture for the closing note: a criteria dialog made of these controls.
    // A window with few controls opens at the size its layout asks for, not at one size for
    // every window.
    void opensAtItsLayoutSize()
    {
        // No row in Rows uses this name, so apart from the frame the texts stay as the constructor
        // set them.
        TfmTestDlg D(QStringLiteral("fmSmallDlg"), false);
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        QCOMPARE(D.size(), D.sizeHint());
        D.close();
    }

    // A window whose contents grow as it shows grows with them, and stays whole on the screen.
    void growsToWhatItShows_data()
    {
        QTest::addColumn<bool>("offTheCorner");
        QTest::newRow("caption filled in as it shows") << false;
        QTest::newRow("opened over the screen's corner") << true;
    }
    // Runs the same checks from the default place and from the corner. In the second case the
    // window has to be moved as well as widened to be wholly visible.
    void growsToWhatItShows()
    {
        QFETCH(bool, offTheCorner);
        TCaptionOnShowDlg D(QStringLiteral("Payments/Payables Dated Prior To The Date Below"));
        const QRect area = D.screen()->availableGeometry();
        // Leaves only about 40 px of the window on the screen. With an area of 1024 by 768 at the
        // origin, bottomRight is (1023, 767) and the window starts at (983, 727).
        if (offTheCorner)
            D.move(area.bottomRight() - QPoint(40, 40));
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        // The resize that follows the new caption can come through posted events, so they are
        // handled before measuring.
        QCoreApplication::processEvents();
        QVERIFY2(D.width() >= D.sizeHint().width(), qPrintable(QStringLiteral("%1 < %2").arg(D.width()).arg(D.sizeHint().width())));
        // The window could be wide enough in total while the long label squeezes the edit, so the
        // edit is measured on its own.
        QVERIFY2(D.Edit->width() >= D.Edit->sizeHint().width(), qPrintable(QString::number(D.Edit->width())));
        QVERIFY(area.contains(D.frameGeometry()));
        D.close();
    }

    // A window's contents may grow it, but not beyond what a laptop's 768 px leave under a
    // title bar and a desktop panel: its bottom edge and buttons stay on such a screen.
    void tallContentsStopAtALaptopsRoom()
    {
        TTallContentsDlg D;
        // Smaller than the hint both ways, so growth can be seen: the width must go from 500 to
        // 600, and the height must pass 400 but stop at 768 - 72 = 696, short of the 900 asked
        // for.
        D.resize(500, 400);
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        QCoreApplication::processEvents();
        QVERIFY2(D.height() <= 768 - 72, qPrintable(QString::number(D.height())));
        QVERIFY2(D.height() > 400, qPrintable(QString::number(D.height())));
        QCOMPARE(D.width(), 600);
        D.close();
    }

    // A window manager cuts a title longer than its window in the middle: message boxes and
    // dialogs open wide enough for their whole title, a short title changes nothing.
    void titleNotCut_data()
    {
        QTest::addColumn<bool>("messageBox");
        QTest::addColumn<QString>("title");
        const QString longTitle = QStringLiteral("End Of Period Processing For Every Branch Of The Agency");
        QTest::newRow("message box, long title") << true << longTitle;
        QTest::newRow("message box, short title") << true << QStringLiteral("Vesko");
        QTest::newRow("dialog, long title") << false << longTitle;
        QTest::newRow("dialog, short title") << false << QStringLiteral("Banks");
    }
    // Measures the whole frame against the width TTitleRoom computes for the title. Short titles
    // pass through the same checks and must hold without special treatment.
    void titleNotCut()
    {
        QFETCH(bool, messageBox);
        QFETCH(QString, title);
        // Installed before the window is made, so that it is in place when the window first shows.
        TTitleRoom::Install();
        std::unique_ptr<QDialog> D;
        if (messageBox)
            D = std::make_unique<QMessageBox>(QMessageBox::Information, title, QStringLiteral("Done."), QMessageBox::Ok);
        else {
            auto* T = new TfmTestDlg(QStringLiteral("fmTitleDlg"), false);
            // Replaces the "Test" title from the constructor before the first show, since the
            // width is settled from the title at that point.
            T->setWindowTitle(title);
            D.reset(T);
        }
        D->show();
        QVERIFY(QTest::qWaitForWindowExposed(D.get()));
        QCoreApplication::processEvents();
        const int room = TTitleRoom::TitleWidth(D.get());
        QVERIFY2(D->frameGeometry().width() >= room, qPrintable(QStringLiteral("%1 < %2").arg(D->frameGeometry().width()).arg(room)));
        // As wide as its title, and still on the screen.
        QVERIFY(D->screen()->availableGeometry().contains(D->frameGeometry()));
        // A message box keeps its text and button in view at the new width.
        if (auto* Box = qobject_cast<QMessageBox*>(D.get()))
            QVERIFY(Box->rect().contains(Box->button(QMessageBox::Ok)->geometry()));
        // Closing a modeless dialog queues its deletion, but D still owns it. The unique_ptr
        // deletes it when the function returns, and Qt drops the queued event together with the
        // object.
        D->close();
    }

    // Fills a criteria dialog with sample data and saves a picture of it. Nothing about its look
    // is compared; the test fails only if the window does not appear or the picture can't be
    // written.
    void dialogPicture()
    {
        TGlobalLookupLists& G = TGlobalLookupLists::Instance();
        G.Clear();
        // Fields are separated by tabs and the first is the bank number, which SetBankNo(7) below
        // uses to pick the second row.
        G.BankList = {QStringLiteral("3\tOperating\tUSD\t1.0000\t1\tY\tFirst Bank\t1\t2"),
            QStringLiteral("7\tTrust\tUSD\t1.0000\t1\tY\tSecond Bank\t1\t2")};
        G.BranchList = {QStringLiteral("1\t1\tHead Office\t\tY\t1\t3\t3\t3"),
            QStringLiteral("2\tNYC\tNew York\t\tY\t1\t3\t3\t3"), QStringLiteral("3\tBOS\tBoston\t\tY\t1\t3\t3\t3")};
        // Both sample banks are named here, so neither is left out of the bank combo for want of
        // permission.
        G.AllowedBankList = QStringLiteral("3,7");
        G.AllowedBranchList = QStringLiteral("*");

        TfmBaseDlg D(nullptr, true);
        D.setObjectName(QStringLiteral("fmDepositCriteriaDlg"));
        D.setWindowTitle(QStringLiteral("Deposit Criteria"));
        auto* Form = new QFormLayout;
        auto* From = new TDateEdit(&D);
        From->SetValue(QDate(2026, 12, 1));
        auto* To = new TDateEdit(&D);
        // Keeps the "=" as it is typed, so the picture shows an expression beside the plain date
        // above it.
        To->SetResolveDateExpr(false);
        To->SetEditText(QStringLiteral("="));
        auto* Bank = new TQLXComboBank(&D);
        Bank->SetBankNo(7);
        auto* Branches = new TVKComboCheckList(&D);
        // The branches have to be in the list before the initial values "1,3" can tick two of
        // them, Head Office and Boston.
        FillBranchCheckList(*Branches);
        Branches->SetInitValues(QStringLiteral("1,3"));
        auto* Amount = new TDecimalEdit(&D);
        Amount->SetEditText(QStringLiteral("1234.5"));
        auto* Count = new TNumEdit(&D);
        Count->SetLeadZeros(true);
        Count->SetMax(99999);
        Count->SetValue(42);
        Form->addRow(QStringLiteral("&From Date"), From);
        Form->addRow(QStringLiteral("&To Date"), To);
        Form->addRow(QStringLiteral("&Bank Account"), Bank);
        Form->addRow(QStringLiteral("B&ranches"), Branches);
        Form->addRow(QStringLiteral("&Minimum Amount"), Amount);
        Form->addRow(QStringLiteral("&Deposit No"), Count);
        auto* Buttons = new QHBoxLayout;
        auto* Ok = new QPushButton(QStringLiteral("&OK"), &D);
        Ok->setDefault(true);
        auto* Cancel = new QPushButton(QStringLiteral("&Cancel"), &D);
        DialogKeys::SetCancelButton(Cancel);
        Buttons->addStretch();
        Buttons->addWidget(Ok);
        Buttons->addWidget(Cancel);
        auto* Layout = new QVBoxLayout(&D);
        Layout->addLayout(Form);
        Layout->addStretch();
        Layout->addLayout(Buttons);
        D.resize(420, 260);
        D.show();
        QVERIFY(QTest::qWaitForWindowExposed(&D));
        Branches->setFocus();
        // Opens the list so that it is in use when the picture is taken; the events are then
        // handled so that pending layout and painting are done first.
        Branches->DropDown();
        QCoreApplication::processEvents();
        const QString Path = qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath()) + "/controls-dialog.png";
        QVERIFY(D.grab().save(Path));
        // The lists are shared by the whole process, so the sample rows are taken out again.
        G.Clear();
    }
};

// The class is declared in a source file, so the generated .moc file has to be included here for
// its slots to be known to Qt.
QTEST_MAIN(tst_BaseDialog)
#include "tst_BaseDialog.moc"
