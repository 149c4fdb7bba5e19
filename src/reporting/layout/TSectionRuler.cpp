/*
 * Draws a ruler whose ticks are worked out anew at each paint from the start position, the unit
 * and the widget's size. The setters store their value and request a repaint; paintEvent then
 * takes the list from Ticks and draws it. Ticks reads only the start in units, never the pixel
 * start. The two start setters convert with the orientation and unit in force at the call, so
 * those belong first.
 */
#include "reporting/layout/TSectionRuler.h"

#include "reporting/layout/LayoutColor.h"
#include "reporting/layout/LayoutUnits.h"

#include <QPainter>

TSectionRuler::TSectionRuler(QWidget *parent)
    : QWidget(parent)
    , m_pixelsPerInchX(LayoutUnits::ScreenPixelsPerInchX())
    , m_pixelsPerInchY(LayoutUnits::ScreenPixelsPerInchY())
{
    resize(40, 14);
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSectionRuler::SetRulerType(TSecRulerType value)
{
    m_rulerType = value;
    update();
}

void TSectionRuler::SetScaleType(TScaleType value)
{
    m_scaleType = value;
    // An inch is cut into sixteenths, a centimeter into millimeters.
    m_partsPerUnit = value == TScaleType::stInches ? 16 : 10;
    update();
}

void TSectionRuler::SetShowNumerics(bool value)
{
    m_showNumerics = value;
    update();
}

void TSectionRuler::SetStartAt(double value)
{
    if (value == m_startAt)
        return;
    m_startAt = value;
    const double p = AxisPixelsPerInch();
    m_startAtPix = m_scaleType == TScaleType::stInches ? LayoutUnits::RoundPix(value * p) : LayoutUnits::RoundPix(value * p / 2.54);
    update();
}

void TSectionRuler::SetStartAtPix(int value)
{
    m_startAtPix = value;
    const double p = AxisPixelsPerInch();
    m_startAt = m_scaleType == TScaleType::stInches ? value / p : value / p * 2.54;
    update();
}

void TSectionRuler::SetColor(TColor value)
{
    m_color = value;
    update();
}

int TSectionRuler::AxisPixelsPerInch() const
{
    return m_rulerType == TSecRulerType::rtHorizontal ? m_pixelsPerInchX : m_pixelsPerInchY;
}

QList<TSectionRuler::TTick> TSectionRuler::Ticks() const
{
    QList<TTick> ticks;
    const double p = AxisPixelsPerInch();
    // Centimeters: every position, the start included, shrinks by 2.54.
    const double div = m_scaleType == TScaleType::stInches ? 1.0 : 2.54;
    const int extent = m_rulerType == TSecRulerType::rtHorizontal ? width() : height();
    const int parts = m_partsPerUnit;
    // Gives 16 / 4 = 4, a longer tick each quarter inch, or 10 / 4 = 2, one every second
    // millimeter. The lower bound of 1 keeps the modulo below from dividing by zero.
    const int longEvery = qMax(1, parts / 4);
    // Counting begins at unit 0 even when the ruler starts later, so earlier ticks get negative
    // positions: at 96 pixels per inch and a start of 2, unit 0 lies at -192 and unit 2 at 0.
    for (int a = 0; (a * p - p * m_startAt) / div < extent; ++a) {
        const double base = a * p - p * m_startAt;
        ticks << TTick{LayoutUnits::RoundPix(base / div), 12, m_showNumerics ? a : -1};
        for (int f = 1; f < parts; ++f) {
            // Rounded from the exact sum, so errors don't pile up from tick to tick.
            const int pos = LayoutUnits::RoundPix((base + f * p / parts) / div);
            ticks << TTick{pos, f % longEvery == 0 ? 8 : 4, -1};
        }
    }
    return ticks;
}

void TSectionRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor back = LayoutColor::ToQColor(m_color);
    painter.fillRect(rect(), back);
    painter.setPen(QPen(Qt::black, 0));
    painter.setFont(font());
    const bool horizontal = m_rulerType == TSecRulerType::rtHorizontal;
    const int ascent = painter.fontMetrics().ascent();
    for (const TTick &t : Ticks()) {
        if (horizontal) {
            painter.drawLine(t.Pos, height() - t.Length, t.Pos, height());
            if (t.Number >= 0)
                painter.drawText(t.Pos + 2, ascent, QString::number(t.Number));
        } else {
            painter.drawLine(width() - t.Length, t.Pos, width(), t.Pos);
            if (t.Number >= 0)
                painter.drawText(0, t.Pos + ascent, QString::number(t.Number));
        }
    }
}
