/*
 * Owns the column definitions of a list and hands out references to them. Each definition is a
 * heap object of its own, so a growing vector moves pointers and not definitions; Clear and Assign
 * destroy the old ones, and references to them end there. A definition's position serves as the
 * tag by which the list view finds it, so the order of the Add calls matters.
 */
#include "controls/TCDSListColumns.h"

#include "foundation/translation/TranslationManager.h"

TCDSListColumn &TCDSListColumns::Add()
{
    m_items.push_back(std::make_unique<TCDSListColumn>());
    return *m_items.back();
}

TCDSListColumn &TCDSListColumns::Add(const QString &Caption, const QString &FieldName, quint8 ColType)
{
    TCDSListColumn &column = Add();
    // Columns are often added after the window's captions were translated: the agency's own
    // words ("%STRCHECK% No") are put in here.
    column.SetCaption(Caption.contains(QLatin1Char('%')) ? Translate::TranslationManager().StrSubstitute(Caption) : Caption);
    column.SetFieldName(FieldName);
    column.ColType = ColType;
    return column;
}

TCDSListColumn *TCDSListColumns::ColumnByFieldName(const QString &FieldName) const
{
    for (const auto &item : m_items)
        if (item->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

QString TCDSListColumns::CommaList() const
{
    QString list;
    for (const auto &item : m_items)
        list += item->FieldName() + QLatin1Char(',');
    return list;
}

void TCDSListColumns::Assign(const TCDSListColumns &Source)
{
    if (&Source == this)
        return;
    m_items.clear();
    for (const auto &item : Source.m_items)
        m_items.push_back(std::make_unique<TCDSListColumn>(*item));
}
