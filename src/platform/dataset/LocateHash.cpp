/*
 * Finds the first view position holding a key through an open-addressing table of hashes and
 * positions. Find turns away unsuitable field types, starts over when the fields or the view
 * generation differ, and builds the table once the calls justify it. A matching hash is only a
 * hint: RowHolds compares the actual cells before a position counts. Cell values are not kept
 * here, so the caller has to pass a new generation whenever the view or the values in its key
 * fields change.
 */
#include "platform/dataset/LocateHash.h"

#include "platform/dataset/FieldValue.h"
#include "platform/dataset/RowStore.h"

#include <QHash>

namespace {

// Calls on an unchanged view before the rows are hashed: a single Locate is
// cheaper as a scan.
constexpr int CallsBeforeHashing = 2;

} // namespace

bool TLocateHash::Suits(const std::vector<TFieldType> &types, bool caseInsensitive)
{
    for (TFieldType t : types) {
        // Text compared without letter case has no hash that agrees with it.
        if (!FieldValue::HasOrderingInt(t) && !(IsTextFieldType(t) && !caseInsensitive))
            return false;
    }
    return !types.empty();
}

size_t TLocateHash::Hash(const std::vector<QVariant> &values) const
{
    size_t h = 0;
    for (size_t i = 0; i < m_types.size(); ++i) {
        const QVariant &v = values[i];
        // Nulls share this fixed part, so a null in the key hashes like a null in a row.
        size_t part = 0x51ed27u;
        if (!FieldValue::IsNullForCompare(v)) {
            if (FieldValue::HasOrderingInt(m_types[i]))
                part = qHash(FieldValue::OrderingInt(m_types[i], v));
            else
                part = v.metaType() == QMetaType::fromType<QString>() ? qHash(*static_cast<const QString *>(v.constData()))
                                                                      : qHash(v.toString());
        }
        // The running hash is shifted into each step, so the order of the fields matters: (1, 2)
        // and (2, 1) are mixed differently.
        h ^= part + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
}

bool TLocateHash::RowHolds(const TRowStore &store, int row, const std::vector<QVariant> &values) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (FieldValue::Compare(m_types[i], store.Cell(row, m_fields[i]), values[i]) != 0)
            return false;
    return true;
}

void TLocateHash::Build(const TRowStore &store, const std::vector<int> &view)
{
    // At least twice as many slots as rows: 100 rows get 256. An empty slot therefore remains, and
    // that is what ends a probe for a key that is absent.
    size_t capacity = 16;
    while (capacity < view.size() * 2)
        capacity *= 2;
    m_slots.assign(capacity, Slot());
    const size_t mask = capacity - 1;
    std::vector<QVariant> values(m_fields.size());
    for (size_t pos = 0; pos < view.size(); ++pos) {
        for (size_t i = 0; i < m_fields.size(); ++i)
            values[i] = store.Cell(view[pos], m_fields[i]);
        const size_t h = Hash(values);
        // Only the first position of a key is kept: that is what Locate finds.
        size_t at = h & mask;
        // Stops at an equal key or at a free slot. Positions come in rising order, so a later
        // duplicate finds the earlier one and is dropped.
        for (; m_slots[at].Position >= 0; at = (at + 1) & mask)
            if (m_slots[at].Hash == h && RowHolds(store, view[size_t(m_slots[at].Position)], values))
                break;
        if (m_slots[at].Position < 0)
            m_slots[at] = {h, int(pos)};
    }
    m_built = true;
}

void TLocateHash::Clear()
{
    m_fields.clear();
    m_types.clear();
    m_calls = 0;
    m_built = false;
    m_slots.clear();
}

int TLocateHash::Find(const TRowStore &store, const std::vector<int> &view, quint64 viewGeneration,
                      const std::vector<int> &fields, const std::vector<TFieldType> &types, bool caseInsensitive,
                      const std::vector<QVariant> &key)
{
    if (!Suits(types, caseInsensitive))
        return NotServed;
    if (fields != m_fields || viewGeneration != m_generation) {
        Clear();
        m_fields = fields;
        m_types = types;
        m_generation = viewGeneration;
    }
    if (!m_built) {
        // The first call brings the count to 1 and is left to the caller's scan; the second brings
        // it to 2 and builds.
        if (++m_calls < CallsBeforeHashing)
            return NotServed;
        Build(store, view);
    }
    const size_t h = Hash(key);
    const size_t mask = m_slots.size() - 1;
    for (size_t at = h & mask; m_slots[at].Position >= 0; at = (at + 1) & mask)
        if (m_slots[at].Hash == h && RowHolds(store, view[size_t(m_slots[at].Position)], key))
            return m_slots[at].Position;
    return -1;
}
