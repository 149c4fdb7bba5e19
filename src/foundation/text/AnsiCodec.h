#pragma once

#include <QByteArray>
#include <QString>

// The 8-bit text of interface records, export files, log files and layout
// streams is Windows-1252 ("the ANSI code page"). Qt 6 has no codec for it.
namespace AnsiCodec
{
// Characters Windows-1252 cannot hold become '?' (one per code point).
QByteArray ToAnsi(QStringView text);
QString FromAnsi(const QByteArray &bytes);
QString FromAnsi(const char *bytes, qsizetype length);
// The byte for one character, '?' when unmappable.
char ToAnsiChar(QChar ch);
} // namespace AnsiCodec
