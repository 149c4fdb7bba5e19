/*
 * Turns the primary screen's logical resolution into whole pixels per inch for either axis, and
 * supplies the two roundings used for layout sizes, which treat exact halves differently.
 */
#include "reporting/layout/LayoutUnits.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdlib>

namespace LayoutUnits {

namespace {
int ScreenDpi(bool horizontal)
{
    // The application object is checked first, so a program without a GUI application gets 96 and
    // never asks for a screen.
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen)
        return 96;
    const qreal dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    const int whole = RoundPix(dpi);
    return whole > 0 ? whole : 96;
}
} // namespace

int ScreenPixelsPerInchX()
{
    return ScreenDpi(true);
}

int ScreenPixelsPerInchY()
{
    return ScreenDpi(false);
}

int RoundPix(double value)
{
    // Independent of the thread's rounding mode.
    const double lower = std::floor(value);
    const double diff = value - lower;
    double r;
    if (diff > 0.5)
        r = lower + 1;
    else if (diff < 0.5)
        r = lower;
    else
        r = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
    return static_cast<int>(r);
}

int MulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return 0;
    // Two ints cannot overflow the 64-bit product. For -7 * 1 / 2, q is -3 and rem -1; twice 1
    // reaches 2 and the signs differ, so q becomes -4.
    const qint64 product = qint64(value) * numerator;
    qint64 q = product / denominator;
    const qint64 rem = product % denominator;
    if (std::llabs(rem) * 2 >= std::llabs(qint64(denominator)))
        q += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

} // namespace LayoutUnits
