#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QString>
#include <QVariant>
#include <vector>

class TRowStore;

// Typed copies of the key fields of an index, one entry per row number, so
// sorting and searching compare plain integers in one compact array instead
// of variants spread over the columns. The order is that of
// FieldValue::Compare: nulls first (last when descending).
class TSortKeys
{
public:
    struct Key {
        int Field;
        TFieldType Type;
        bool Descending;
        bool CaseInsensitive;
    };

    void SetKeys(std::vector<Key> keys);
    const std::vector<Key> &Keys() const { return m_keys; }
    bool Empty() const { return m_keys.empty(); }

    // Takes the key values of every row; Update refreshes one row after a post.
    void Load(const TRowStore &store);
    void Update(const TRowStore &store, int row);

    // a before b; rows with equal keys are not ordered.
    bool Less(int a, int b) const
    {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const int r = Compare(i, size_t(a), size_t(b), m_columns[i].Ranked);
            if (r != 0)
                return m_keys[i].Descending ? r > 0 : r < 0;
        }
        return false;
    }

    // The search values for the first keys (already in their stored form);
    // CompareToProbe orders a row against them as the index does.
    void SetProbe(const std::vector<QVariant> &values);
    int CompareToProbe(int row) const
    {
        for (size_t i = 0; i < m_probeCount; ++i) {
            const int r = Compare(i, size_t(row), m_rows, false);
            if (r != 0)
                return m_keys[i].Descending ? -r : r;
        }
        return 0;
    }

private:
    enum Kind { Number, Real, Text, Other };
    struct Column {
        Kind ValueKind = Other;
        Qt::CaseSensitivity Case = Qt::CaseSensitive;
        bool MayBeNull = false;     // some row or the probe is null
        // Text: the texts themselves; the slot holds the text's rank among the
        // distinct texts of the column while Ranked (a row update drops it).
        std::vector<QString> Texts;
        bool Ranked = false;
    };
    std::vector<Key> m_keys;
    std::vector<Column> m_columns;
    // Row-major: the keys of a row side by side. A number is its ordering
    // integer, a float its bits; the probe sits in the slot after the rows.
    std::vector<qint64> m_slots;
    std::vector<char> m_nulls;
    size_t m_rows = 0;
    size_t m_probeCount = 0;

    size_t At(size_t row, size_t column) const { return row * m_columns.size() + column; }
    void Resize(size_t rows);
    void Take(size_t column, size_t row, const QVariant &v);
    void RankTexts(size_t column);
    int CompareColumn(size_t column, size_t a, size_t b) const;

    // Plain integers (numbers, ranked texts, no nulls) compare inline.
    int Compare(size_t column, size_t a, size_t b, bool ranked) const
    {
        const Column &c = m_columns[column];
        if (!c.MayBeNull && (c.ValueKind == Number || ranked)) {
            const qint64 x = m_slots[At(a, column)], y = m_slots[At(b, column)];
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        return CompareColumn(column, a, b);
    }
};
