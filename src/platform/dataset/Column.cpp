/*
 * Holds one field's cells by row number, and TColumn::Make picks the store from the field type.
 * TypedColumn keeps a plain vector of T beside a mark per row, and both vectors must grow
 * together. Set sorts an incoming value into one of four marks, and Get reads the mark first to
 * know where the cell lives. Values of a foreign type go into a side map. VariantColumn skips all
 * this and keeps a variant per row.
 */
#include "platform/dataset/Column.h"

#include <QByteArray>
#include <QDateTime>
#include <unordered_map>
#include <vector>

namespace {

template <typename T>
class TypedColumn final : public TColumn
{
public:
    void Reserve(size_t rows) override
    {
        m_values.reserve(rows);
        m_marks.reserve(rows);
    }

    // Adds an empty row marked Null first, because Set reads the row's old mark and must not find
    // Aside there.
    void Append(QVariant &&value) override
    {
        m_values.emplace_back();
        m_marks.push_back(Null);
        Set(m_marks.size() - 1, std::move(value));
    }

    void AppendFrom(const TColumn &source, size_t row) override
    {
        // The cast is unchecked, so source must come from Make with a type that gives the same T.
        const auto &from = static_cast<const TypedColumn &>(source);
        m_values.push_back(from.m_values[row]);
        m_marks.push_back(from.m_marks[row]);
        if (from.m_marks[row] == Aside)
            m_aside[m_marks.size() - 1] = from.m_aside.at(row);
    }

    QVariant Get(size_t row) const override
    {
        switch (m_marks[row]) {
        case Value:
            return QVariant::fromValue(m_values[row]);
        case IsUnassigned:
            return Unassigned();
        case Aside:
            return m_aside.at(row);
        default:
            return {};
        }
    }

    const QVariant *VariantAt(size_t row) const override
    {
        if (m_marks[row] != Aside)
            return nullptr;
        const auto it = m_aside.find(row);
        return it == m_aside.end() ? nullptr : &it->second;
    }

    // Sorts by exact type and converts nothing: an int written to a qint64 column doesn't match T,
    // goes aside and reads back as an int.
    void Set(size_t row, QVariant &&value) override
    {
        if (m_marks[row] == Aside)
            m_aside.erase(row);
        if (value.metaType() == QMetaType::fromType<T>()) {
            m_values[row] = *static_cast<const T *>(value.constData());
            m_marks[row] = Value;
            return;
        }
        // The slot stays so that row numbers hold, but the replaced text or bytes are let go.
        m_values[row] = T();
        if (!value.isValid()) {
            m_marks[row] = Null;
        } else if (VarIsUnassigned(value)) {
            m_marks[row] = IsUnassigned;
        } else {
            m_marks[row] = Aside;
            m_aside[row] = std::move(value);
        }
    }

    void Clear() override
    {
        m_values.clear();
        m_marks.clear();
        m_aside.clear();
    }

private:
    enum Mark : quint8 { Null, Value, IsUnassigned, Aside };
    // For bool this is the packed vector<bool>, whose elements have no address: take them by
    // value.
    std::vector<T> m_values;
    std::vector<quint8> m_marks;
    // Has an entry for a row exactly while its mark is Aside; Get relies on that through at().
    std::unordered_map<size_t, QVariant> m_aside;
};

// Nested stores and types without a stored form of their own.
class VariantColumn final : public TColumn
{
public:
    void Reserve(size_t rows) override { m_values.reserve(rows); }
    void Append(QVariant &&value) override { m_values.push_back(std::move(value)); }
    void AppendFrom(const TColumn &source, size_t row) override
    {
        m_values.push_back(static_cast<const VariantColumn &>(source).m_values[row]);
    }
    QVariant Get(size_t row) const override { return m_values[row]; }
    // Never null here, even for an empty cell. The pointer lasts until the vector reallocates or
    // is cleared.
    const QVariant *VariantAt(size_t row) const override { return &m_values[row]; }
    void Set(size_t row, QVariant &&value) override { m_values[row] = std::move(value); }
    void Clear() override { m_values.clear(); }

private:
    std::vector<QVariant> m_values;
};

} // namespace

TColumn::~TColumn() = default;

std::unique_ptr<TColumn> TColumn::Make(TFieldType type)
{
    // Tested before the switch, so memo types, which also count as blobs, are kept as QString and
    // not QByteArray.
    if (IsTextFieldType(type))
        return std::make_unique<TypedColumn<QString>>();
    switch (type) {
    case ftSmallint:
    case ftInteger:
        return std::make_unique<TypedColumn<int>>();
    case ftLargeint:
    case ftCurrency:
    case ftFMTBcd:
        return std::make_unique<TypedColumn<qint64>>();
    case ftFloat:
        return std::make_unique<TypedColumn<double>>();
    case ftBoolean:
        return std::make_unique<TypedColumn<bool>>();
    case ftDate:
        return std::make_unique<TypedColumn<QDate>>();
    case ftTime:
        return std::make_unique<TypedColumn<QTime>>();
    case ftDateTime:
    case ftTimeStamp:
        return std::make_unique<TypedColumn<QDateTime>>();
    case ftBlob:
        return std::make_unique<TypedColumn<QByteArray>>();
    default:
        return std::make_unique<VariantColumn>();
    }
}
