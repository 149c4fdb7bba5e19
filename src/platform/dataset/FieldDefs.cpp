#include "platform/dataset/FieldDefs.h"

#include <array>
#include <vector>

namespace {

// Upper case of a plain ASCII letter; anything else as it is.
inline unsigned Folded(unsigned c)
{
    return c - 'a' < 26u ? c - 32u : c;
}

inline unsigned CodeOf(char c) { return static_cast<unsigned char>(c); }
inline unsigned CodeOf(QChar c) { return c.unicode(); }

// Hash of the ASCII-folded letters; false for a letter outside ASCII.
template <typename Ch>
bool FoldedHash(const Ch *chars, qsizetype size, quint32 &hash)
{
    quint32 h = 2166136261u;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned c = CodeOf(chars[i]);
        if (c >= 0x80)
            return false;
        h = (h ^ Folded(c)) * 16777619u;
    }
    hash = h ^ (h >> 15);
    return true;
}

template <typename Ch>
bool SameFolded(const QString &defined, const Ch *chars, qsizetype size)
{
    if (defined.size() != size)
        return false;
    const QChar *d = defined.constData();
    for (qsizetype i = 0; i < size; ++i)
        if (Folded(d[i].unicode()) != Folded(CodeOf(chars[i])))
            return false;
    return true;
}

template <typename Ch>
int FindIn(const TFieldDefs::TNameIndex &index, const Ch *chars, qsizetype size)
{
    quint32 hash = 0;
    if (index.Slots.empty() || !FoldedHash(chars, size, hash))
        return TFieldDefs::TNameIndex::Undecided;
    const size_t mask = index.Slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const int slot = index.Slots[at];
        if (slot == 0)
            return -1;
        if (SameFolded(index.Names[size_t(slot - 1)], chars, size))
            return slot - 1;
    }
}

} // namespace

int TFieldDefs::TNameIndex::Find(QStringView name) const
{
    return FindIn(*this, name.data(), name.size());
}

int TFieldDefs::TNameIndex::Find(QLatin1StringView name) const
{
    return FindIn(*this, name.data(), name.size());
}

void TFieldDefs::TNameIndex::BuildSlots()
{
    Slots.clear();
    size_t size = 8;
    while (size < 2 * Names.size())
        size *= 2;
    std::vector<int> table(size, 0);
    for (size_t i = 0; i < Names.size(); ++i) {
        const QString &name = Names[i];
        quint32 hash = 0;
        // A name outside ASCII may change length or meet another in upper
        // case: such definitions are looked up the long way only.
        if (!FoldedHash(name.constData(), name.size(), hash))
            return;
        for (size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
            int &slot = table[at];
            // The later of two names equal but for letter case wins, as in Positions.
            if (slot == 0 || SameFolded(Names[size_t(slot - 1)], name.constData(), name.size())) {
                slot = int(i) + 1;
                break;
            }
        }
    }
    Slots = std::move(table);
}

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
    // Definitions made afresh for every record loaded (a packet's, a nested
    // table's) mostly repeat names met before: the index made for the same
    // names is shared instead of made again. It holds nothing else, and the
    // same names find the same positions.
    constexpr size_t RecentBits = 6;
    thread_local std::array<std::shared_ptr<const TNameIndex>, size_t(1) << RecentBits> recent;
    size_t key = m_items.size();
    for (const TFieldDef &def : m_items)
        key = key * 31 + qHash(def.Name);
    std::shared_ptr<const TNameIndex> &seen = recent[(key ^ (key >> 17)) & ((size_t(1) << RecentBits) - 1)];
    bool same = seen && seen->Names.size() == m_items.size();
    for (size_t i = 0; same && i < m_items.size(); ++i)
        same = seen->Names[i] == m_items[i].Name;
    if (same) {
        m_nameIndex.store(seen, std::memory_order_release);
        return seen;
    }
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
    made->BuildSlots();
    seen = made;
    // Another thread may publish its own copy at the same time; either is right.
    m_nameIndex.store(made, std::memory_order_release);
    return made;
}
