/*
 * Appends the lines of an item's property text and form text to a list the caller owns. A property
 * text is opened by BeginItem, filled by the value functions and closed by EndItem, while
 * BeginForm writes a header and the bounds in one call. Values all go through the string form of
 * AddValue, so the indentation and the equals sign are set in one place.
 */
#include "reporting/layout/ItemPropertyText.h"

#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TLayoutItem.h"

namespace ItemPropertyText {

void BeginItem(QStringList &lines, const QString &classWord)
{
    if (!lines.isEmpty())
        lines << QString();
    lines << QStringLiteral("object : ") + classWord;
}

void AddValue(QStringList &lines, const QString &name, const QString &value)
{
    lines << QStringLiteral("  ") + name + QStringLiteral(" = ") + value;
}

void AddValue(QStringList &lines, const QString &name, int value)
{
    AddValue(lines, name, QString::number(value));
}

// Has its own name because a bool passed to AddValue would otherwise be taken as an int and print
// 1 or 0; the header deletes that overload.
void AddBool(QStringList &lines, const QString &name, bool value)
{
    AddValue(lines, name, PropertyValueText::BoolToText(value));
}

void AddPosition(QStringList &lines, const TLayoutItem &item, int xOffset, int yOffset)
{
    const double px = LayoutUnits::ScreenPixelsPerInchX();
    const double py = LayoutUnits::ScreenPixelsPerInchY();
    // The inch values are computed from the shifted pixels, so the offsets count in both: at 96
    // pixels per inch, a left of 90 with an offset of 6 gives 96 pixels and 1 inch.
    const int left = item.Left() + xOffset;
    const int top = item.Top() + yOffset;
    AddValue(lines, QStringLiteral("Left"), left);
    AddValue(lines, QStringLiteral("Top"), top);
    AddValue(lines, QStringLiteral("Width"), item.Width());
    AddValue(lines, QStringLiteral("Height"), item.Height());
    AddValue(lines, QStringLiteral("LeftInch"), PropertyValueText::FloatToText(left / px));
    AddValue(lines, QStringLiteral("TopInch"), PropertyValueText::FloatToText(top / py));
    AddValue(lines, QStringLiteral("WidthInch"), PropertyValueText::FloatToText(item.Width() / px));
    AddValue(lines, QStringLiteral("HeightInch"), PropertyValueText::FloatToText(item.Height() / py));
}

void EndItem(QStringList &lines)
{
    lines << QStringLiteral("end");
}

void BeginForm(QStringList &lines, const QString &name, const QString &classWord, const TLayoutItem &item)
{
    // Unlike BeginItem, this puts no empty line before the header, even when lines already holds
    // text.
    lines << QStringLiteral("object ") + name + QStringLiteral(": ") + classWord;
    AddValue(lines, QStringLiteral("Left"), item.Left());
    AddValue(lines, QStringLiteral("Top"), item.Top());
    AddValue(lines, QStringLiteral("Width"), item.Width());
    AddValue(lines, QStringLiteral("Height"), item.Height());
}

} // namespace ItemPropertyText
