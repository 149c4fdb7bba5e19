#pragma once

#include "controls/TCDSListColumn.h"

#include <memory>
#include <vector>

// The fixed set of column definitions of a list view. Definitions keep their
// address while the collection lives, so a caller may hold one.
class TCDSListColumns
{
public:
    explicit TCDSListColumns(TCDSListView *Owner = nullptr) : FOwner(Owner) {}
    TCDSListColumns(const TCDSListColumns &) = delete;
    TCDSListColumns &operator=(const TCDSListColumns &) = delete;

    // The new definition; the field name is set after the caption, so an
    // empty caption becomes the field name.
    TCDSListColumn &Add(const QString &Caption, const QString &FieldName, quint8 ColType = 0);
    TCDSListColumn &Add();
    // The first definition of that field name, letter case ignored; nullptr when none.
    TCDSListColumn *ColumnByFieldName(const QString &FieldName) const;
    // Every field name followed by "," (the last one too).
    QString CommaList() const;
    TCDSListColumn &Items(int Index) const { return *m_items.at(size_t(Index)); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Copies of Source's definitions replace these.
    void Assign(const TCDSListColumns &Source);
    TCDSListView *Owner() const { return FOwner; }

private:
    TCDSListView *FOwner;
    std::vector<std::unique_ptr<TCDSListColumn>> m_items;
};
