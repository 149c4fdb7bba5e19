#pragma once

#include "reporting/layout/LayoutTypes.h"

#include <QString>
#include <QStringList>

// Property values and their texts, as layout items write them into their
// property text and their form-definition text, and read them back.
namespace PropertyValueText {

// "clMedGray" for the named colours and system colours, else "$" and the
// upper-case hexadecimal digits without leading zeros ("$123456").
QString ColorToName(TColor color);
QString BrushStyleName(TBrushStyle style);
QString ShapeTypeName(TShapeType shape);
QString PenStyleName(TPenStyle style);
QString PenModeName(TPenMode mode);
QString PageAlignName(TPageAlign align);
// "[fsBold,fsUnderline]"; the empty set gives "[]".
QString FontStylesText(TFontStyles styles);

QString BoolToText(bool value); // "TRUE" / "FALSE"
bool TextToBool(const QString &text); // true exactly for "TRUE" in any letter case
QString YesNo(bool value); // "Y" / "N"

// Wrapped in apostrophes, inner apostrophes doubled.
QString QuoteText(const QString &text);
// "" and "''" give ""; otherwise each apostrophe is dropped and the character
// after it kept as it is, so an unquoted text passes unchanged.
QString UnquoteText(const QString &text);

// The text read as a hexadecimal number; raises EConvertError for other digits.
qint64 HexToInt(const QString &text);
// A decimal integer (a leading "$" reads hexadecimal); raises EConvertError.
int TextToInt(const QString &text);
// A number written with "." or "," as the decimal separator; raises EConvertError.
double TextToFloat(const QString &text);
// Up to 15 significant digits, always with "." whatever the locale, so a
// layout written anywhere is read anywhere.
QString FloatToText(double value);

// Splits line at its first separator: the name trimmed and upper-cased, the
// value trimmed. Without a separator both are empty.
void SplitNameValue(const QString &line, QChar separator, QString &name, QString &value);
// The text up to the first separator becomes field, the text after it rest;
// without a separator the whole text is the field and rest is empty.
void NextField(const QString &text, QChar separator, QString &field, QString &rest);

// Items separated by commas; an item holding a blank, comma or quotation mark
// (or an empty one) is enclosed in quotation marks, inner ones doubled.
QString CommaText(const QStringList &items);
QStringList FromCommaText(const QString &text);

// Text from wrongly decoded sources: the two-character sequences U+0081 U+00E1
// and U+0081 U+00E2 that stand for the field brackets become "«" and "»".
QString RepairFieldBrackets(const QString &text);

// Lines of a text broken at CR LF, CR or LF; a final line break ends the last
// line and adds none. An empty text has no line.
QStringList SplitLines(const QString &text);

} // namespace PropertyValueText
