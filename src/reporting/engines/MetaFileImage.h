#pragma once

#include <QImage>
#include <QSizeF>

class QPicture;

namespace MetaFileImage
{
// Charts are printed at this many dots per inch.
constexpr int kDotsPerInch = 300;

// A recorded drawing stretched to a size in inches, as an image of
// kDotsPerInch. A picture played straight onto a high-resolution PDF or
// printer painter resolves its point-sized fonts and positions against that
// device and comes out misplaced and oversized, so it is played here onto an
// image that has the picture's own resolution.
QImage Render(const QPicture &picture, const QSizeF &inches);
} // namespace MetaFileImage
