#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QVariant>
#include <vector>

class TRowStore;

// Serves repeated Locate calls on fields no index covers: when a second call
// comes with the same fields on an unchanged view, every row is hashed once
// (the first position of each distinct key), and later calls find their row
// without a scan. A view that changes between calls never pays for a hash.
class TLocateHash
{
public:
    static constexpr int NotServed = -2;

    // The first view position whose row holds key (stored values, one per
    // field), -1 when none, or NotServed when the caller has to scan.
    int Find(const TRowStore &store, const std::vector<int> &view, quint64 viewGeneration,
             const std::vector<int> &fields, const std::vector<TFieldType> &types, bool caseInsensitive,
             const std::vector<QVariant> &key);
    void Clear();

private:
    struct Slot {
        size_t Hash = 0;
        int Position = -1;      // -1: empty
    };
    std::vector<int> m_fields;
    std::vector<TFieldType> m_types;
    quint64 m_generation = 0;
    int m_calls = 0;
    bool m_built = false;
    std::vector<Slot> m_slots;  // open addressing, a power of two long

    static bool Suits(const std::vector<TFieldType> &types, bool caseInsensitive);
    size_t Hash(const std::vector<QVariant> &values) const;
    bool RowHolds(const TRowStore &store, int row, const std::vector<QVariant> &values) const;
    void Build(const TRowStore &store, const std::vector<int> &view);
};
