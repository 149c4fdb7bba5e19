#pragma once

#include <QMetaType>
#include <QVariant>

// QVariant::isNull without the call into Qt: asked for every value a save
// reads, binds and writes. Null is no value, an invalid type, or a null
// pointer, as Qt has it.
inline bool VariantIsNull(const QVariant &Value)
{
    const QVariant::DataPtr &d = Value.data_ptr();
    if (d.is_null)
        return true;
    const QMetaType type = d.type();
    if (!type.isValid())
        return true;
    return (type.flags() & QMetaType::IsPointer) && d.get<void *>() == nullptr;
}
