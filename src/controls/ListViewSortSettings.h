#pragma once
// The three sort levels of a list kept per user under a registry key ("Col1", "Col2",
// "Col3": signed 1-based column numbers, negative descending, 0 no level).

#include <array>

#include <QtCore/QString>

class TCDSListView;

namespace ListViewSortSettings {

using TLevels = std::array<int, 3>;

// Clears the list's first three levels, then fills them from the key when it exists
// (never created here); a 0 or a level on an excluded column is skipped and the next
// saved level takes its place.
void LoadListViewSortSettings(TCDSListView &ListView, const QString &Key);

// Empty levels are closed up: "Then By" moves up into an empty level before it.
TLevels CloseGaps(TLevels Levels);

// Writes the levels under the key (created when missing).
void SaveListViewSortSettings(const QString &Key, const TLevels &Levels);

} // namespace ListViewSortSettings
