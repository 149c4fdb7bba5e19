/*
 * Moves a list's three sort levels between the per-user store and the list. Loading compacts the
 * levels as it reads them; saving writes them exactly as given, so a caller that wants no gaps
 * runs CloseGaps first.
 */
#include "controls/ListViewSortSettings.h"

#include "controls/TCDSListView.h"
#include "platform/RegistryStore.h"

#include <cstdlib>

namespace ListViewSortSettings {

namespace {
QString ValuePath(const QString &Key, int Level)
{
    return RegistryStore::KeyPath(Key) + QStringLiteral("/Col") + QString::number(Level + 1);
}
} // namespace

void LoadListViewSortSettings(TCDSListView &ListView, const QString &Key)
{
    // Cleared before the key is looked for, so a missing key leaves these levels empty rather than
    // at their former values.
    for (int i = 0; i < 3; ++i)
        ListView.SortBy[size_t(i)] = 0;
    auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    if (!RegistryStore::KeyExists(*store, Key))
        return;
    int next = 0;
    for (int i = 0; i < 3; ++i) {
        const int value = store->value(ValuePath(Key, i), 0).toInt();
        const int column = std::abs(value) - 1; // the definition index
        if (value == 0 || (column >= 0 && column < int(ListView.ExcludedColumns().size()) && ListView.ExcludedColumns().test(size_t(column))))
            continue;
        // The target index advances only for accepted levels: saved values 0, -4, 2 load as -4, 2,
        // 0 when neither column is excluded.
        ListView.SortBy[size_t(next++)] = value;
    }
}

TLevels CloseGaps(TLevels Levels)
{
    // The lower gap is closed first so that one pass is enough: 0, 0, 5 becomes 0, 5, 0 and then
    // 5, 0, 0.
    if (Levels[1] == 0 && Levels[2] != 0) {
        Levels[1] = Levels[2];
        Levels[2] = 0;
    }
    if (Levels[0] == 0 && (Levels[1] != 0 || Levels[2] != 0)) {
        Levels[0] = Levels[1];
        Levels[1] = Levels[2];
        Levels[2] = 0;
    }
    return Levels;
}

void SaveListViewSortSettings(const QString &Key, const TLevels &Levels)
{
    auto store = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    for (int i = 0; i < 3; ++i)
        store->setValue(ValuePath(Key, i), Levels[size_t(i)]);
    store->sync();
}

} // namespace ListViewSortSettings
