/*
 * Plays a recorded picture onto a transparent image of fixed print density, stretching it
 * separately in each direction to fill the requested size.
 */
#include "reporting/engines/MetaFileImage.h"

#include <QPainter>
#include <QPicture>

#include <cmath>

namespace MetaFileImage
{
QImage Render(const QPicture &picture, const QSizeF &inches)
{
    const QRect own = picture.boundingRect();
    const QSize size(std::lround(inches.width() * kDotsPerInch), std::lround(inches.height() * kDotsPerInch));
    if (own.isEmpty() || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Qt wants dots per metre: 96 dots per inch become 96 / 0.0254, rounded to 3780.
    image.setDotsPerMeterX(std::lround(picture.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(std::lround(picture.logicalDpiY() / 0.0254));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(double(size.width()) / own.width(), double(size.height()) / own.height());
    // Moves the picture's top left corner to 0,0 before the scaling applies, so drawings that
    // start elsewhere are not cut off.
    painter.translate(-own.topLeft());
    painter.drawPicture(0, 0, picture);
    return image;
}
} // namespace MetaFileImage
