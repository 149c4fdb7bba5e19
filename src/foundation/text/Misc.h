#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "foundation/text/ParseStr.h"

// Text helpers every unit calls. Numbers, day numbers and system routines of
// the same unit are declared in MiscDates.h, MiscNumbers.h and MiscSystem.h.
namespace Misc
{
using IntArray = QList<qint32>;

// Fills "%1".."%n" from the TAB-separated values of args. "%%" writes one
// "%", "%0" and "%" before a non-digit stay as written, a missing value
// writes nothing; inserted values are not scanned again. Values pass
// through the ANSI code page.
QString FormatTabArgs(const QString &templ, const QString &args);

// Without leading and trailing blanks and carriage returns (tabs and line feeds stay).
QString TrimBlanks(const QString &s);
QString UpperStr(const QString &s); // ASCII letters only
QString RepeatChar(QChar ch, int count);
QString PadRight(const QString &s, int width);
QString ZeroPad(const QString &s, int width);
void OverlayStr(const QString &source, QString &dest, int index);
void OverlayAnsiStr(const QString &source, QByteArray &dest, int index);
QString MixedCase(const QString &s);
// With "," the value is put between double quotes, quotes inside doubled;
// with any other separator it is written as it is.
void AppendCSVField(const QString &value, QString &line, const QString &separator, bool firstField);
bool IsAlphaStr(const QString &s);
bool IsDigitStr(const QString &s);
bool IsAlphaNumStr(const QString &s);
} // namespace Misc
