/*
 * Stores field definitions as plain text lines and parses them anew at each query, so the lines
 * are the only state besides the selected table name. The getters filter the parsed lines by table
 * and selection and drop repeated results, most of them through CollectNames. UpdateAsSelected
 * takes out a table's lines, then puts them back with the chosen fields first. It relies on the
 * lines of a table standing together, which Add and Insert leave to their caller.
 */
#include "reporting/layout/TListViewFieldsStrings.h"

#include "reporting/layout/PropertyValueText.h"

// Cuts the parts off from the left, with rest serving as both input and remainder. Spaces around
// the width are ignored, but the selection flag is compared untrimmed, so " Y" reads as not
// selected.
TListViewFieldLine TListViewFieldLine::Parse(const QString &line)
{
    TListViewFieldLine f;
    QString rest = line;
    QString part;
    PropertyValueText::NextField(rest, QLatin1Char(';'), f.TableName, rest);
    PropertyValueText::NextField(rest, QLatin1Char(';'), f.FieldName, rest);
    PropertyValueText::NextField(rest, QLatin1Char(';'), f.DisplayName, rest);
    PropertyValueText::NextField(rest, QLatin1Char(';'), part, rest);
    bool ok = false;
    const int width = part.trimmed().toInt(&ok);
    f.FieldWidth = ok ? width : 0;
    PropertyValueText::NextField(rest, QLatin1Char(';'), part, rest);
    f.Selected = part == QLatin1String("Y");
    return f;
}

// Nothing is quoted or escaped, so names must be free of ";": Parse would take one as a boundary
// and shift the parts after it.
QString TListViewFieldLine::ToLine() const
{
    return TableName + QLatin1Char(';') + FieldName + QLatin1Char(';') + DisplayName + QLatin1Char(';')
        + QString::number(FieldWidth) + QLatin1Char(';') + PropertyValueText::YesNo(Selected);
}

TListViewFieldsStrings::TListViewFieldsStrings(QObject *owner)
    : QObject(owner)
{
}

void TListViewFieldsStrings::Assign(const TListViewFieldsStrings &source)
{
    m_lines = source.m_lines;
    m_selectedTableName = source.m_selectedTableName;
}

void TListViewFieldsStrings::Add(
    const QString &tableName, const QString &fieldName, const QString &displayName, int fieldWidth, bool selected)
{
    Insert(int(m_lines.size()), tableName, fieldName, displayName, fieldWidth, selected);
}

void TListViewFieldsStrings::Insert(
    int index, const QString &tableName, const QString &fieldName, const QString &displayName, int fieldWidth, bool selected)
{
    const TListViewFieldLine f{tableName, fieldName, displayName, qMax(0, fieldWidth), selected};
    // An index out of range is pulled to the nearest end: with 4 lines, -3 inserts at the front
    // and 99 appends.
    m_lines.insert(qBound(0, index, int(m_lines.size())), f.ToLine());
}

void TListViewFieldsStrings::GetTableNames(QStringList &l) const
{
    l.clear();
    for (const QString &line : m_lines) {
        // A blank line would otherwise parse to an empty table name and be listed as a table.
        if (line.trimmed().isEmpty())
            continue;
        const QString table = TListViewFieldLine::Parse(line).TableName;
        if (!l.contains(table))
            l << table;
    }
}

// The first line with a given name wins and later ones are skipped together with their widths, so
// names and widths stay parallel by index. With display set, two fields that share a display name
// therefore give one entry: widths 50 and 70 under "Name" yield "Name" and "50".
void TListViewFieldsStrings::CollectNames(
    const QString &tableName, TPick pick, bool display, QStringList &names, QStringList *widths) const
{
    names.clear();
    if (widths)
        widths->clear();
    for (const QString &line : m_lines) {
        const TListViewFieldLine f = TListViewFieldLine::Parse(line);
        if (f.TableName != tableName)
            continue;
        if ((pick == TPick::Selected && !f.Selected) || (pick == TPick::NonSelected && f.Selected))
            continue;
        const QString &name = display ? f.DisplayName : f.FieldName;
        if (names.contains(name))
            continue;
        names << name;
        if (widths)
            *widths << QString::number(f.FieldWidth);
    }
}

void TListViewFieldsStrings::GetAllFieldNamesForTableName(const QString &tableName, QStringList &l) const
{
    CollectNames(tableName, TPick::All, false, l, nullptr);
}

void TListViewFieldsStrings::GetSelectedFieldNamesForTableName(const QString &tableName, QStringList &l) const
{
    CollectNames(tableName, TPick::Selected, false, l, nullptr);
}

void TListViewFieldsStrings::GetNonSelectedFieldNamesForTableName(const QString &tableName, QStringList &l) const
{
    CollectNames(tableName, TPick::NonSelected, false, l, nullptr);
}

void TListViewFieldsStrings::GetSelectedAllForTableName(const QString &tableName, QStringList &l) const
{
    l.clear();
    for (const QString &line : m_lines) {
        const TListViewFieldLine f = TListViewFieldLine::Parse(line);
        if (f.TableName != tableName || !f.Selected)
            continue;
        // Lines are compared after rebuilding, so two that differ only in spaces around the width
        // count as one, while the same field with two widths is kept twice.
        const QString rebuilt = f.ToLine();
        if (!l.contains(rebuilt))
            l << rebuilt;
    }
}

void TListViewFieldsStrings::GetSelectedFieldNamesAndWidthsForTableName(
    const QString &tableName, QStringList &l, QStringList &w) const
{
    CollectNames(tableName, TPick::Selected, false, l, &w);
}

void TListViewFieldsStrings::GetSelectedDisplayNamesAndWidthsForTableName(
    const QString &tableName, QStringList &pDisplayNames, QStringList &pWidths) const
{
    CollectNames(tableName, TPick::Selected, true, pDisplayNames, &pWidths);
}

void TListViewFieldsStrings::GetNonSelectedDisplayNamesAndWidthsForTableName(
    const QString &tableName, QStringList &pDisplayNames, QStringList &pWidths) const
{
    CollectNames(tableName, TPick::NonSelected, true, pDisplayNames, &pWidths);
}

// With fields A, B and C of widths 50, 60 and 70, the entries "C=40" and "A=55" give C (40) and A
// (55) selected, then B (60) unselected. A table without lines changes nothing: index stays 0, the
// first line belongs to another table and kept stays empty. The selected table name is not
// touched.
void TListViewFieldsStrings::UpdateAsSelected(const QString &pSelectedTableName, const QStringList &pSelectedFieldsWidths)
{
    int index = 0;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (TListViewFieldLine::Parse(m_lines[i]).TableName == pSelectedTableName) {
            index = i;
            break;
        }
    }
    QList<TListViewFieldLine> kept;
    while (index < m_lines.size()) {
        TListViewFieldLine f = TListViewFieldLine::Parse(m_lines[index]);
        if (f.TableName != pSelectedTableName)
            break;
        f.Selected = false;
        kept << f;
        // Removal moves the next line into this position, so index stays put and afterwards marks
        // where the table's block began.
        m_lines.removeAt(index);
    }
    for (const QString &entry : pSelectedFieldsWidths) {
        // The first "=" ends the name, so a field name holding one cannot be matched.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry : entry.left(eq);
        const QString width = eq < 0 ? QString() : entry.mid(eq + 1);
        for (int k = 0; k < kept.size(); ++k) {
            if (kept[k].FieldName != name)
                continue;
            // Taking the line out of kept means one line serves one entry at most, and what
            // remains is exactly the unselected rest.
            TListViewFieldLine f = kept.takeAt(k);
            f.Selected = true;
            f.FieldWidth = PropertyValueText::TextToInt(width);
            m_lines.insert(index++, f.ToLine());
            break;
        }
    }
    for (const TListViewFieldLine &f : kept)
        m_lines.insert(index++, f.ToLine());
}
