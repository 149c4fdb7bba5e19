/*
 * Reads an item's property lines one by one and sorts out the properties that the kinds of item
 * have in common. The caller's index is advanced in place, so reading can go on from there with
 * the next item. Position values are only collected while lines are read; ApplyPosition() has to
 * be called afterwards to move the item.
 */
#include "reporting/layout/TItemPropertyReader.h"

#include "reporting/layout/ILayoutSection.h"
#include "reporting/layout/LayoutUnits.h"
#include "reporting/layout/PropertyValueText.h"
#include "reporting/layout/TLayoutItem.h"

// Both arguments are kept as references, so the list and the index must outlive the reader.
TItemPropertyReader::TItemPropertyReader(const QStringList &lines, int &index)
    : m_lines(lines)
    , m_index(index)
{
}

bool TItemPropertyReader::Next(QString &name, QString &value)
{
    while (m_index >= 0 && m_index < m_lines.size()) {
        const QString &line = m_lines[m_index];
        const QString key = line.trimmed().toUpper();
        if (key == QLatin1String("END")) {
            ++m_index;
            return false;
        }
        // The space or colon is part of the test, so a property whose name merely begins with
        // "object" is not taken for a header. The index stays on the header for whoever reads the
        // next item.
        if (key.startsWith(QLatin1String("OBJECT ")) || key.startsWith(QLatin1String("OBJECT:")))
            return false;
        ++m_index;
        PropertyValueText::SplitNameValue(line, QLatin1Char('='), name, value);
        // Lines without a name, such as blank ones, are skipped.
        if (!name.isEmpty())
            return true;
    }
    return false;
}

// Meant to be called right after Next() returned the "{" value, when the index already stands on
// the first line of the block. Lines keep their indentation, and "end" or "object" inside the
// block is ordinary text. Without a closing "}" the block runs to the end of the list.
QStringList TItemPropertyReader::TakeBlock()
{
    QStringList block;
    while (m_index < m_lines.size()) {
        const QString line = m_lines[m_index++];
        if (line.trimmed() == QLatin1String("}"))
            break;
        block << line;
    }
    return block;
}

// Compares with upper-case names, as Next() delivers them. A PAGEALIGN outside the range still
// returns true, so the caller treats the line as handled.
bool TItemPropertyReader::ReadItemCommon(const QString &name, const QString &value, TLayoutItem &item)
{
    if (name == QLatin1String("PAGEALIGN")) {
        const int v = ToInt(value);
        if (v >= 0 && v <= 3)
            item.SetPageAlign(TPageAlign(v));
    } else if (name == QLatin1String("TAG")) {
        item.SetTag(ToInt(value));
    } else if (name == QLatin1String("INDEXNO")) {
        item.SetIndexNo(ToInt(value));
    } else {
        return false;
    }
    return true;
}

int TItemPropertyReader::ToInt(const QString &value)
{
    return PropertyValueText::TextToInt(value);
}

// Only remembers the value, since pixel and inch forms may come in any order. When a name is
// repeated, the last value wins.
bool TItemPropertyReader::ReadPosition(const QString &name, const QString &value)
{
    if (name == QLatin1String("LEFT"))
        m_left = ToInt(value);
    else if (name == QLatin1String("TOP"))
        m_top = ToInt(value);
    else if (name == QLatin1String("WIDTH"))
        m_width = ToInt(value);
    else if (name == QLatin1String("HEIGHT"))
        m_height = ToInt(value);
    else if (name == QLatin1String("LEFTINCH"))
        m_leftInch = PropertyValueText::TextToFloat(value);
    else if (name == QLatin1String("TOPINCH"))
        m_topInch = PropertyValueText::TextToFloat(value);
    else if (name == QLatin1String("WIDTHINCH"))
        m_widthInch = PropertyValueText::TextToFloat(value);
    else if (name == QLatin1String("HEIGHTINCH"))
        m_heightInch = PropertyValueText::TextToFloat(value);
    else
        return false;
    return true;
}

void TItemPropertyReader::ApplyPosition(TLayoutItem &item) const
{
    const double px = LayoutUnits::ScreenPixelsPerInchX();
    const double py = LayoutUnits::ScreenPixelsPerInchY();
    const ILayoutSection *section = item.Section();
    const int sx = section ? section->HorzScrollPos() : 0;
    const int sy = section ? section->VertScrollPos() : 0;
    // The optionals tell a stored 0 from a value that was absent. An inch value of 1.5 at 96
    // pixels per inch with a scroll of 20 gives 144 - 20 = 124. Sizes further down take no scroll.
    if (m_leftInch)
        item.SetLeft(LayoutUnits::RoundPix(*m_leftInch * px) - sx);
    else if (m_left)
        item.SetLeft(*m_left - sx);
    if (m_topInch)
        item.SetTop(LayoutUnits::RoundPix(*m_topInch * py) - sy);
    else if (m_top)
        item.SetTop(*m_top - sy);
    if (m_widthInch)
        item.SetWidth(LayoutUnits::RoundPix(*m_widthInch * px));
    else if (m_width)
        item.SetWidth(*m_width);
    if (m_heightInch)
        item.SetHeight(LayoutUnits::RoundPix(*m_heightInch * py));
    else if (m_height)
        item.SetHeight(*m_height);
}
