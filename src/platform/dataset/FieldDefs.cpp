#include "platform/dataset/FieldDefs.h"

#include <vector>

TFieldDefs &TFieldDef::ChildDefs()
{
    if (!m_childDefs)
        m_childDefs = std::make_shared<TFieldDefs>();
    return *m_childDefs;
}

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    m_items.push_back(std::move(def));
    return m_items.back();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    // Names equal but for letter case are of one length: a wide table's
    // columns are added one by one, each checked against all before it.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Name.size() == name.size() && m_items[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TFieldDef *TFieldDefs::Find(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

std::shared_ptr<TFieldDefs> TFieldDefs::Clone() const
{
    // The names are unique already: no duplicate check per column, which
    // made copying a wide table quadratic.
    auto copy = std::make_shared<TFieldDefs>();
    copy->m_items.reserve(m_items.size());
    for (const TFieldDef &d : m_items) {
        TFieldDef n;
        n.Name = d.Name;
        n.DataType = d.DataType;
        n.Size = d.Size;
        n.Required = d.Required;
        if (d.ChildDefsOrNull())
            n.SetChildDefs(d.ChildDefsOrNull()->Clone());
        copy->m_items.push_back(std::move(n));
    }
    // Same names: the copy shares their index (it holds the same strings,
    // which NameIndex recognises without comparing them).
    copy->m_nameIndex.store(m_nameIndex.load(std::memory_order_acquire), std::memory_order_release);
    return copy;
}

bool TFieldDefs::SameLayout(const TFieldDefs &other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Items(i).DataType != other.Items(i).DataType
            || Items(i).Name.compare(other.Items(i).Name, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

TFieldDefs &TFieldDefs::operator=(const TFieldDefs &other)
{
    if (this != &other) {
        m_items = other.m_items;
        m_nameIndex.store(nullptr);
    }
    return *this;
}

std::shared_ptr<const TFieldDefs::TNameIndex> TFieldDefs::NameIndex() const
{
    std::shared_ptr<const TNameIndex> index = m_nameIndex.load(std::memory_order_acquire);
    bool current = index && index->Names.size() == m_items.size();
    for (size_t i = 0; current && i < m_items.size(); ++i) {
        const QString &had = index->Names[i];
        const QString &name = m_items[i].Name;
        current = (had.constData() == name.constData() && had.size() == name.size()) || had == name;
    }
    if (current)
        return index;
    static std::atomic<quint64> serials{0};
    auto made = std::make_shared<TNameIndex>();
    made->Serial = serials.fetch_add(1, std::memory_order_relaxed) + 1;
    made->Positions.reserve(qsizetype(m_items.size()) * 2);
    made->Names.reserve(m_items.size());
    std::vector<QString> uppers;
    uppers.reserve(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i) {
        uppers.push_back(m_items[i].Name.toUpper());
        made->Positions.insert(uppers.back(), int(i));
        made->Names.push_back(m_items[i].Name);
    }
    // Callers mostly spell a name as it was defined: that spelling is found
    // as it is, without upper-casing it first, for the field its upper-case
    // form finds.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const QString &name = m_items[i].Name;
        if (uppers[i] != name && made->Positions.value(uppers[i], -1) == int(i))
            made->Positions.insert(name, int(i));
    }
    // Another thread may publish its own copy at the same time; either is right.
    m_nameIndex.store(made, std::memory_order_release);
    return made;
}
