#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QVariant>
#include <memory>

// The values of one field in a row store, kept in the field's own type (a
// vector of int, qint64, QString, QDate ...) rather than a variant per cell,
// which makes a large table about a third of the size. Null and unassigned
// cost a mark; a value of any other type (a nested store, whatever a caller
// stored as it was) is kept aside as a variant, so every cell reads back
// exactly as it was written.
class TColumn
{
public:
    static std::unique_ptr<TColumn> Make(TFieldType type);
    virtual ~TColumn();

    virtual void Reserve(size_t rows) = 0;
    virtual void Append(QVariant &&value) = 0;
    virtual QVariant Get(size_t row) const = 0;
    // The variant a row's value is kept in, when it is kept as one (a
    // nested store); null for a value kept in the column's own type.
    virtual const QVariant *VariantAt(size_t row) const = 0;
    virtual void Set(size_t row, QVariant &&value) = 0;
    virtual void Clear() = 0;
    // Appends row of source, a column made for the same field type.
    virtual void AppendFrom(const TColumn &source, size_t row) = 0;
};
