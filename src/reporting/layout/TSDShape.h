#pragma once

#include "reporting/layout/TLayoutItem.h"

#include <QWidget>

class TfmShapeDesigner;

// The pen and brush of a shape, in the stored units.
struct TShapePen
{
    TColor Color = LayoutColors::clBlack;
    TPenStyle Style = TPenStyle::psSolid;
    int Width = 1;
    TPenMode Mode = TPenMode::pmCopy;
    bool operator==(const TShapePen &) const = default;
};

struct TShapeBrush
{
    TColor Color = LayoutColors::clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    bool operator==(const TShapeBrush &) const = default;
};

// A line, box or ellipse of a layout.
class TSDShape : public QWidget, public TLayoutItem
{
    Q_OBJECT
public:
    explicit TSDShape(ILayoutSection *section = nullptr, QWidget *parent = nullptr);

    TChildControl Kind() const override { return TChildControl::ctShape; }

    TShapeType Shape() const { return m_shape; }
    void SetShape(TShapeType value);
    const TShapePen &Pen() const { return m_pen; }
    void SetPen(const TShapePen &value);
    const TShapeBrush &Brush() const { return m_brush; }
    void SetBrush(const TShapeBrush &value);

    // Draws the shape over the bounds (l, t, w, h) in screen pixels, mapped to
    // the canvas; the canvas pen and brush are restored afterwards.
    // The device rectangle the shape type takes of the bounds (l, t, w, h).
    QRect ShapeRect(int pixPerInX, int pixPerInY, double leftOffset, double topOffset, int l, int t, int w, int h) const;
    void DrawShape(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset, int l, int t,
        int w, int h) const;

    void SaveToStrings(QStringList &lines, int xOffset, int yOffset) override;
    void LoadFromStrings(const QStringList &lines, int &index) override;
    void WriteFormText(const QString &name, QStringList &lines) override;
    void DrawToCanvas(QPainter &canvas, int pixPerInX, int pixPerInY, double leftOffset, double topOffset) override;
    bool ShowSetup(bool aReadOnly) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TShapeType m_shape = TShapeType::stRectangle;
    TShapePen m_pen;
    TShapeBrush m_brush;
};
