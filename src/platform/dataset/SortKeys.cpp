/*
 * Keeps the key values of an index in flat arrays and compares rows with each other, or with a set
 * of search values, through them. SetKeys picks a way of comparing for each key and has to come
 * first; Load then copies the rows and Update refreshes a single one. Take stores values for rows
 * and probe alike, the probe living in an extra row at index m_rows. Text columns gain integer
 * ranks in Load and lose them in Update, after which CompareColumn goes back to the texts.
 */
#include "platform/dataset/SortKeys.h"

#include "platform/dataset/FieldValue.h"
#include "platform/dataset/RowStore.h"

#include <QHash>
#include <algorithm>
#include <cstring>

namespace {

template <typename T>
int Three(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Stored as bits so that one qint64 array serves every kind. RealOf must turn them back before a
// comparison: as integers, the bits of negative numbers sort backwards.
qint64 RealBits(const QVariant &v)
{
    const double d = v.metaType() == QMetaType::fromType<double>() ? *static_cast<const double *>(v.constData())
                                                                   : v.value<double>();
    qint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double RealOf(qint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

void TSortKeys::SetKeys(std::vector<Key> keys)
{
    m_keys = std::move(keys);
    m_columns.assign(m_keys.size(), Column());
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const Key &k = m_keys[i];
        Column &c = m_columns[i];
        // A type that matches none of these branches stays Other, under which two non-null values
        // compare equal.
        if (FieldValue::HasOrderingInt(k.Type))
            c.ValueKind = Number;
        else if (k.Type == ftFloat)
            c.ValueKind = Real;
        else if (IsTextFieldType(k.Type))
            c.ValueKind = Text;
        c.Case = k.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    }
    m_probeCount = 0;
    // Emptied before Resize, because resizing keeps existing elements and those were laid out for
    // the former number of columns.
    m_slots.clear();
    m_nulls.clear();
    Resize(0);
}

void TSortKeys::Resize(size_t rows)
{
    // The probe moves to the new end; it is set again before every search.
    m_rows = rows;
    // The extra row is the probe's: 10 rows of 2 keys take 22 slots, with the probe in 20 and 21.
    m_slots.resize((rows + 1) * m_columns.size());
    m_nulls.resize((rows + 1) * m_columns.size(), 1);
    for (Column &c : m_columns) {
        c.Ranked = false;
        if (c.ValueKind == Text)
            c.Texts.resize(rows + 1);
    }
}

void TSortKeys::Take(size_t column, size_t row, const QVariant &v)
{
    Column &c = m_columns[column];
    const size_t at = At(row, column);
    const bool null = FieldValue::IsNullForCompare(v);
    m_nulls[at] = null;
    c.MayBeNull = c.MayBeNull || null;
    m_slots[at] = 0;
    if (null) {
        if (c.ValueKind == Text)
            c.Texts[row] = QString();
        return;
    }
    switch (c.ValueKind) {
    case Number:
        m_slots[at] = FieldValue::OrderingInt(m_keys[column].Type, v);
        break;
    case Real:
        m_slots[at] = RealBits(v);
        break;
    case Text:
        c.Texts[row] = v.metaType() == QMetaType::fromType<QString>() ? *static_cast<const QString *>(v.constData())
                                                                       : v.toString();
        break;
    case Other:
        break;
    }
}

void TSortKeys::Load(const TRowStore &store)
{
    const int rows = store.RowCount();
    Resize(size_t(rows));
    for (size_t i = 0; i < m_keys.size(); ++i) {
        // Take can only raise this flag, so it is lowered here. A null probe raises it too, and it
        // then stays up until the next Load; that costs the inline comparison, not the order.
        m_columns[i].MayBeNull = false;
        for (int row = 0; row < rows; ++row)
            Take(i, size_t(row), store.Cell(row, m_keys[i].Field));
        if (m_columns[i].ValueKind == Text)
            RankTexts(i);
    }
}

// Numbers the distinct texts, sorts those numbers by text and gives each row the rank of its text.
// With case ignored, the rows b, A, a, b have the distinct texts b, A, a; A and a get rank 0 and b
// rank 1, so the slots become 1, 0, 0, 1.
void TSortKeys::RankTexts(size_t column)
{
    Column &c = m_columns[column];
    QHash<QString, int> ids;
    std::vector<const QString *> distinct;
    std::vector<int> idOf(m_rows, -1);
    for (size_t row = 0; row < m_rows; ++row) {
        if (m_nulls[At(row, column)])
            continue;
        const auto it = ids.constFind(c.Texts[row]);
        if (it != ids.constEnd()) {
            idOf[row] = it.value();
        } else {
            idOf[row] = int(distinct.size());
            ids.insert(c.Texts[row], idOf[row]);
            // The pointers stay good because nothing resizes Texts before the ranks are done.
            distinct.push_back(&c.Texts[row]);
        }
    }
    std::vector<int> byText(distinct.size());
    for (size_t i = 0; i < byText.size(); ++i)
        byText[i] = int(i);
    const auto compare = [&](int a, int b) { return distinct[size_t(a)]->compare(*distinct[size_t(b)], c.Case); };
    std::sort(byText.begin(), byText.end(), [&](int a, int b) { return compare(a, b) < 0; });
    // Texts that compare equal (letter case ignored) share a rank.
    std::vector<qint64> rankOf(distinct.size());
    qint64 rank = -1;
    for (size_t i = 0; i < byText.size(); ++i) {
        if (i == 0 || compare(byText[i - 1], byText[i]) != 0)
            ++rank;
        rankOf[size_t(byText[i])] = rank;
    }
    for (size_t row = 0; row < m_rows; ++row)
        m_slots[At(row, column)] = idOf[row] < 0 ? 0 : rankOf[size_t(idOf[row])];
    c.Ranked = true;
}

void TSortKeys::Update(const TRowStore &store, int row)
{
    if (m_keys.empty())
        return;
    if (size_t(row) >= m_rows) {
        // Resize drops the ranks; the slots of a text column then hold nothing.
        Resize(size_t(store.RowCount()));
    }
    for (size_t i = 0; i < m_keys.size(); ++i) {
        Take(i, size_t(row), store.Cell(row, m_keys[i].Field));
        // A new text may belong between two existing ranks, so the whole column is compared by
        // text until the next Load.
        m_columns[i].Ranked = false;
    }
}

int TSortKeys::CompareColumn(size_t column, size_t a, size_t b) const
{
    const Column &c = m_columns[column];
    const size_t ia = At(a, column), ib = At(b, column);
    // Nulls are settled before the slots are read, as a null's slot holds a mere 0. They come
    // first here; the callers reverse the result for a descending key.
    if (c.MayBeNull) {
        const bool na = m_nulls[ia], nb = m_nulls[ib];
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
    }
    switch (c.ValueKind) {
    case Number:
        return Three(m_slots[ia], m_slots[ib]);
    case Real:
        return Three(RealOf(m_slots[ia]), RealOf(m_slots[ib]));
    case Text:
        // The probe never has a rank.
        if (c.Ranked && a < m_rows && b < m_rows)
            return Three(m_slots[ia], m_slots[ib]);
        return Three(c.Texts[a].compare(c.Texts[b], c.Case), 0);
    case Other:
        break;
    }
    return 0;
}

void TSortKeys::SetProbe(const std::vector<QVariant> &values)
{
    // With fewer values than keys, only the leading keys are compared, so a run of rows can match
    // the probe.
    m_probeCount = std::min(values.size(), m_columns.size());
    for (size_t i = 0; i < m_probeCount; ++i)
        Take(i, m_rows, values[i]);
}
