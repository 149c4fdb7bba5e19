/*
 * Builds the position controls of an item dialog and converts between inches and the unit shown.
 * SetDimAsIn and SetDimAsCm store their values in m_inches, and ShowValues writes them to the
 * edits as hundredths of the current unit. The way back is separate: the getters go through AsIn,
 * which reads the edits, and nothing typed is written to m_inches. The checked radio button is the
 * only record of the unit, so it must be set before labels or values are refreshed.
 */
#include "reporting/layout/dialogs/TItemDimensionBlock.h"

#include "controls/TDecimalEdit.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/dialogs/ItemDialogLook.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

TDecimalEdit *MakeEdit(QWidget *parent, const char *name)
{
    auto *edit = new TDecimalEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // ShowValues and AsIn count in hundredths, so their factors have to change along with this
    // number of decimals.
    edit->SetDecimals(2);
    edit->SetValue(0);
    return edit;
}

QLabel *MakeLabel(QWidget *parent, const QString &text, const char *name = nullptr)
{
    auto *label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

TItemDimensionBlock::TItemDimensionBlock(QWidget *dialog, QGridLayout *layout)
    : QObject(dialog)
{
    rgScale = new QGroupBox(QStringLiteral("Measurment system"), dialog);
    rgScale->setObjectName(QStringLiteral("rgScale"));
    auto *scaleLayout = new QHBoxLayout(rgScale);
    rbInches = new QRadioButton(QStringLiteral("Inches"), rgScale);
    rbCm = new QRadioButton(QStringLiteral("Cm"), rgScale);
    scaleLayout->addWidget(rbInches);
    scaleLayout->addWidget(rbCm);
    m_scaleGroup = new QButtonGroup(this);
    m_scaleGroup->addButton(rbInches, 0);
    m_scaleGroup->addButton(rbCm, 1);
    rbInches->setChecked(true);
    // The idClicked signal comes from a user's click and not from setChecked, so SetDimAsIn and
    // SetDimAsCm can switch the unit without running rgScaleClick.
    connect(m_scaleGroup, &QButtonGroup::idClicked, this, &TItemDimensionBlock::rgScaleClick);

    edLeft = MakeEdit(dialog, "edLeft");
    edTop = MakeEdit(dialog, "edTop");
    edWidth = MakeEdit(dialog, "edWidth");
    edHeight = MakeEdit(dialog, "edHeight");
    lbLeftScale = MakeLabel(dialog, QStringLiteral("Inches"), "lbLeftScale");
    lbTopScale = MakeLabel(dialog, QStringLiteral("Inches"), "lbTopScale");
    lbWidthScale = MakeLabel(dialog, QStringLiteral("Inches"), "lbWidthScale");
    lbHeightScale = MakeLabel(dialog, QStringLiteral("Inches"), "lbHeightScale");

    gbConAlign = new QGroupBox(QStringLiteral("Page Alignment"), dialog);
    gbConAlign->setObjectName(QStringLiteral("gbConAlign"));
    auto *alignLayout = new QVBoxLayout(gbConAlign);
    m_alignGroup = new QButtonGroup(this);
    // The index in this list becomes the button's id, which PageAlign and SetPageAlign cast to and
    // from TPageAlign. The order must therefore match that enumeration.
    const QStringList aligns{QStringLiteral("No Alignment"), QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
    for (int i = 0; i < aligns.size(); ++i) {
        auto *rb = new QRadioButton(aligns[i], gbConAlign);
        alignLayout->addWidget(rb);
        m_alignGroup->addButton(rb, i);
    }
    m_alignGroup->button(0)->setChecked(true);

    edTag = new QSpinBox(dialog);
    edTag->setObjectName(QStringLiteral("edTag"));
    // A QSpinBox covers 0 to 99 by default and would clamp other tags; the full int range lets
    // each value through unchanged.
    edTag->setRange(INT_MIN, INT_MAX);
    lbTag = MakeLabel(dialog, QStringLiteral("Tag"), "lbTag");
    // Carries the item's Tag through the dialog; never shown.
    edTag->setVisible(false);
    lbTag->setVisible(false);

    // Starts below the rows the caller's grid already has. An empty QGridLayout reports one row,
    // so there the block begins at row 1.
    int row = layout->rowCount();
    layout->addWidget(rgScale, row++, 0, 1, 3);
    const QStringList captions{QStringLiteral("Left"), QStringLiteral("Top"), QStringLiteral("Width"), QStringLiteral("Height")};
    TDecimalEdit *edits[4] = {edLeft, edTop, edWidth, edHeight};
    QLabel *units[4] = {lbLeftScale, lbTopScale, lbWidthScale, lbHeightScale};
    const int first = row;
    for (int i = 0; i < 4; ++i, ++row) {
        QLabel *caption = MakeLabel(dialog, captions[i]);
        caption->setBuddy(edits[i]);
        layout->addWidget(caption, row, 0);
        layout->addWidget(edits[i], row, 1);
        layout->addWidget(units[i], row, 2);
    }
    // Stands in the fourth column beside the four edit rows and spans them all.
    layout->addWidget(gbConAlign, first, 3, 4, 1);
    layout->addWidget(lbTag, row, 0);
    layout->addWidget(edTag, row, 1);
}

void TItemDimensionBlock::Relabel()
{
    const QString unit = InInches() ? rbInches->text() : rbCm->text();
    for (QLabel *l : {lbLeftScale, lbTopScale, lbWidthScale, lbHeightScale})
        l->setText(unit);
}

void TItemDimensionBlock::ShowValues()
{
    // One inch is 100 hundredths of an inch or 254 hundredths of a centimeter: 1.5 inches goes to
    // the edit as 150 or as 381, meaning 1.50 or 3.81.
    const double factor = InInches() ? 100.0 : 254.0;
    TDecimalEdit *edits[4] = {edLeft, edTop, edWidth, edHeight};
    for (int i = 0; i < 4; ++i)
        edits[i]->SetValue(LayoutUnits::RoundPix(m_inches[i] * factor));
}

void TItemDimensionBlock::SetDimAsIn(double l, double t, double w, double h)
{
    // The button comes first, since Relabel and ShowValues both ask InInches for the unit.
    // Checking one button of the exclusive group unchecks the other.
    rbInches->setChecked(true);
    Relabel();
    m_inches[0] = l;
    m_inches[1] = t;
    m_inches[2] = w;
    m_inches[3] = h;
    ShowValues();
}

void TItemDimensionBlock::SetDimAsCm(double l, double t, double w, double h)
{
    rbCm->setChecked(true);
    Relabel();
    // Stored in inches like the values of SetDimAsIn, so 3.81 cm becomes 1.5.
    m_inches[0] = l / 2.54;
    m_inches[1] = t / 2.54;
    m_inches[2] = w / 2.54;
    m_inches[3] = h / 2.54;
    ShowValues();
}

void TItemDimensionBlock::rgScaleClick()
{
    // The values stored when the dialog was filled come back in the new unit.
    Relabel();
    ShowValues();
}

double TItemDimensionBlock::AsIn(const TDecimalEdit *edit) const
{
    // Undoes the scaling of ShowValues: 381 becomes 3.81, and in centimeters 3.81 / 2.54 = 1.5
    // inches. The result carries the rounding of the edit, so a stored 0.333 inches reads back as
    // 0.33.
    const double shown = const_cast<TDecimalEdit *>(edit)->Value() / 100.0;
    return InInches() ? shown : shown / 2.54;
}

double TItemDimensionBlock::LeftAsIn() const
{
    return AsIn(edLeft);
}

double TItemDimensionBlock::TopAsIn() const
{
    return AsIn(edTop);
}

double TItemDimensionBlock::WidthAsIn() const
{
    return AsIn(edWidth);
}

double TItemDimensionBlock::HeightAsIn() const
{
    return AsIn(edHeight);
}

bool TItemDimensionBlock::InInches() const
{
    return !rbCm->isChecked();
}

TPageAlign TItemDimensionBlock::PageAlign() const
{
    const int id = m_alignGroup->checkedId();
    // The group reports -1 when no button is checked, which is taken as id 0, "No Alignment".
    return TPageAlign(id < 0 ? 0 : id);
}

void TItemDimensionBlock::SetPageAlign(TPageAlign value)
{
    // For a value without a button the group returns null, and the present choice stays.
    if (QAbstractButton *b = m_alignGroup->button(int(value)))
        b->setChecked(true);
}

int TItemDimensionBlock::CompTag() const
{
    return edTag->value();
}

void TItemDimensionBlock::SetCompTag(int value)
{
    edTag->setValue(value);
}

void TItemDimensionBlock::SetReadOnly(bool value)
{
    m_readOnly = value;
    // The edits become read-only instead of disabled, so their text can still be selected and
    // copied. Radio buttons have no read-only state, so their group boxes are disabled below.
    for (TDecimalEdit *e : {edLeft, edTop, edWidth, edHeight}) {
        e->setReadOnly(value);
        ItemDialogLook::SetReadOnlyColor(e, value);
    }
    rgScale->setEnabled(!value);
    gbConAlign->setEnabled(!value);
}
