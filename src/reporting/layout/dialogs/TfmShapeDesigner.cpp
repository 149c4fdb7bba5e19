/*
 * Edits a shape's outline, brush and pen through controls that mirror a live sample shape. The
 * sample holds the values: UpdateSampleSettings copies them into the controls, and each control
 * change runs UpdateSampleShape, which writes them back and so redraws the preview. A caller sets
 * up the sample, calls UpdateSampleSettings, runs Execute and reads the sample again if it returns
 * true. The m_updating flag keeps the two directions from triggering each other.
 */
#include "reporting/layout/dialogs/TfmShapeDesigner.h"

#include "reporting/layout/LayoutColor.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TSDShape.h"
#include "reporting/layout/dialogs/ItemDialogLook.h"
#include "reporting/layout/dialogs/TItemDimensionBlock.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The order here is the order of entries in both colour boxes.
const TColor kStandardColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The colour travels as qint64 item data, not as text. SelectColor must search with the same type,
// and ChosenColor reads the number back from it.
void FillColors(QComboBox *box)
{
    for (TColor c : kStandardColors) {
        QPixmap swatch(12, 12);
        swatch.fill(LayoutColor::ToQColor(c));
        box->addItem(QIcon(swatch), PropertyValueText::ColorToName(c), QVariant(qint64(c)));
    }
}

// Chooses color, adding it when it is not one of the standard colours.
void SelectColor(QComboBox *box, TColor color)
{
    int index = box->findData(QVariant(qint64(color)));
    if (index < 0) {
        QPixmap swatch(12, 12);
        swatch.fill(LayoutColor::ToQColor(color));
        box->addItem(QIcon(swatch), PropertyValueText::ColorToName(color), QVariant(qint64(color)));
        // addItem appends, so the new entry is the last one. It stays in the box, and choosing the
        // same colour again finds it instead of adding a duplicate.
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// The fallback lets the caller keep its present colour when the box has no selection.
TColor ChosenColor(const QComboBox *box, TColor fallback)
{
    return box->currentIndex() < 0 ? fallback : TColor(box->currentData().toLongLong());
}

} // namespace

TfmShapeDesigner::TfmShapeDesigner(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("fmShapeDesigner"));
    setWindowTitle(QStringLiteral("Shape Designer"));
    setFixedSize(417, 454);

    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    main->addLayout(grid);
    m_dims = new TItemDimensionBlock(this, grid);

    auto *form = new QFormLayout;
    main->addLayout(form);
    cbShape = new QComboBox(this);
    cbShape->setObjectName(QStringLiteral("cbShape"));
    // Entries are added in enum order from 0, so an entry's index equals its enum value; the
    // update methods cast between the two directly. The brush and pen style boxes rely on the same
    // rule, so sorting or inserting entries would select wrong values. The loop bounds name the
    // last value offered.
    for (int i = 0; i <= int(TShapeType::stCircle); ++i)
        cbShape->addItem(PropertyValueText::ShapeTypeName(TShapeType(i)));
    cbBrushColor = new QComboBox(this);
    cbBrushColor->setObjectName(QStringLiteral("cbBrushColor"));
    FillColors(cbBrushColor);
    cbBrushStyle = new QComboBox(this);
    cbBrushStyle->setObjectName(QStringLiteral("cbBrushStyle"));
    for (int i = 0; i <= int(TBrushStyle::bsDiagCross); ++i)
        cbBrushStyle->addItem(PropertyValueText::BrushStyleName(TBrushStyle(i)));
    cbPenColor = new QComboBox(this);
    cbPenColor->setObjectName(QStringLiteral("cbPenColor"));
    FillColors(cbPenColor);
    cbPenStyle = new QComboBox(this);
    cbPenStyle->setObjectName(QStringLiteral("cbPenStyle"));
    for (int i = 0; i <= int(TPenStyle::psInsideFrame); ++i)
        cbPenStyle->addItem(PropertyValueText::PenStyleName(TPenStyle(i)));
    sePenWidth = new QSpinBox(this);
    sePenWidth->setObjectName(QStringLiteral("sePenWidth"));
    // A width outside 1 to 10 is clamped when shown: a sample pen of 0 appears as 1.
    sePenWidth->setRange(1, 10);
    sePenWidth->setValue(1);
    form->addRow(QStringLiteral("Shape"), cbShape);
    form->addRow(QStringLiteral("Brush Color"), cbBrushColor);
    form->addRow(QStringLiteral("Brush Style"), cbBrushStyle);
    form->addRow(QStringLiteral("Pen Color"), cbPenColor);
    form->addRow(QStringLiteral("Pen Style"), cbPenStyle);
    form->addRow(QStringLiteral("Pen Width"), sePenWidth);

    gbSample = new QGroupBox(this);
    gbSample->setMinimumHeight(80);
    main->addWidget(gbSample);
    // Text under the sample shows what a clear brush lets through.
    auto *sampleLabel = new QLabel(QStringLiteral("Sample"), gbSample);
    sampleLabel->move(8, 8);
    auto *sampleLine = new QLabel(QStringLiteral("Sample Sample Sample Sample Sample Sample Sample"), gbSample);
    sampleLine->move(8, 30);
    // Created after the labels, so it is stacked above them and covers their text wherever its
    // brush paints. The group box has no layout, hence the fixed positions.
    sSample = new TSDShape(nullptr, gbSample);
    sSample->setObjectName(QStringLiteral("sSample"));
    sSample->SetBounds(8, 8, 65, 65);

    ItemDialogLook::AddOkCancel(this, main, true, true, btnOk, btnCancel);

    // The controls take the sample's initial values before any signal is connected, so building
    // the dialog does not write back to the sample.
    UpdateSampleSettings();
    for (QComboBox *box : {cbShape, cbBrushColor, cbBrushStyle, cbPenColor, cbPenStyle})
        connect(box, &QComboBox::currentIndexChanged, this, &TfmShapeDesigner::UpdateSampleShape);
    connect(sePenWidth, &QSpinBox::valueChanged, this, &TfmShapeDesigner::UpdateSampleShape);
}

// Brush, pen and shape edits still reach the sample when this is on.
void TfmShapeDesigner::SetReadOnly(bool value)
{
    m_dims->SetReadOnly(value);
}

bool TfmShapeDesigner::Execute()
{
    return exec() == QDialog::Accepted;
}

void TfmShapeDesigner::UpdateSampleSettings()
{
    // Each assignment below can emit a change signal. Without the flag, setting the shape would
    // run UpdateSampleShape at once, and the brush and pen values still left in the other controls
    // would overwrite the sample before they were read from it.
    m_updating = true;
    cbShape->setCurrentIndex(int(sSample->Shape()));
    SelectColor(cbBrushColor, sSample->Brush().Color);
    cbBrushStyle->setCurrentIndex(int(sSample->Brush().Style));
    SelectColor(cbPenColor, sSample->Pen().Color);
    cbPenStyle->setCurrentIndex(int(sSample->Pen().Style));
    sePenWidth->setValue(sSample->Pen().Width);
    m_updating = false;
}

void TfmShapeDesigner::UpdateSampleShape()
{
    if (m_updating)
        return;
    if (cbShape->currentIndex() >= 0)
        sSample->SetShape(TShapeType(cbShape->currentIndex()));
    // Starts from the sample's own brush, and below from its own pen, so a box with no selection
    // leaves that value as it was instead of casting -1 to an enum.
    TShapeBrush brush = sSample->Brush();
    brush.Color = ChosenColor(cbBrushColor, brush.Color);
    if (cbBrushStyle->currentIndex() >= 0)
        brush.Style = TBrushStyle(cbBrushStyle->currentIndex());
    sSample->SetBrush(brush);
    TShapePen pen = sSample->Pen();
    pen.Color = ChosenColor(cbPenColor, pen.Color);
    if (cbPenStyle->currentIndex() >= 0)
        pen.Style = TPenStyle(cbPenStyle->currentIndex());
    pen.Width = sePenWidth->value();
    sSample->SetPen(pen);
    // Centres the sample horizontally and keeps its height position. In a box 401 wide, a sample
    // 65 wide moves to x = (401 - 65) / 2 = 168. The box's width is read afresh on each change,
    // since the layout sets it.
    sSample->move((gbSample->width() - sSample->width()) / 2, sSample->y());
}
