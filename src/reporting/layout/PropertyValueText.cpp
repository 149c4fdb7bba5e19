/*
 * Converts property values to the texts kept in layouts and parses such texts back. Enumerations
 * and colours are turned into names by table lookup, with a number as the fallback, while numbers
 * are parsed strictly and raise EConvertError instead of yielding a default. The remaining
 * functions take lines and lists apart or join them, and the quoting and comma-text pairs are
 * built so that reading undoes writing. Nothing here keeps state between calls, so the functions
 * can be used in any order.
 */
#include "reporting/layout/PropertyValueText.h"

#include "reporting/layout/EConvertError.h"

#include <array>
#include <cmath>

namespace PropertyValueText {

namespace {

struct TColorName
{
    TColor value;
    const char *name;
};

// Searched by exact value, so the order of the entries does not matter. The numbers are $00BBGGRR,
// which is why 0x0000FF is red and 0xFF0000 blue.
constexpr std::array<TColorName, 22> kColorNames{{
    {0x000000, "clBlack"}, {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
    {0x800000, "clNavy"}, {0x800080, "clPurple"}, {0x808000, "clTeal"}, {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"}, {0x00FF00, "clLime"}, {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"}, {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"}, {0xF0CAA6, "clSkyBlue"}, {0xF0FBFF, "clCream"}, {0xA4A0A0, "clMedGray"},
    {0x1FFFFFFF, "clNone"}, {0x20000000, "clDefault"},
}};

// System colours $FF000000 + index; 25 has no name.
constexpr std::array<const char *, 31> kSystemColorNames{{
    "clScrollBar", "clBackground", "clActiveCaption", "clInactiveCaption", "clMenu", "clWindow",
    "clWindowFrame", "clMenuText", "clWindowText", "clCaptionText", "clActiveBorder", "clInactiveBorder",
    "clAppWorkSpace", "clHighlight", "clHighlightText", "clBtnFace", "clBtnShadow", "clGrayText",
    "clBtnText", "clInactiveCaptionText", "clBtnHighlight", "cl3DDkShadow", "cl3DLight", "clInfoText",
    "clInfoBk", nullptr, "clHotLight", "clGradientActiveCaption", "clGradientInactiveCaption",
    "clMenuHighlight", "clMenuBar",
}};

// A number outside the table is written in decimal instead of failing, so a style stored as 12
// comes out as "12".
template <size_t N>
QString NameAt(const std::array<const char *, N> &names, int index)
{
    if (index < 0 || size_t(index) >= N)
        return QString::number(index);
    return QString::fromLatin1(names[size_t(index)]);
}

[[noreturn]] void RaiseInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

QString ColorToName(TColor color)
{
    for (const TColorName &c : kColorNames)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    // The unsigned view lets the system colour mask and the hexadecimal output work on negative
    // values. Index 25 has no name and falls through to "$FF000019", which TextToInt turns back
    // into the same number.
    const quint32 u = quint32(color);
    if ((u & 0xFFFFFF00u) == 0xFF000000u) {
        const quint32 index = u & 0xFFu;
        if (index < kSystemColorNames.size() && kSystemColorNames[index])
            return QString::fromLatin1(kSystemColorNames[index]);
    }
    return QLatin1Char('$') + QString::number(u, 16).toUpper();
}

QString BrushStyleName(TBrushStyle style)
{
    // The position in the array is the enumerator's number, so both lists must keep the same
    // order. The same holds for the other name tables below.
    static const std::array<const char *, 8> names{
        {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}};
    return NameAt(names, int(style));
}

QString ShapeTypeName(TShapeType shape)
{
    static const std::array<const char *, 6> names{
        {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"}};
    return NameAt(names, int(shape));
}

QString PenStyleName(TPenStyle style)
{
    static const std::array<const char *, 7> names{
        {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
    return NameAt(names, int(style));
}

QString PenModeName(TPenMode mode)
{
    static const std::array<const char *, 16> names{
        {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
         "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"}};
    return NameAt(names, int(mode));
}

QString PageAlignName(TPageAlign align)
{
    static const std::array<const char *, 4> names{{"paNone", "paLeft", "paCenter", "paRight"}};
    return NameAt(names, int(align));
}

QString FontStylesText(TFontStyles styles)
{
    // The names come out in this fixed order however the set was built, so equal sets give equal
    // texts.
    QStringList names;
    if (styles.testFlag(TFontStyle::fsBold))
        names << QStringLiteral("fsBold");
    if (styles.testFlag(TFontStyle::fsItalic))
        names << QStringLiteral("fsItalic");
    if (styles.testFlag(TFontStyle::fsUnderline))
        names << QStringLiteral("fsUnderline");
    if (styles.testFlag(TFontStyle::fsStrikeOut))
        names << QStringLiteral("fsStrikeOut");
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString BoolToText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool TextToBool(const QString &text)
{
    // The text is not trimmed, so " TRUE" is false, and so is the "Y" that YesNo writes.
    return text.toUpper() == QLatin1String("TRUE");
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

QString QuoteText(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        out += c;
        if (c == QLatin1Char('\''))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString UnquoteText(const QString &text)
{
    // Without this case the loop would drop the first apostrophe of '' and keep the second as
    // text.
    if (text.isEmpty() || text == QLatin1String("''"))
        return {};
    QString out;
    out.reserve(text.size());
    // For 'it''s' the opening apostrophe is dropped and the i after it kept, the third apostrophe
    // is kept because it follows the second, and the closing one has nothing after it to keep.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\'')) {
            ++i;
            if (i < text.size())
                out += text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

qint64 HexToInt(const QString &text)
{
    bool ok = false;
    // Qt's parser accepts signs, surrounding blanks and a 0x prefix, so these are refused
    // separately below. The result is not wrapped to 32 bits: "FFFFFFFF" gives 4294967295 here,
    // but -1 as "$FFFFFFFF" in TextToInt.
    const qint64 v = text.toLongLong(&ok, 16);
    if (!ok || text.isEmpty() || text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))
        || text.contains(QLatin1Char(' ')) || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        RaiseInteger(QLatin1Char('$') + text);
    return v;
}

int TextToInt(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$'))) {
        const QString digits = t.mid(1);
        // "$FF000008" parses as 4278190088 and is wrapped below to -16777208, the value of
        // clWindowText. The test of the first digit refuses a sign after the dollar, as in "$-1".
        v = digits.toLongLong(&ok, 16);
        ok = ok && !digits.isEmpty() && digits[0].isLetterOrNumber();
        // $FFFFFFFF and the like are 32-bit values with the sign bit set.
        if (ok && v > 0x7FFFFFFF && v <= 0xFFFFFFFFLL)
            v = qint32(quint32(v));
    } else {
        v = t.toLongLong(&ok, 10);
    }
    // The range is checked after the wrap, so "$1FFFFFFFF" raises, and so does decimal 4294967295,
    // which is never wrapped.
    if (!ok || t.isEmpty() || v < INT32_MIN || v > INT32_MAX)
        RaiseInteger(text);
    return int(v);
}

double TextToFloat(const QString &text)
{
    QString t = text.trimmed();
    // Every comma is replaced, so "1,5" reads as 1.5 and "1,234" as 1.234, while "1,234.5" ends up
    // with two points and raises.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QString FloatToText(double value)
{
    // Negative zero compares equal to 0 too, so it is written without its sign.
    if (value == 0)
        return QStringLiteral("0");
    // QString::number never uses the locale.
    return QString::number(value, 'g', 15).toUpper();
}

void SplitNameValue(const QString &line, QChar separator, QString &name, QString &value)
{
    // Only the first separator counts: " name = a=b " split at "=" gives "NAME" and "a=b".
    const qsizetype p = line.indexOf(separator);
    if (p < 0) {
        name.clear();
        value.clear();
        return;
    }
    name = line.left(p).trimmed().toUpper();
    value = line.mid(p + 1).trimmed();
}

void NextField(const QString &text, QChar separator, QString &field, QString &rest)
{
    const qsizetype p = text.indexOf(separator);
    if (p < 0) {
        field = text;
        rest.clear();
        return;
    }
    // The field is set before text is read again, so field must not be the same string as text.
    // rest is set last and may be, which lets a caller consume a string field by field. "a," and
    // "a" both leave rest empty.
    field = text.left(p);
    rest = text.mid(p + 1);
}

QString CommaText(const QStringList &items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const QString &item : items) {
        // An empty item must be quoted, or a list holding one empty item would give the same text
        // as an empty list.
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (!quote) {
            parts << item;
            continue;
        }
        QString q = item;
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        parts << QLatin1Char('"') + q + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(','));
}

QStringList FromCommaText(const QString &text)
{
    QStringList out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && text[i].unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    // Blanks separate items just as commas do, so "a b" gives two items. The text a, "b ""c""" ,
    // gives a, then b "c", then an empty item for the last comma. A quotation mark that is never
    // closed takes in everything up to the end.
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i].unicode() > ' ' && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        out << item;
        skipBlanks();
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            // A comma at the very end announces one more item, but the loop stops before reading
            // it, so the empty item is added here.
            if (i >= n)
                out << QString();
        }
    }
    return out;
}

QString RepairFieldBrackets(const QString &text)
{
    QString out = text;
    out.replace(QString(QChar(0x81)) + QChar(0xE1), QString(QChar(0xAB)));
    out.replace(QString(QChar(0x81)) + QChar(0xE2), QString(QChar(0xBB)));
    return out;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // start marks the beginning of the current line. "a", CR LF, LF, "b" gives "a", "" and "b":
    // the LF after a CR is skipped as part of the same break, while the second LF ends an empty
    // line.
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            ++i;
            start = i;
            continue;
        }
        ++i;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

} // namespace PropertyValueText
