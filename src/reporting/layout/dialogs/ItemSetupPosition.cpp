/*
 * Carries an item's bounds between layout pixels and the dimension block of a dialog. Fill adds
 * the section's scroll positions to the item's place and Read takes them off again, so both must
 * see the same scroll state for an unedited position to come back. An item without a section
 * counts as unscrolled and is shown in inches.
 */
#include "reporting/layout/dialogs/ItemSetupPosition.h"

#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/TLayoutItem.h"
#include "reporting/layout/dialogs/TItemDimensionBlock.h"

namespace ItemSetupPosition {

namespace {
int HorzScroll(const TLayoutItem &item)
{
    return item.Section() ? item.Section()->HorzScrollPos() : 0;
}

int VertScroll(const TLayoutItem &item)
{
    return item.Section() ? item.Section()->VertScrollPos() : 0;
}
} // namespace

void Fill(const TLayoutItem &item, TItemDimensionBlock &block)
{
    const double px = LayoutUnits::ScreenPixelsPerInchX();
    const double py = LayoutUnits::ScreenPixelsPerInchY();
    // With 96 pixels per inch, Left 96 and a scroll position of 48 give (96 + 48) / 96 = 1.5
    // inches.
    const double l = (item.Left() + HorzScroll(item)) / px;
    const double t = (item.Top() + VertScroll(item)) / py;
    const double w = item.Width() / px;
    const double h = item.Height() / py;
    if (item.Section() && item.Section()->ScaleType() == TScaleType::stCentimeters)
        block.SetDimAsCm(l * 2.54, t * 2.54, w * 2.54, h * 2.54);
    else
        block.SetDimAsIn(l, t, w, h);
    block.SetPageAlign(item.PageAlign());
    block.SetCompTag(item.Tag());
}

int WidthPixels(const TItemDimensionBlock &block)
{
    return LayoutUnits::RoundPix(LayoutUnits::ScreenPixelsPerInchX() * block.WidthAsIn());
}

int HeightPixels(const TItemDimensionBlock &block)
{
    return LayoutUnits::RoundPix(LayoutUnits::ScreenPixelsPerInchY() * block.HeightAsIn());
}

void Read(TLayoutItem &item, const TItemDimensionBlock &block, bool withSize)
{
    const double px = LayoutUnits::ScreenPixelsPerInchX();
    const double py = LayoutUnits::ScreenPixelsPerInchY();
    // The reverse of Fill: 96 * (1.5 - 48 / 96) gives 96 again. The block answers in inches
    // whichever unit it shows, so no unit test is needed.
    const int left = LayoutUnits::RoundPix(px * (block.LeftAsIn() - HorzScroll(item) / px));
    const int top = LayoutUnits::RoundPix(py * (block.TopAsIn() - VertScroll(item) / py));
    // The edits needed are read before SetBounds runs, so an exception from one leaves the item
    // unchanged.
    if (withSize)
        item.SetBounds(left, top, WidthPixels(block), HeightPixels(block));
    else
        item.SetBounds(left, top, item.Width(), item.Height());
    item.SetPageAlign(block.PageAlign());
    item.SetTag(block.CompTag());
}

void Realign(TLayoutItem &item)
{
    // Without a section, a page width of 7.25 inches is assumed.
    item.RealignToPage(item.Section() ? item.Section()->PageWidthInch() : 7.25);
}

} // namespace ItemSetupPosition
