#pragma once
// The items of a translated list (a combo's choices, say): one named string whose lines
// are the items.

#include <QtCore/QString>
#include <QtCore/QStringList>

// The lines (CR, LF or CRLF separated) of StringName in the current language and country,
// else those of Default; placeholders resolved as LookupString resolves them.
QStringList TranslatedItemList(const QString& StringName, const QString& Default);
