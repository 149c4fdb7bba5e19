#pragma once

class TItemDimensionBlock;
class TLayoutItem;

// The position exchange every item's property dialog shares: the item's
// place within the whole layout (its position plus the designer's scroll
// positions) in the designer's unit, its page alignment and its Tag.
namespace ItemSetupPosition {

void Fill(const TLayoutItem &item, TItemDimensionBlock &block);
// Left and top (less the scroll positions), page alignment and Tag; the size
// too unless the caller sets it itself. Raises Exception for an edit without
// a number.
void Read(TLayoutItem &item, const TItemDimensionBlock &block, bool withSize = true);
// The entered size in pixels.
int WidthPixels(const TItemDimensionBlock &block);
int HeightPixels(const TItemDimensionBlock &block);
// Page alignment again for the section's page width.
void Realign(TLayoutItem &item);

} // namespace ItemSetupPosition
