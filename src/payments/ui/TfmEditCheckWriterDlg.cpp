/*
 * Edits one check layout row: its name, size, amount language and the designed face of the check.
 * The constructor builds the widgets and menus, then LoadLayout fills them from the row;
 * Button6Click writes everything back and posts it. In between, the insert commands and the unit
 * switch work on the widgets and the designer only. UnitConv, the display units per inch, is
 * shared by all of them: it turns stored inches into shown numbers, places new items and turns
 * edited sizes back into inches.
 */
#include "payments/ui/TfmEditCheckWriterDlg.h"

#include "controls/TDecimalEdit.h"
#include "payments/client/TdmLocalNewCheckWriter.h"
#include "payments/ui/LegacyCheckWriterDefaults.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TSDText.h"
#include "reporting/layout/TSectionDesigner.h"

#include <QBuffer>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// UnitConv is either 1.0 or this number, and the tests for 1.0 elsewhere rely on exact assignment
// of one of the two.
constexpr double CmPerInch = 2.54;
// The journal entry credit and debit columns line up on the right.
constexpr int CreditFieldIndex = 38;
constexpr int DebitFieldIndex = 39;

qint64 Hundredths(double Value)
{
    return qint64(std::llround(Value * 100.0));
}
} // namespace

// The data module is kept by reference and used again on Ok, so it must outlive the dialog.
TfmEditCheckWriterDlg::TfmEditCheckWriterDlg(QWidget *Owner, TdmLocalNewCheckWriter &CheckWriterDM,
                                             qint64 CheckWriterNo, bool Inches)
    : TfmBaseDlg(Owner, true), m_dm(CheckWriterDM), m_checkWriterNo(CheckWriterNo)
{
    setObjectName(QStringLiteral("fmEditCheckWriterDlg"));
    setWindowTitle(QStringLiteral("Edit Check Design"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    EditCWName = new QLineEdit(this);
    EditCWName->setObjectName(QStringLiteral("EditCWName"));
    EditCWName->setMaxLength(30);
    EditLength = new TDecimalEdit(this);
    EditLength->setObjectName(QStringLiteral("EditLength"));
    EditWidth = new TDecimalEdit(this);
    EditWidth->setObjectName(QStringLiteral("EditWidth"));
    for (TDecimalEdit *e : {EditLength, EditWidth})
        e->SetDecimals(2);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The position in this list is the number stored in CWLang, so the entries must keep their
    // order.
    ComboBox1->addItems({QStringLiteral("<Default Language>"), QStringLiteral("English"), QStringLiteral("Spanish")});
    ComboBoxUnits = new QComboBox(this);
    ComboBoxUnits->setObjectName(QStringLiteral("ComboBoxUnits"));
    ComboBoxUnits->addItems({QStringLiteral("inches"), QStringLiteral("cm")});
    int row = 0;
    for (auto [caption, edit] : std::initializer_list<std::pair<const char *, QWidget *>>{
             {"Check Writer Name", EditCWName}, {"Check Length ", EditLength}, {"Check Width ", EditWidth},
             {"Alpha Amt Language", ComboBox1}, {"Measurement Units", ComboBoxUnits}}) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        grid->addWidget(edit, row++, 1);
    }
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    ButtonInsertField = new QPushButton(QStringLiteral("Insert Field"), this);
    ButtonInsertField->setObjectName(QStringLiteral("ButtonInsertField"));
    PopupMenu1 = new QMenu(this);
    ButtonInsertField->setMenu(PopupMenu1);
    Button1 = new QPushButton(QStringLiteral("Insert Text Box"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Insert Graphic"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    for (QPushButton *b : {ButtonInsertField, Button1, Button2})
        buttons->addWidget(b);
    SectionDesignerCheckWriter = new TSectionDesigner(this);
    SectionDesignerCheckWriter->setObjectName(QStringLiteral("SectionDesignerCheckWriter"));
    // The same marks are put around field names in AddFieldText and LoadLayout; all three places
    // must agree for the designer to find the fields.
    SectionDesignerCheckWriter->SetFieldCharBegin(QStringLiteral("«"));
    SectionDesignerCheckWriter->SetFieldCharEnd(QStringLiteral("»"));
    layout->addWidget(SectionDesignerCheckWriter, 1);
    auto *ok = new QHBoxLayout;
    layout->addLayout(ok);
    Button6 = new QPushButton(QStringLiteral("Ok"), this);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button7 = new QPushButton(QStringLiteral("Cancel"), this);
    Button7->setObjectName(QStringLiteral("Button7"));
    ok->addStretch();
    ok->addWidget(Button6);
    ok->addWidget(Button7);

    connect(Button6, &QPushButton::clicked, this, &TfmEditCheckWriterDlg::Button6Click);
    connect(Button7, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons have no mouse position, so the new item starts at 1, 1 in the current display
    // unit.
    connect(Button1, &QPushButton::clicked, this, [this] { AddItem(TChildControl::ctText, 1, 1); });
    connect(Button2, &QPushButton::clicked, this, [this] { AddItem(TChildControl::ctGraphic, 1, 1); });

    PopupMenu2 = new QMenu(this);
    InsertFieldMenu = PopupMenu2->addMenu(QStringLiteral("Insert Field"));
    // The entries are created empty, each bound to its own index; LoadLayout gives them text and
    // hides the spare ones. The lambda captures the dialog, not the point, so popupx and popupy
    // are read when the entry is chosen.
    for (int i = 0; i < 50; ++i)
        InsertFieldMenu->addAction(QString(), this, [this, i] { InsertField(i, popupx, popupy); });
    PopupMenu2->addAction(QStringLiteral("Insert Text Box"), this, [this] { AddItem(TChildControl::ctText, popupx, popupy); });
    PopupMenu2->addAction(QStringLiteral("Insert Graphic"), this,
                          [this] { AddItem(TChildControl::ctGraphic, popupx, popupy); });
    SectionDesignerCheckWriter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SectionDesignerCheckWriter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &Pos) { ShowContextMenu(Pos); });

    // The unit is chosen before the signal is connected, so UnitsChange does not run on edits that
    // are still empty. UnitConv must also be set before LoadLayout, which uses it to show the
    // sizes.
    ComboBoxUnits->setCurrentIndex(Inches ? 0 : 1);
    UnitConv = Inches ? 1.0 : CmPerInch;
    connect(ComboBoxUnits, &QComboBox::currentIndexChanged, this, [this](int) { UnitsChange(); });
    LoadLayout();
}

TfmEditCheckWriterDlg::~TfmEditCheckWriterDlg() = default;

// Runs once, from the constructor; the field menu is only added to here, so a second call would
// list the names twice.
void TfmEditCheckWriterDlg::LoadLayout()
{
    // The list comes as one string separated by carriage returns. Empty parts are dropped, so a
    // trailing separator adds no blank field.
    FieldNames = m_dm.GetCWItemList().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    for (int i = 0; i < FieldNames.size(); ++i)
        PopupMenu1->addAction(FieldNames.at(i), this, [this, i] { InsertField(i); });
    // More names than entries are left out of the context menu (the button's
    // menu lists them all).
    const QList<QAction *> entries = InsertFieldMenu->actions();
    for (int i = 0; i < entries.size(); ++i) {
        entries.at(i)->setVisible(i < FieldNames.size());
        if (i < FieldNames.size())
            entries.at(i)->setText(FieldNames.at(i));
    }
    m_dm.SetCurrentCheckWriterNo(m_checkWriterNo);
    TClientDataSet &row = *m_dm.MainQueryDataset();
    EditCWName->setText(row.FieldByName(QStringLiteral("CWName"))->AsString());
    m_storedLength = row.FieldByName(QStringLiteral("CheckLength"))->AsFloat();
    m_storedWidth = row.FieldByName(QStringLiteral("CheckWidth"))->AsFloat();
    // The shown numbers are remembered beside the exact inches so that Ok can tell whether an edit
    // was touched. A stored 3.5 inches shown in centimetres is 3.5 * 2.54 = 8.89, kept as 889.
    m_shownLength = Hundredths(m_storedLength * UnitConv);
    m_shownWidth = Hundredths(m_storedWidth * UnitConv);
    EditLength->SetValue(m_shownLength);
    EditWidth->SetValue(m_shownWidth);
    const int lang = int(row.FieldByName(QStringLiteral("CWLang"))->AsLargeInt());
    // A language number outside the list falls back to the default language.
    ComboBox1->setCurrentIndex(lang >= 0 && lang <= 2 ? lang : 0);
    TSectionDesigner &d = *SectionDesignerCheckWriter;
    d.SetScaleType(UnitConv == 1.0 ? TScaleType::stInches : TScaleType::stCentimeters);
    // A length or width of zero means no size is stored, and the designer's own handling of that
    // limit is left alone. Limits are passed in inches whatever the display unit.
    if (m_storedLength > 0) {
        d.SetAutoCalcMaxHeight(false);
        d.SetMaxHeightInch(m_storedLength);
    }
    if (m_storedWidth > 0) {
        d.SetAutoCalcMaxWidth(false);
        d.SetMaxWidthInch(m_storedWidth);
    }
    const TField *section = row.FieldByName(QStringLiteral("CWSection"));
    if (!section->IsNull()) {
        QByteArray bytes = section->AsBytes();
        // QBuffer works on the byte array it is given without copying it, so bytes must live until
        // the load is done.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        d.LoadFromBinaryStream(buffer);
    } else {
        // A row without a stored section starts from the default layout, whose merge fields are
        // written by number.
        SetupLegacyCheckWriterDefaults(m_dm, d);
        // The editor names its fields: «name [kind]».
        for (int i = 0; i < d.SDControlCount(); ++i) {
            auto *text = dynamic_cast<TSDText *>(d.SDControls(i));
            if (!text)
                continue;
            QString t = text->OriginalText();
            // Numbers start at 1 and the list at 0, so «[2]» becomes the name at index 1. The
            // closing bracket is part of the search text, which keeps «[1]» from matching inside
            // «[12]».
            for (int k = 1; k <= FieldNames.size(); ++k)
                t.replace(QStringLiteral("«[%1]»").arg(k), QStringLiteral("«") + FieldNames.at(k - 1) + QStringLiteral("»"));
            text->SetCaption(t);
            text->SetOriginalText(t);
        }
    }
}

// Adds a text box or a graphic at X, Y in the display unit and opens its setup at once. A text box
// starts 1 wide and 0.18 high, a graphic 1 by 1.
void TfmEditCheckWriterDlg::AddItem(TChildControl Kind, double X, double Y)
{
    const TScaleType unit = UnitConv == 1.0 ? TScaleType::stInches : TScaleType::stCentimeters;
    const bool text = Kind == TChildControl::ctText;
    TLayoutItem *item = SectionDesignerCheckWriter->AddControl(unit, Kind, X, Y, 1, text ? 0.18 : 1);
    if (auto *t = dynamic_cast<TSDText *>(item)) {
        TItemFont font = t->ItemFont();
        font.Name = QStringLiteral("Courier");
        t->SetItemFont(font);
    }
    // Cancelling the new item's setup takes it away again.
    if (item && !item->ShowSetup(false))
        RemoveItem(item);
}

// Adds the scroll offset to the viewport position, then converts pixels to inches and inches to
// the display unit. At 96 pixels per inch, a click at 150 with the view scrolled by 42 gives 192 /
// 96 = 2 inches, or 5.08 in centimetres. With Exec false only the point is set and no menu opens.
void TfmEditCheckWriterDlg::ShowContextMenu(const QPoint &Pos, bool Exec)
{
    // The point in the display unit, so a new item lands where it was asked for.
    popupx = double(Pos.x() + SectionDesignerCheckWriter->horizontalScrollBar()->value()) /
             LayoutUnits::ScreenPixelsPerInchX() * UnitConv;
    popupy = double(Pos.y() + SectionDesignerCheckWriter->verticalScrollBar()->value()) /
             LayoutUnits::ScreenPixelsPerInchY() * UnitConv;
    if (Exec)
        PopupMenu2->exec(SectionDesignerCheckWriter->viewport()->mapToGlobal(Pos));
}

void TfmEditCheckWriterDlg::RemoveItem(TLayoutItem *Item)
{
    // Deletion works on the whole selection, so it is emptied first; otherwise items the user had
    // selected would go together with this one.
    SectionDesignerCheckWriter->DeselectAllCtrls();
    SectionDesignerCheckWriter->SelectCtrl(Item);
    SectionDesignerCheckWriter->DeleteSelectedCtrls();
}

void TfmEditCheckWriterDlg::InsertField(int Index)
{
    TSDText *text = AddFieldText(Index, 1, 1);
    if (!text)
        return;
    // Fields inserted one after another would all land on one spot, hiding
    // each other: each goes below the items it would cover.
    for (bool moved = true; moved;) {
        moved = false;
        // The rectangle is taken afresh on each pass because the last pass may have moved the box.
        // The search restarts from the first item after a move, since the new spot may cover one
        // already checked. With items at 10 to 30 and 30 to 50, a box 20 high starting at 10 goes
        // to 30 and then to 50.
        const QRect at(text->Left(), text->Top(), text->Width(), text->Height());
        for (int i = 0; i < SectionDesignerCheckWriter->SDControlCount(); ++i) {
            const TLayoutItem *item = SectionDesignerCheckWriter->SDControls(i);
            if (item != text && at.intersects(QRect(item->Left(), item->Top(), item->Width(), item->Height()))) {
                text->SetTop(item->Top() + item->Height());
                moved = true;
                break;
            }
        }
    }
    // AddFieldText does not report the change itself; here it is reported once, after the box has
    // its final place.
    SectionDesignerCheckWriter->Changed();
}

// The point was picked by the user, so the box stays there even if it covers another item.
void TfmEditCheckWriterDlg::InsertField(int Index, double X, double Y)
{
    if (AddFieldText(Index, X, Y))
        SectionDesignerCheckWriter->Changed();
}

TSDText *TfmEditCheckWriterDlg::AddFieldText(int Index, double X, double Y)
{
    // Null tells both InsertField overloads that nothing was added.
    if (Index < 0 || Index >= FieldNames.size())
        return nullptr;
    const TScaleType unit = UnitConv == 1.0 ? TScaleType::stInches : TScaleType::stCentimeters;
    auto *text = dynamic_cast<TSDText *>(SectionDesignerCheckWriter->AddControl(unit, TChildControl::ctText, X, Y, 1, 0.18));
    if (!text)
        return nullptr;
    TItemFont font = text->ItemFont();
    font.Name = QStringLiteral("Courier");
    text->SetItemFont(font);
    const QString field = QStringLiteral("«") + FieldNames.at(Index) + QStringLiteral("»");
    text->SetCaption(field);
    text->SetOriginalText(field);
    if (Index == CreditFieldIndex || Index == DebitFieldIndex)
        text->SetAlignment(TAlignment::taRightJustify);
    // Wide enough to read the whole name; a border's width to spare.
    const QFontMetrics metrics(font.ToQFont(LayoutUnits::ScreenPixelsPerInchX()));
    // The name is measured in the font just given to the box. The box may grow beyond its starting
    // width but does not shrink below it.
    text->SetWidth(qMax(text->Width(), metrics.horizontalAdvance(field) + 4));
    return text;
}

void TfmEditCheckWriterDlg::UnitsChange()
{
    const bool cm = ComboBoxUnits->currentIndex() == 1;
    // The factor depends on the old unit, so it is worked out before UnitConv is replaced: 2.54
    // from inches to centimetres, 1 / 2.54 the other way, and 1 when the unit stays the same.
    const double factor = cm ? (UnitConv == 1.0 ? CmPerInch : 1.0) : (UnitConv == 1.0 ? 1.0 : 1.0 / CmPerInch);
    UnitConv = cm ? CmPerInch : 1.0;
    // What stands in the edits is converted, including sizes not yet saved: 850 (8.50 inches)
    // becomes 8.5 * 2.54 = 21.59, set as 2159.
    for (TDecimalEdit *e : {EditLength, EditWidth})
        e->SetValue(Hundredths(double(e->Value()) / 100.0 * factor));
    // The comparison values are rebuilt from the stored inches, so ShownToInches compares numbers
    // in the unit now on display.
    m_shownLength = Hundredths(m_storedLength * UnitConv);
    m_shownWidth = Hundredths(m_storedWidth * UnitConv);
    SectionDesignerCheckWriter->SetScaleType(cm ? TScaleType::stCentimeters : TScaleType::stInches);
}

// An edit the user left as shown keeps the stored inches exactly, so a
// layout opened in centimetres saves the length it had.
double TfmEditCheckWriterDlg::ShownToInches(const TDecimalEdit *Edit, double Stored, qint64 ShownAtLoad) const
{
    const qint64 shown = const_cast<TDecimalEdit *>(Edit)->Value();
    // A stored 3.6667 inches is shown as 3.67; converting that back would save 3.67 and shift the
    // size by merely pressing Ok.
    if (shown == ShownAtLoad)
        return Stored;
    // An edited size goes from hundredths to units to inches: 1000 in centimetres is 10.00 / 2.54,
    // about 3.937 inches.
    return double(shown) / 100.0 / UnitConv;
}

void TfmEditCheckWriterDlg::Button6Click()
{
    // The row is selected again because the data module is shared and its current row may have
    // moved since LoadLayout.
    m_dm.SetCurrentCheckWriterNo(m_checkWriterNo);
    TClientDataSet &row = *m_dm.MainQueryDataset();
    if (row.State() != dsEdit && row.State() != dsInsert)
        row.Edit();
    row.FieldByName(QStringLiteral("CWName"))->SetAsString(EditCWName->text());
    row.FieldByName(QStringLiteral("CheckLength"))->SetAsFloat(ShownToInches(EditLength, m_storedLength, m_shownLength));
    row.FieldByName(QStringLiteral("CheckWidth"))->SetAsFloat(ShownToInches(EditWidth, m_storedWidth, m_shownWidth));
    row.FieldByName(QStringLiteral("CWLang"))->SetAsInteger(ComboBox1->currentIndex());
    // The designer's content is written to memory first and then stored in the row as one block of
    // bytes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SectionDesignerCheckWriter->SaveToStream(buffer);
    row.FieldByName(QStringLiteral("CWSection"))->SetAsBytes(buffer.data());
    row.Post();
    // Reached only once Post has returned, so an exception there does not close the dialog as
    // accepted.
    accept();
}
