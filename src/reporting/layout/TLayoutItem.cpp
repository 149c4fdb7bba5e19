/*
 * Gives layout items their geometry by passing it straight to the widget behind them, so there is
 * no second copy to keep in step. Page alignment and device conversion are worked out from that
 * geometry, the section's scroll position and the screen resolution.
 */
#include "reporting/layout/TLayoutItem.h"

#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/LayoutUnits.h"

#include <QWidget>

TLayoutItem::TLayoutItem(QWidget *self, ILayoutSection *section)
    : m_self(self)
    , m_section(section)
{
}

// Deletes neither the widget nor the section; the item only points to them.
TLayoutItem::~TLayoutItem() = default;

int TLayoutItem::Left() const
{
    return m_self->x();
}

int TLayoutItem::Top() const
{
    return m_self->y();
}

int TLayoutItem::Width() const
{
    return m_self->width();
}

int TLayoutItem::Height() const
{
    return m_self->height();
}

void TLayoutItem::SetLeft(int value)
{
    m_self->move(value, m_self->y());
}

void TLayoutItem::SetTop(int value)
{
    m_self->move(m_self->x(), value);
}

void TLayoutItem::SetWidth(int value)
{
    m_self->resize(qMax(0, value), m_self->height());
}

void TLayoutItem::SetHeight(int value)
{
    m_self->resize(m_self->width(), qMax(0, value));
}

// Sets all four values in one geometry change; like the single setters, it raises negative sizes
// to 0.
void TLayoutItem::SetBounds(int left, int top, int width, int height)
{
    m_self->setGeometry(left, top, qMax(0, width), qMax(0, height));
}

int TLayoutItem::HorzScroll() const
{
    return m_section ? m_section->HorzScrollPos() : 0;
}

int TLayoutItem::VertScroll() const
{
    return m_section ? m_section->VertScrollPos() : 0;
}

// Centre and right depend on the current width, so call this again after the width changes. For an
// 8 inch page at 96 pixels per inch, scroll 20 and width 100, left is -20, centre 334 - 20 = 314
// and right 748 - 100 = 648.
void TLayoutItem::RealignToPage(double pageWidthInch)
{
    const int s = HorzScroll();
    const double p = LayoutUnits::ScreenPixelsPerInchX();
    switch (m_pageAlign) {
    case TPageAlign::paNone:
        break;
    case TPageAlign::paLeft:
        SetLeft(-s);
        break;
    case TPageAlign::paCenter:
        SetLeft(LayoutUnits::RoundPix((pageWidthInch * p - Width()) / 2) - s);
        break;
    case TPageAlign::paRight:
        SetLeft(LayoutUnits::RoundPix((pageWidthInch - s / p) * p) - Width());
        break;
    }
}

// Scales from screen to canvas resolution and rounds once, after the offset is added. With a 96
// pixel screen and a 600 pixel canvas, v = 48 and an offset of 0.5 inch give 300 + 300 = 600.
int TLayoutItem::DeviceX(double v, int pixPerInX, double leftOffset)
{
    const double sx = double(pixPerInX) / LayoutUnits::ScreenPixelsPerInchX();
    return LayoutUnits::RoundPix(sx * v + pixPerInX * leftOffset);
}

int TLayoutItem::DeviceY(double v, int pixPerInY, double topOffset)
{
    const double sy = double(pixPerInY) / LayoutUnits::ScreenPixelsPerInchY();
    return LayoutUnits::RoundPix(sy * v + pixPerInY * topOffset);
}
