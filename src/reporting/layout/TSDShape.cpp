/*
 * Draws a rectangle, rounded box or ellipse in a layout and stores its pen, brush and shape type.
 * Screen painting and drawing to a report canvas share DrawShape, which asks ShapeRect for the
 * device rectangle, so both follow the same geometry and differ only in origin and resolution. The
 * same three settings are saved as numbers, written by name in the form text, and edited through a
 * sample shape inside the setup dialog.
 */
#include "reporting/layout/TSDShape.h"

#include "reporting/layout/ItemPropertyText.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/ShapePainting.h"
#include "reporting/layout/TItemPropertyReader.h"
#include "reporting/layout/dialogs/ItemSetupPosition.h"
#include "reporting/layout/dialogs/TfmShapeDesigner.h"

#include <QPainter>

TSDShape::TSDShape(ILayoutSection *section, QWidget *parent)
    : QWidget(parent)
    , TLayoutItem(this, section)
{
    resize(65, 65);
}

void TSDShape::SetShape(TShapeType value)
{
    // Each setter asks for a repaint, since the widget draws straight from these fields.
    m_shape = value;
    update();
}

void TSDShape::SetPen(const TShapePen &value)
{
    m_pen = value;
    update();
}

void TSDShape::SetBrush(const TShapeBrush &value)
{
    m_brush = value;
    update();
}

// Fits the shape type into the bounds, then maps the result to device units. A square keeps the
// top left corner, while a round square and a circle are centred. With bounds of 100 by 60 at (10,
// 20) the side is 60: a square stays at (10, 20), a circle moves to (10 + 40 / 2, 20) = (30, 20).
// The other types fill the bounds.
QRect TSDShape::ShapeRect(int pixPerInX, int pixPerInY, double leftOffset, double topOffset, int l, int t, int w, int h) const
{
    int left = l, top = t, width = w, height = h;
    const int d = qMin(w, h);
    switch (m_shape) {
    case TShapeType::stSquare:
        width = height = d;
        break;
    case TShapeType::stRoundSquare:
    case TShapeType::stCircle:
        left = l + (w - d) / 2;
        top = t + (h - d) / 2;
        width = height = d;
        break;
    default:
        break;
    }
    // Both corners are mapped and the size is taken from their difference. The right and bottom
    // edges therefore land where that page position maps to, without a separately rounded width
    // drifting away from it.
    const QPoint tl(DeviceX(left, pixPerInX, leftOffset), DeviceY(top, pixPerInY, topOffset));
    const QPoint br(DeviceX(left + width, pixPerInX, leftOffset), DeviceY(top + height, pixPerInY, topOffset));
    return QRect(tl, QSize(br.x() - tl.x(), br.y() - tl.y()));
}

void TSDShape::DrawShape(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset, int l, int t,
    int w, int h) const
{
    // Saving the painter state lets the caller draw on with its own pen, brush and composition
    // mode after the matching restore.
    canvas.save();
    canvas.setPen(ShapePainting::MakePen(m_pen.Color, m_pen.Style, m_pen.Width));
    canvas.setBrush(ShapePainting::MakeBrush(m_brush.Color, m_brush.Style));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // A one-pixel outline drawn by QPainter covers one pixel more than the rectangle's size, so 65
    // pixels of bounds need a rectangle of 64. The clamp keeps an empty box from getting a
    // negative size.
    const QRect r = ShapeRect(pixPerInX, pixPerInY, leftOffset, topOffset, l, t, w, h);
    // The rectangle's right and bottom edges are outside, as on the page.
    const QRect inner(r.topLeft(), QSize(qMax(0, r.width() - 1), qMax(0, r.height() - 1)));
    const double sx = double(pixPerInX) / LayoutUnits::ScreenPixelsPerInchX();
    const double sy = double(pixPerInY) / LayoutUnits::ScreenPixelsPerInchY();
    // The corner radius is an eighth of the shorter side in device pixels, so it grows with the
    // resolution. At screen resolution bounds of 64 by 100 give e = 64, then 64 / 4 = 16 and a
    // radius of 8.
    const int e = qMin(LayoutUnits::RoundPix(sx * w), LayoutUnits::RoundPix(sy * h));
    const double corner = LayoutUnits::RoundPix(e / 4.0) / 2.0;
    switch (m_shape) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare:
        canvas.drawRect(inner);
        break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare:
        canvas.drawRoundedRect(inner, corner, corner);
        break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
        canvas.drawEllipse(inner);
        break;
    }
    canvas.restore();
}

void TSDShape::DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset)
{
    DrawShape(canvas, pixPerInX, pixPerInY, leftOffset, topOffset, Left(), Top(), Width(), Height());
}

void TSDShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The widget's painter starts at its own top left corner, hence bounds at 0, 0 here where
    // DrawToCanvas passes the item's position in the layout.
    DrawShape(painter, LayoutUnits::ScreenPixelsPerInchX(), LayoutUnits::ScreenPixelsPerInchY(), 0, 0, 0, 0, width(),
        height());
}

void TSDShape::SaveToStrings(QStringList &lines, int xOffset, int yOffset)
{
    using namespace ItemPropertyText;
    BeginItem(lines, QStringLiteral("TSDShape"));
    AddValue(lines, QStringLiteral("PageAlign"), int(PageAlign()));
    AddValue(lines, QStringLiteral("Tag"), Tag());
    AddPosition(lines, *this, xOffset, yOffset);
    // Shape and styles are stored as their enum numbers, so reordering those enums would change
    // the meaning of saved layouts.
    AddValue(lines, QStringLiteral("ShapeType"), int(m_shape));
    AddValue(lines, QStringLiteral("BrushColor"), int(m_brush.Color));
    AddValue(lines, QStringLiteral("BrushStyle"), int(m_brush.Style));
    AddValue(lines, QStringLiteral("PenColor"), int(m_pen.Color));
    AddValue(lines, QStringLiteral("PenMode"), int(m_pen.Mode));
    AddValue(lines, QStringLiteral("PenStyle"), int(m_pen.Style));
    AddValue(lines, QStringLiteral("PenWidth"), m_pen.Width);
    AddValue(lines, QStringLiteral("IndexNo"), IndexNo());
    EndItem(lines);
}

void TSDShape::LoadFromStrings(const QStringList &lines, int &index)
{
    TItemPropertyReader reader(lines, index);
    // Guards the casts from stored numbers to enums. A number outside the range is dropped and the
    // item keeps the value it had.
    auto inRange = [](int v, int last) { return v >= 0 && v <= last; };
    QString name, value;
    while (reader.Next(name, value)) {
        // The empty branch is intended: the call has already taken the property, and the rest of
        // the chain must not see it.
        if (TItemPropertyReader::ReadItemCommon(name, value, *this)) {
        } else if (name == QLatin1String("SHAPETYPE")) {
            const int v = TItemPropertyReader::ToInt(value);
            if (inRange(v, 5))
                m_shape = TShapeType(v);
        } else if (name == QLatin1String("BRUSHCOLOR")) {
            m_brush.Color = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("BRUSHSTYLE")) {
            const int v = TItemPropertyReader::ToInt(value);
            if (inRange(v, 7))
                m_brush.Style = TBrushStyle(v);
        } else if (name == QLatin1String("PENCOLOR")) {
            m_pen.Color = TItemPropertyReader::ToInt(value);
        } else if (name == QLatin1String("PENSTYLE")) {
            const int v = TItemPropertyReader::ToInt(value);
            if (inRange(v, 6))
                m_pen.Style = TPenStyle(v);
        } else if (name == QLatin1String("PENWIDTH")) {
            m_pen.Width = TItemPropertyReader::ToInt(value);
        } else {
            // "PENMODE" is written but not read: shapes always draw in copy mode.
            reader.ReadPosition(name, value);
        }
    }
    // The fields were set directly while reading, so the position is applied and a single repaint
    // requested once the item is complete.
    reader.ApplyPosition(*this);
    update();
}

void TSDShape::WriteFormText(const QString &name, QStringList &lines)
{
    using namespace ItemPropertyText;
    using namespace PropertyValueText;
    BeginForm(lines, name, QStringLiteral("TSDShape"), *this);
    AddValue(lines, QStringLiteral("Brush.Color"), ColorToName(m_brush.Color));
    AddValue(lines, QStringLiteral("Brush.Style"), BrushStyleName(m_brush.Style));
    AddValue(lines, QStringLiteral("Pen.Color"), ColorToName(m_pen.Color));
    AddValue(lines, QStringLiteral("Pen.Mode"), PenModeName(m_pen.Mode));
    AddValue(lines, QStringLiteral("Pen.Style"), PenStyleName(m_pen.Style));
    AddValue(lines, QStringLiteral("Pen.Width"), m_pen.Width);
    AddValue(lines, QStringLiteral("Shape"), ShapeTypeName(m_shape));
    EndItem(lines);
}

bool TSDShape::ShowSetup(bool aReadOnly)
{
    TfmShapeDesigner dialog(isVisible() ? window() : nullptr);
    dialog.SetReadOnly(aReadOnly);
    ItemSetupPosition::Fill(*this, dialog.Dimensions());
    // The sample belongs to the dialog and holds the user's edits. It is read again after Execute,
    // so the dialog must stay alive until the values are copied back.
    TSDShape &sample = dialog.Sample();
    sample.SetShape(m_shape);
    sample.SetBrush(m_brush);
    TShapePen pen = m_pen;
    pen.Mode = sample.Pen().Mode; // the pen mode is not exchanged
    sample.SetPen(pen);
    dialog.UpdateSampleSettings();
    if (!dialog.Execute())
        return false;
    ItemSetupPosition::Read(*this, dialog.Dimensions());
    m_shape = sample.Shape();
    m_brush = sample.Brush();
    // Assigning the whole pen would bring in the sample's mode, so the item's own mode is kept
    // aside and put back.
    const TPenMode mode = m_pen.Mode;
    m_pen = sample.Pen();
    m_pen.Mode = mode;
    update();
    ItemSetupPosition::Realign(*this);
    return true;
}
