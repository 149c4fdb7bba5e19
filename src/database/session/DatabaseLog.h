#pragma once

#include <QString>

// The connection layer's way into the process log. Kept in one place so the
// pools, aliases and connection modules share one format and one sink.
namespace DatabaseLog
{
// Priorities as the rest of the program uses them: 0 progress, 1 detail,
// 2 caught errors, 9 critical.
// Prefix (a session's mark) comes before the text, masked with it.
void Add(int Priority, const QString &Text, const QString &Prefix = QString());
// A text masked already (LogMasking::MaskSecrets), after a prefix that is too.
void AddMasked(int Priority, const QString &MaskedText, const QString &MaskedPrefix = QString());
// Whether the log keeps lines of this priority.
bool Keeps(int Priority);
}
