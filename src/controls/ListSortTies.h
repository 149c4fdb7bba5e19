#pragma once
// A list's chosen sort levels followed by fixed tie-breaking fields, so that rows with
// equal values keep a known order instead of the dataset's storage order.

#include <QtCore/QString>
#include <QtCore/QStringList>

class TCDSListView;

namespace ListSortTies {

// Sorts the list's dataset by its sort levels (descending levels through a named index
// whose name starts with IndexPrefix), then by TieFields; the selected record stays
// selected.
void SortWithTies(TCDSListView &List, const QStringList &TieFields, const QString &IndexPrefix);

} // namespace ListSortTies
