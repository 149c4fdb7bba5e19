#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TLayoutItem;

// Walks the property lines of one item: Next() gives each "name = value" line
// (name trimmed and upper-cased, value trimmed) until the item's "end" line,
// which it consumes, or the next item's "object" header, which it leaves.
// Also collects the position names every kind accepts and applies them.
class TItemPropertyReader
{
public:
    TItemPropertyReader(const QStringList &lines, int &index);

    bool Next(QString &name, QString &value);
    // The lines after a "{" value up to the one that trims to "}" (consumed).
    QStringList TakeBlock();
    const QStringList &Lines() const { return m_lines; }
    int &Index() { return m_index; }

    // Takes LEFT, TOP, WIDTH, HEIGHT and their INCH forms; false for other names.
    bool ReadPosition(const QString &name, const QString &value);
    // Sets each coordinate from its inch value when one was read, else from its
    // pixel value, else leaves it; the scroll positions of the item's section
    // are taken off left and top.
    void ApplyPosition(TLayoutItem &item) const;

    // PAGEALIGN (0 to 3; other numbers ignored), TAG and INDEXNO, which every
    // kind reads alike; false for other names.
    static bool ReadItemCommon(const QString &name, const QString &value, TLayoutItem &item);

    // Integer value; raises EConvertError.
    static int ToInt(const QString &value);

private:
    const QStringList &m_lines;
    int &m_index;
    std::optional<int> m_left, m_top, m_width, m_height;
    std::optional<double> m_leftInch, m_topInch, m_widthInch, m_heightInch;
};
