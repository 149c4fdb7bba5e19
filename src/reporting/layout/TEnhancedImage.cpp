/*
 * Shows a picture in a widget, placing it from the top left corner. The setters only store a value
 * and ask for a repaint; each paint works out the target rectangle anew, so a changed widget size
 * needs no extra handling.
 */
#include "reporting/layout/TEnhancedImage.h"

#include <QPainter>

TEnhancedImage::TEnhancedImage(QWidget *parent)
    : QWidget(parent)
{
    resize(105, 105);
}

void TEnhancedImage::SetPicture(const TLayoutPicture &picture)
{
    m_picture = picture;
    update();
}

void TEnhancedImage::SetStretch(bool value)
{
    m_stretch = value;
    update();
}

void TEnhancedImage::SetProportional(bool value)
{
    m_proportional = value;
    update();
}

QRect TEnhancedImage::DestRect() const
{
    const int pw = m_picture.Width();
    const int ph = m_picture.Height();
    if (!m_stretch && !m_proportional)
        return QRect(0, 0, pw, ph);
    // Covers plain stretching, and also keeps a zero picture size away from the divisions below.
    if (!m_proportional || pw <= 0 || ph <= 0)
        return rect();
    int w = width();
    int h = height();
    // Proportional shrinks a picture larger than the control and, with
    // Stretch, also enlarges a smaller one.
    if (m_stretch || pw > w || ph > h) {
        // The side with the smaller scale decides. A 210 x 100 picture in a 105 x 105 control has
        // scales 0.5 and 1.05, so the width stays 105 and the height becomes 50.
        if (double(h) / ph >= double(w) / pw)
            h = int(double(w) * ph / pw);
        else
            w = int(double(h) * pw / ph);
    } else {
        w = pw;
        h = ph;
    }
    return QRect(0, 0, w, h);
}

void TEnhancedImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_picture.Draw(painter, DestRect());
}
