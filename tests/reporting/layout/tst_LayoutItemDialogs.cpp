/*
 * Qt Test cases for the setup dialogs behind layout items: text, picture, shape, grid and list
 * view. Many cases build an item on one shared fake section, register a handler with WhenModal,
 * then call ShowSetup; the handler works the open dialog and closes it, after which the item is
 * checked. Other cases build a dialog directly and drive its controls or methods without an item.
 * The handler has to be registered before ShowSetup, which does not return until the dialog is
 * closed. Cases that alter the section put its settings back themselves, so that the next case
 * starts from the same state.
 */
#include "ModalDriver.h"
#include "TestLayoutSection.h"

#include "controls/TDecimalEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/Exception.h"
#include "reporting/layout/TSDGrid.h"
#include "reporting/layout/TSDImage.h"
#include "reporting/layout/TSDListViewFaux.h"
#include "reporting/layout/TSDShape.h"
#include "reporting/layout/TSDTextExt.h"
#include "reporting/layout/dialogs/TItemDimensionBlock.h"
#include "reporting/layout/dialogs/TfmBmpDesigner.h"
#include "reporting/layout/dialogs/TfmGridDesigner.h"
#include "reporting/layout/dialogs/TfmListViewDesigner.h"
#include "reporting/layout/dialogs/TfmShapeDesigner.h"
#include "reporting/layout/dialogs/TfmTextDesigner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

namespace {

// Builds a plain red picture of the given pixel size; the tests need only its dimensions and the
// fact that it is not empty.
TLayoutPicture Picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill gives the picture defined content.
    image.fill(Qt::red);
    return TLayoutPicture::FromImage(image);
}

// Reads column 0 from top to bottom, so a comparison checks order as well as content. Each row
// must have an item in that column, because the pointer is used without a null check.
QStringList Keys(const QTableWidget *list)
{
    QStringList keys;
    for (int r = 0; r < list->rowCount(); ++r)
        keys << list->item(r, 0)->text();
    return keys;
}

} // namespace

// Qt Test runs the private slots in declaration order on one object. A slot whose name ends in
// _data fills the table for the slot of the same name, which then runs once per row.
class tst_LayoutItemDialogs : public QObject
{
    Q_OBJECT
private slots:
    void captionsAndSizes_data();
    void captionsAndSizes();
    void unitsShownInDialog_data();
    void unitsShownInDialog();
    void cmAndBackRestoresOpenedValue();
    void textDialogWritesBack();
    void textCancelChangesNothing();
    void extendedTextCarriesLink();
    void mergeFieldPopup();
    void mergeButtonHiddenWithoutFields();
    void textReadOnly();
    void alignmentWithoutEntryRaises();
    void emptyPictureRefusesOk();
    void pictureChecks_data();
    void pictureChecks();
    void pictureMessagesTranslated();
    void stretchHalvesSize_data();
    void stretchHalvesSize();
    void pictureMergeFieldChoice();
    void shapeReadOnlyStillEditsShape();
    void gridDialog();
    void gridNameLocked();
    void listViewAddIntoEmptyPutsFirst();
    void listViewAllBackSorts();
    void listViewUpDownAndBack();
    void listViewSwitchTablesKeepsChoices();
    void listViewBadWidthChangesNothing();
    void listViewItemTakesChosenTable();

private:
    // Lives as long as the test object, so it carries any change from one slot to the next. A slot
    // that sets a scroll position, scale, field list or flag here must reset it.
    TestLayoutSection m_section;
};

void tst_LayoutItemDialogs::captionsAndSizes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("size");
    QTest::newRow("text") << "text" << "Text Designer" << QSize(438, 352);
    QTest::newRow("picture") << "picture" << "Picture Designer" << QSize(325, 421);
    QTest::newRow("shape") << "shape" << "Shape Designer" << QSize(417, 454);
    QTest::newRow("grid") << "grid" << "Grid Desinger" << QSize(458, 395);
    QTest::newRow("list view") << "listview" << "ListView Desinger" << QSize(458, 395);
}

void tst_LayoutItemDialogs::captionsAndSizes()
{
    QFETCH(QString, kind);
    // Held through the base class so that one body serves all five dialogs. The final else takes
    // any kind it does not recognise as a list view, so a new data row also needs its own branch.
    std::unique_ptr<QDialog> dialog;
    if (kind == QLatin1String("text"))
        dialog = std::make_unique<TfmTextDesigner>();
    else if (kind == QLatin1String("picture"))
        dialog = std::make_unique<TfmBmpDesigner>();
    else if (kind == QLatin1String("shape"))
        dialog = std::make_unique<TfmShapeDesigner>();
    else if (kind == QLatin1String("grid"))
        dialog = std::make_unique<TfmGridDesigner>();
    else
        dialog = std::make_unique<TfmListViewDesigner>();
    QTEST(dialog->windowTitle(), "caption");
    QTEST(dialog->size(), "size");
    // The base pointer gives no access to the dimension controls, so they are looked up by object
    // name. Renaming one of these controls breaks the lookup and fails the QVERIFY that follows.
    auto *edLeft = dialog->findChild<TDecimalEdit *>(QStringLiteral("edLeft"));
    QVERIFY(edLeft);
    QCOMPARE(edLeft->text(), QStringLiteral("0.00"));
    auto *edTag = dialog->findChild<QSpinBox *>(QStringLiteral("edTag"));
    QVERIFY(edTag);
    // A child widget reports itself invisible until its window is shown. Without this call the
    // check on edTag would pass even if the field were not hidden.
    dialog->show();
    QVERIFY(!edTag->isVisible());
    dialog->hide();
}

// Both rows describe the same place in the layout: 144 + 0 and 104 + 40 are each 144 pixels from
// its left edge, so both must show the same text.
void tst_LayoutItemDialogs::unitsShownInDialog_data()
{
    QTest::addColumn<int>("scroll");
    QTest::addColumn<int>("left");
    QTest::newRow("144 px, not scrolled") << 0 << 144;
    QTest::newRow("104 px scrolled by 40") << 40 << 104;
}

// At 96 pixels to the inch, 144 / 96 gives 1.50 inches, and 1.50 * 2.54 gives 3.81 cm. The scroll
// offset has to be added to the item's left before converting; 104 pixels alone would show 1.08.
void tst_LayoutItemDialogs::unitsShownInDialog()
{
    QFETCH(int, scroll);
    QFETCH(int, left);
    m_section.horzScrollPos = scroll;
    TSDText item(&m_section);
    item.SetBounds(left, 0, 96, 24);
    QString inches, cm, unit;
    // The handler only copies values out, and they are compared after ShowSetup returns. A failing
    // QCOMPARE leaves the enclosing function at once, which in here would skip the click that
    // closes the dialog.
    WhenModal<TfmTextDesigner>([&](TfmTextDesigner *d) {
        inches = d->Dimensions().edLeft->text();
        d->Dimensions().rbCm->click();
        cm = d->Dimensions().edLeft->text();
        unit = d->Dimensions().lbLeftScale->text();
        d->btnCancel->click();
    });
    QVERIFY(!item.ShowSetup(false));
    // Reset before the comparisons, since a failing one returns from the slot and would leave the
    // scroll position set for later tests.
    m_section.horzScrollPos = 0;
    QCOMPARE(inches, QStringLiteral("1.50"));
    QCOMPARE(cm, QStringLiteral("3.81"));
    QCOMPARE(unit, QStringLiteral("Cm"));
}

void tst_LayoutItemDialogs::cmAndBackRestoresOpenedValue()
{
    TSDText item(&m_section);
    item.SetBounds(144, 0, 96, 24);
    QString back;
    WhenModal<TfmTextDesigner>([&](TfmTextDesigner *d) {
        d->Dimensions().edLeft->setText(QStringLiteral("2.00"));
        d->Dimensions().rbCm->click();
        d->Dimensions().rbInches->click();
        back = d->Dimensions().edLeft->text();
        d->btnCancel->click();
    });
    item.ShowSetup(false);
    QCOMPARE(back, QStringLiteral("1.50"));
}

// Runs the whole way from edits to item with the section in centimetres and scrolled down by 10.
// 2.54 cm is one inch, so left becomes 96; top becomes 96 - 10 = 86; 5.08 cm gives a width of 192.
void tst_LayoutItemDialogs::textDialogWritesBack()
{
    m_section.scaleType = TScaleType::stCentimeters;
    m_section.vertScrollPos = 10;
    TSDText item(&m_section);
    item.SetBounds(0, 0, 96, 24);
    item.SetTag(42);
    item.SetCaption(QStringLiteral("old"));
    bool tagVisible = true;
    WhenModal<TfmTextDesigner>([&](TfmTextDesigner *d) {
        tagVisible = d->Dimensions().edTag->isVisible();
        d->mmText->setPlainText(QStringLiteral("Hello\nWorld"));
        // Picks the button by its position among the group's children, so the order in which the
        // radio buttons are created matters here.
        d->rgAlign->findChildren<QRadioButton *>().at(2)->click(); // Right
        d->chWordWrap->setChecked(true);
        d->chRemBlanks->setChecked(false);
        d->Dimensions().edLeft->setText(QStringLiteral("2.54"));
        d->Dimensions().edTop->setText(QStringLiteral("2.54"));
        d->Dimensions().edWidth->setText(QStringLiteral("5.08"));
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(false));
    m_section.scaleType = TScaleType::stInches;
    m_section.vertScrollPos = 0;
    QVERIFY(!tagVisible);
    // The tag field stays hidden in the dialog, yet OK must carry the item's tag through
    // unchanged.
    QCOMPARE(item.Tag(), 42);
    // The memo separates lines with a bare line feed, while the item stores carriage return plus
    // line feed.
    QCOMPARE(item.Caption(), QStringLiteral("Hello\r\nWorld"));
    QCOMPARE(item.OriginalText(), item.Caption());
    QCOMPARE(item.Alignment(), TAlignment::taRightJustify);
    QVERIFY(item.WordWrap());
    QVERIFY(!item.RemoveBlanks());
    QCOMPARE(item.Left(), 96);
    QCOMPARE(item.Top(), 86); // one inch of the layout, less the scroll
    QCOMPARE(item.Width(), 192);
}

// The bounds are odd pixel counts that do not convert to round inches, so writing the edits back
// on Cancel could show up as a shifted geometry as well as a changed caption.
void tst_LayoutItemDialogs::textCancelChangesNothing()
{
    TSDText item(&m_section);
    item.SetBounds(5, 6, 7, 8);
    item.SetCaption(QStringLiteral("keep"));
    WhenModal<TfmTextDesigner>([](TfmTextDesigner *d) {
        d->mmText->setPlainText(QStringLiteral("changed"));
        d->btnCancel->click();
    });
    QVERIFY(!item.ShowSetup(false));
    QCOMPARE(item.Caption(), QStringLiteral("keep"));
    QCOMPARE(item.geometry(), QRect(5, 6, 7, 8));
}

// The link combo box is hidden, but the table name must still survive a round trip through OK. The
// test never sets EnableOnClick itself; it only expects the box to open checked and the item to
// report it afterwards.
void tst_LayoutItemDialogs::extendedTextCarriesLink()
{
    TSDTextExt item(&m_section);
    item.SetLinkToTable(QStringLiteral("Cards"));
    bool shownChecked = false;
    bool linkVisible = true;
    WhenModal<TfmTextDesigner>([&](TfmTextDesigner *d) {
        shownChecked = d->chEnableOnClick->isChecked();
        linkVisible = d->cbLinkToTable->isVisible();
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(false));
    QVERIFY(shownChecked);
    QVERIFY(!linkVisible);
    QCOMPARE(item.LinkToTable(), QStringLiteral("Cards"));
    QVERIFY(item.EnableOnClick());
}

void tst_LayoutItemDialogs::mergeFieldPopup()
{
    // The second name contains an ampersand, which Qt reads in action text as the mark of a
    // shortcut key. The menu entry must therefore double it to show a single one.
    m_section.fieldNames = {QStringLiteral("Name"), QStringLiteral("A&B")};
    TSDText item(&m_section);
    item.SetCaption(QStringLiteral("Dear "));
    QStringList entries;
    bool buttonShown = false;
    WhenModal<TfmTextDesigner>([&](TfmTextDesigner *d) {
        buttonShown = d->btnMergeFields->isVisible();
        for (QAction *a : d->pmFields->actions())
            entries << a->text();
        // The chosen field goes in at the cursor, so the cursor is moved behind "Dear " first to
        // get the expected caption.
        d->mmText->moveCursor(QTextCursor::End);
        d->pmFields->actions().at(0)->trigger();
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(false));
    m_section.fieldNames.clear();
    QVERIFY(buttonShown);
    QCOMPARE(entries, QStringList({"\u00ABName\u00BB", "\u00ABA&&B\u00BB"}));
    QCOMPARE(item.Caption(), QStringLiteral("Dear \u00ABName\u00BB"));
}

// Counterpart of the popup test: it relies on the section's field list being empty, which is why
// that test clears the list when it is done.
void tst_LayoutItemDialogs::mergeButtonHiddenWithoutFields()
{
    TSDText item(&m_section);
    bool buttonShown = true;
    WhenModal<TfmTextDesigner>([&](TfmTextDesigner *d) {
        buttonShown = d->btnMergeFields->isVisible();
        d->btnCancel->click();
    });
    item.ShowSetup(false);
    QVERIFY(!buttonShown);
}

void tst_LayoutItemDialogs::textReadOnly()
{
    TSDText item(&m_section);
    // Each flag starts as the opposite of what is expected, so the test also fails if the handler
    // never runs.
    bool memoReadOnly = false, fontEnabled = true, unitsEnabled = true, editReadOnly = false;
    WhenModal<TfmTextDesigner>([&](TfmTextDesigner *d) {
        memoReadOnly = d->mmText->isReadOnly();
        fontEnabled = d->btnFont->isEnabled();
        unitsEnabled = d->Dimensions().rgScale->isEnabled();
        editReadOnly = d->Dimensions().edLeft->isReadOnly();
        d->btnCancel->click();
    });
    item.ShowSetup(true);
    QVERIFY(memoReadOnly);
    QVERIFY(!fontEnabled);
    QVERIFY(!unitsEnabled);
    QVERIFY(editReadOnly);
}

void tst_LayoutItemDialogs::alignmentWithoutEntryRaises()
{
    TfmTextDesigner dialog;
    auto *group = dialog.rgAlign->findChildren<QRadioButton *>().first()->group();
    // An exclusive group does not let its checked button be unchecked. Exclusivity has to go first
    // to reach the state with no choice, which the dialog reports as index -1.
    group->setExclusive(false);
    for (QAbstractButton *b : group->buttons())
        b->setChecked(false);
    try {
        dialog.Alignment();
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("ItemIndex of -1 is not supported."));
    }
}

// Pressing OK without a picture must show the message and leave the dialog open. ShowSetup returns
// false only because the handler cancels afterwards.
void tst_LayoutItemDialogs::emptyPictureRefusesOk()
{
    TSDImage item(&m_section);
    item.SetBounds(0, 0, 50, 50);
    QString message;
    bool stillOpen = false;
    WhenModal<TfmBmpDesigner>([&](TfmBmpDesigner *d) {
        // Registered before the click on OK, because that click opens the message box and does not
        // return until the box is closed.
        WhenModal<QMessageBox>([&, d](QMessageBox *box) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
            // The zero timer puts the check on a later pass of the event loop, after the click on
            // the box has been handled. Only then does visibility tell whether the dialog stayed
            // open. With d as context, the call is dropped if the dialog is already gone.
            QTimer::singleShot(0, d, [&, d] {
                stillOpen = d->isVisible();
                d->btnCancel->click();
            });
        });
        d->btnOk->click();
    });
    QVERIFY(!item.ShowSetup(false));
    QCOMPARE(message, QStringLiteral("Please load a image first before proceeding."));
    QVERIFY(stillOpen);
}

// The rows fix the order of the checks: picture, then width, then height, with only the first
// failure reported. The first row has zero sizes too, yet expects the picture message; an empty
// message means the values are accepted.
void tst_LayoutItemDialogs::pictureChecks_data()
{
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("message");
    QTest::newRow("no picture first") << false << "0.00" << "0.00" << "Please load a image first before proceeding.";
    QTest::newRow("width of 0") << true << "0.00" << "0.00" << "Please provide an image Width greater than zero";
    QTest::newRow("height of 0") << true << "1.00" << "0.00" << "Please provide an image Height greater than zero";
    QTest::newRow("acceptable") << true << "1.00" << "1.00" << "";
}

void tst_LayoutItemDialogs::pictureChecks()
{
    QFETCH(bool, picture);
    QFETCH(QString, width);
    QFETCH(QString, height);
    TfmBmpDesigner dialog;
    if (picture)
        dialog.SetPicture(Picture(3, 3));
    dialog.Dimensions().edWidth->setText(width);
    dialog.Dimensions().edHeight->setText(height);
    QTEST(dialog.CheckValues(), "message");
}

// The message is looked up on each call to CheckValues, not kept from construction: the same
// dialog answers with the replaced text first and with the English text once that is restored.
void tst_LayoutItemDialogs::pictureMessagesTranslated()
{
    TTranslationManager &tm = Translate::TranslationManager();
    tm.LoadTranslations();
    const QString english = QStringLiteral("Please provide an image Width greater than zero");
    // Replaces the entry for the current language and country, so the test does not depend on
    // which language is active.
    auto setText = [&](const QString &text) {
        tm.AddUpdateString(QStringLiteral("Layout"), QStringLiteral("PROVIDEIMAGEWIDTHMSG"), tm.CurrentLanguageCode(),
            tm.CurrentCountryCode(), tm.CurrentCountryNo(), text);
    };
    setText(QStringLiteral("Width, please"));
    TfmBmpDesigner dialog;
    dialog.SetPicture(Picture(3, 3));
    const QString message = dialog.CheckValues();
    // Restored before the first comparison, so that a failure there cannot leave the replaced text
    // to other tests that expect the English message.
    setText(english);
    QCOMPARE(message, QStringLiteral("Width, please"));
    QCOMPARE(dialog.CheckValues(), english);
}

// A stretch of 50 percent applies to whichever size is chosen: the edits, 96 by 80, give 48 by 40,
// while the picture's own 200 by 100 gives 100 by 50.
void tst_LayoutItemDialogs::stretchHalvesSize_data()
{
    QTest::addColumn<bool>("actualSize");
    QTest::addColumn<QSize>("size");
    QTest::newRow("size from the edits, halved") << false << QSize(48, 40);
    QTest::newRow("size of the picture, halved") << true << QSize(100, 50);
}

void tst_LayoutItemDialogs::stretchHalvesSize()
{
    QFETCH(bool, actualSize);
    TSDImage item(&m_section);
    item.SetDesignedPicture(Picture(200, 100));
    item.SetBounds(10, 10, 96, 80);
    item.SetTag(7);
    WhenModal<TfmBmpDesigner>([&](TfmBmpDesigner *d) {
        d->chActualSize->setChecked(actualSize);
        d->chStretch->setChecked(true);
        d->deStretch->setValue(50);
        d->chProportional->setChecked(true);
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(false));
    QTEST(item.size(), "size");
    // Only the size is scaled; the top left corner must stay where it was.
    QCOMPARE(item.pos(), QPoint(10, 10));
    QVERIFY(item.Proportional());
    QCOMPARE(item.Tag(), 7);
    QCOMPARE(item.OriginalPicture(), item.Picture());
}

void tst_LayoutItemDialogs::pictureMergeFieldChoice()
{
    m_section.imageFieldNames = {QStringLiteral("Logo"), QStringLiteral("Signature")};
    TSDImage item(&m_section);
    item.SetDesignedPicture(Picture(10, 10));
    item.SetBounds(0, 0, 10, 10);
    QStringList choices;
    bool listShown = false;
    WhenModal<TfmBmpDesigner>([&](TfmBmpDesigner *d) {
        for (int i = 0; i < d->cbMergeField->count(); ++i)
            choices << d->cbMergeField->itemText(i);
        listShown = d->cbMergeField->isVisible();
        // The list starts with a blank entry for no field, so the section's names begin at index 1
        // and index 2 is Signature.
        d->cbMergeField->setCurrentIndex(2);
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(false));
    m_section.imageFieldNames.clear();
    QCOMPARE(choices, QStringList({"", "Logo", "Signature"}));
    QVERIFY(listShown);
    QCOMPARE(item.MergeField(), QStringLiteral("Signature"));
}

// Read-only mode locks the position edits here but not the shape, pen and brush controls, and OK
// still writes those back. The test checks both halves in a single run.
void tst_LayoutItemDialogs::shapeReadOnlyStillEditsShape()
{
    TSDShape item(&m_section);
    item.SetBounds(0, 0, 96, 48);
    // The pen gets pmXor so that the later comparison shows that the mode survives OK, although
    // the handler changes only the colour and width.
    item.SetPen({LayoutColors::clBlack, TPenStyle::psSolid, 1, TPenMode::pmXor});
    item.SetBrush({LayoutColors::clBtnFace, TBrushStyle::bsSolid});
    item.SetTag(3);
    bool positionLocked = false;
    QString shownBrush;
    WhenModal<TfmShapeDesigner>([&](TfmShapeDesigner *d) {
        positionLocked = d->Dimensions().edLeft->isReadOnly();
        shownBrush = d->cbBrushColor->currentText();
        QVERIFY(d->cbShape->isEnabled());
        // The enum value serves as the combo index, so the entries for shapes and brush styles
        // must stay in the order of their enums.
        d->cbShape->setCurrentIndex(int(TShapeType::stCircle));
        d->cbPenColor->setCurrentIndex(d->cbPenColor->findText(QStringLiteral("clRed")));
        d->cbBrushStyle->setCurrentIndex(int(TBrushStyle::bsCross));
        d->sePenWidth->setValue(4);
        // The sample follows the controls at once, before OK is pressed.
        QCOMPARE(d->Sample().Shape(), TShapeType::stCircle);
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(true));
    QVERIFY(positionLocked);
    QCOMPARE(shownBrush, QStringLiteral("clBtnFace"));
    QCOMPARE(item.Shape(), TShapeType::stCircle);
    // Colours keep red in the lowest byte, so clRed is 0x0000FF and not 0xFF0000.
    QCOMPARE(item.Pen(), TShapePen({0x0000FF, TPenStyle::psSolid, 4, TPenMode::pmXor}));
    QCOMPARE(item.Brush(), TShapeBrush({LayoutColors::clBtnFace, TBrushStyle::bsCross}));
    QCOMPARE(item.Tag(), 3);
    QCOMPARE(item.size(), QSize(96, 48));
}

void tst_LayoutItemDialogs::gridDialog()
{
    TSDGrid item(&m_section);
    item.SetBounds(0, 0, 200, 50);
    // Centring makes OK compute the left edge afresh: 7.25 inches are 696 pixels, and (696 - 200)
    // / 2 gives 248, although the item started at 0.
    item.SetPageAlign(TPageAlign::paCenter);
    WhenModal<TfmGridDesigner>([&](TfmGridDesigner *d) {
        QCOMPARE(d->GridName(), QStringLiteral("GRID"));
        QVERIFY(d->edGridName->isEnabled());
        d->SetGridName(QStringLiteral("Passengers"));
        d->edMaxRows->setValue(10);
        d->edColumns->setValue(4);
        d->edTabOrder->setValue(2);
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(false));
    QCOMPARE(item.Caption(), QStringLiteral("Passengers"));
    QCOMPARE(item.MaxRows(), 10);
    QCOMPARE(item.ColCount(), 4);
    QCOMPARE(item.TabOrder(), 2);
    QCOMPARE(item.Left(), 248); // centred again on 7.25 inches
}

// The lock comes from the section's flag alone; ShowSetup is called with false, so read-only mode
// plays no part.
void tst_LayoutItemDialogs::gridNameLocked()
{
    m_section.gridNamesReadOnly = true;
    TSDGrid item(&m_section);
    bool nameEnabled = true;
    WhenModal<TfmGridDesigner>([&](TfmGridDesigner *d) {
        nameEnabled = d->edGridName->isEnabled();
        d->btnCancel->click();
    });
    item.ShowSetup(false);
    m_section.gridNamesReadOnly = false;
    QVERIFY(!nameEnabled);
}

namespace {
// Loads two tables and opens on Cards. Each line holds table, field, caption, width and a flag,
// where Y puts the field in the selected list. Cards starts with nothing selected and Passengers
// with Name selected. The lists show the caption, so Exp appears as Expires.
void LoadTwoTables(TfmListViewDesigner &dialog)
{
    TListViewFieldsStrings fields;
    fields.SetLines({"Cards;Exp;Expires;40;N", "Cards;CardNo;Card No;80;N", "Cards;Holder;Holder;120;N",
        "Passengers;Name;Name;100;Y", "Passengers;Ticket;Ticket;60;N"});
    fields.SetSelectedTableName(QStringLiteral("Cards"));
    dialog.LoadFromListViewFields(fields);
}
} // namespace

void tst_LayoutItemDialogs::listViewAddIntoEmptyPutsFirst()
{
    TfmListViewDesigner dialog;
    LoadTwoTables(dialog);
    QCOMPARE(dialog.edGridName->currentText(), QStringLiteral("Cards"));
    QCOMPARE(Keys(dialog.veAvailFields), QStringList({"Expires", "Card No", "Holder"}));
    QVERIFY(Keys(dialog.veSelectedFields).isEmpty());
    dialog.veAvailFields->setCurrentCell(1, 0);
    dialog.btnAdd->click();
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Card No"}));
    QCOMPARE(Keys(dialog.veAvailFields), QStringList({"Expires", "Holder"}));
    // Card No has left the available list, so row 1 is now Holder. With row 0 current on the other
    // side, Holder is inserted above Card No instead of being appended.
    dialog.veAvailFields->setCurrentCell(1, 0);
    dialog.veSelectedFields->setCurrentCell(0, 0);
    dialog.btnAdd->click();
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Holder", "Card No"}));
}

// Adding all keeps the loaded order, but moving all back sorts by caption, so Card No comes before
// Expires although it was loaded after it.
void tst_LayoutItemDialogs::listViewAllBackSorts()
{
    TfmListViewDesigner dialog;
    LoadTwoTables(dialog);
    dialog.btnAddAll->click();
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Expires", "Card No", "Holder"}));
    QVERIFY(Keys(dialog.veAvailFields).isEmpty());
    dialog.btnAllBack->click();
    QCOMPARE(Keys(dialog.veAvailFields), QStringList({"Card No", "Expires", "Holder"}));
    QVERIFY(Keys(dialog.veSelectedFields).isEmpty());
}

void tst_LayoutItemDialogs::listViewUpDownAndBack()
{
    TfmListViewDesigner dialog;
    LoadTwoTables(dialog);
    dialog.btnAddAll->click();
    dialog.veSelectedFields->setCurrentCell(2, 0);
    dialog.btnUp->click();
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Expires", "Holder", "Card No"}));
    // The current row moves along with the field, so repeated clicks keep moving the same one.
    QCOMPARE(dialog.veSelectedFields->currentRow(), 1);
    dialog.veSelectedFields->setCurrentCell(0, 0);
    dialog.btnUp->click(); // first stays first
    dialog.btnDown->click();
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Holder", "Expires", "Card No"}));
    // After the move down Expires is still current, now in row 1, so it is the field that goes
    // back.
    dialog.btnBack->click();
    QCOMPARE(Keys(dialog.veAvailFields), QStringList({"Expires"}));
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Holder", "Card No"}));
}

// Changing the table stores the edits of the one being left and loads the other. Holder and its
// typed width of 150 must therefore be there again on returning to Cards.
void tst_LayoutItemDialogs::listViewSwitchTablesKeepsChoices()
{
    TfmListViewDesigner dialog;
    LoadTwoTables(dialog);
    dialog.veAvailFields->setCurrentCell(2, 0);
    dialog.btnAdd->click(); // Holder
    dialog.veSelectedFields->item(0, 1)->setText(QStringLiteral("150"));
    dialog.edGridName->setCurrentIndex(dialog.edGridName->findText(QStringLiteral("Passengers")));
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Name"}));
    QCOMPARE(Keys(dialog.veAvailFields), QStringList({"Ticket"}));
    dialog.edGridName->setCurrentIndex(dialog.edGridName->findText(QStringLiteral("Cards")));
    QCOMPARE(Keys(dialog.veSelectedFields), QStringList({"Holder"}));
    QCOMPARE(dialog.veSelectedFields->item(0, 1)->text(), QStringLiteral("150"));
    QCOMPARE(Keys(dialog.veAvailFields), QStringList({"Expires", "Card No"}));
    TListViewFieldsStrings out;
    dialog.SaveToListViewFields(out);
    // Each table is written with its available fields first and the selected ones after them. That
    // is why Ticket now precedes Name, although Name was loaded first.
    QCOMPARE(out.Lines(), QStringList({"Cards;Exp;Expires;40;N", "Cards;CardNo;Card No;80;N", "Cards;Holder;Holder;150;Y",
                              "Passengers;Ticket;Ticket;60;N", "Passengers;Name;Name;100;Y"}));
    QCOMPARE(out.SelectedTableName(), QStringLiteral("Cards"));
}

// A width that is not a number makes StoreTable throw, and the definitions must then equal the
// copy taken beforehand, with no line lost or half replaced.
void tst_LayoutItemDialogs::listViewBadWidthChangesNothing()
{
    TfmListViewDesigner dialog;
    LoadTwoTables(dialog);
    const QStringList before = dialog.FieldDefinitions().Lines();
    dialog.veAvailFields->item(0, 1)->setText(QStringLiteral("wide"));
    QVERIFY_THROWS_EXCEPTION(Exception, dialog.StoreTable(QStringLiteral("Cards")));
    QCOMPARE(dialog.FieldDefinitions().Lines(), before);
}

void tst_LayoutItemDialogs::listViewItemTakesChosenTable()
{
    TListViewFieldsStrings shared;
    shared.SetLines({"Cards;CardNo;Card No;80;N", "Passengers;Name;Name;100;N"});
    // Needed only while the item is constructed, which is when it takes over the definitions. It
    // is cleared right after, so the section does not keep a pointer to a local that ends with
    // this test.
    m_section.listViewFields = &shared;
    TSDListViewFaux item(&m_section);
    m_section.listViewFields = nullptr;
    item.SetTag(5);
    WhenModal<TfmListViewDesigner>([&](TfmListViewDesigner *d) {
        d->edGridName->setCurrentIndex(d->edGridName->findText(QStringLiteral("Passengers")));
        d->btnAddAll->click();
        d->edMaxRows->setValue(3);
        d->btnOk->click();
    });
    QVERIFY(item.ShowSetup(false));
    QCOMPARE(item.Caption(), QStringLiteral("Passengers"));
    QCOMPARE(item.ListViewFields().SelectedTableName(), QStringLiteral("Passengers"));
    QCOMPARE(item.ListViewFields().Lines(), QStringList({"Cards;CardNo;Card No;80;N", "Passengers;Name;Name;100;Y"}));
    QCOMPARE(item.MaxRows(), 3);
    QCOMPARE(item.Tag(), 5);
    // The item works on its own copy: its line for Name now ends in Y, while the shared list still
    // says N.
    QCOMPARE(shared.Lines().last(), QStringLiteral("Passengers;Name;Name;100;N"));
}

// Supplies main with an application object, which the widgets need. The include below it brings in
// the generated meta-object code, required because the Q_OBJECT class is declared in a source file
// and not in a header.
QTEST_MAIN(tst_LayoutItemDialogs)
#include "tst_LayoutItemDialogs.moc"
