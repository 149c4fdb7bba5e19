/*
 * Defines the unassigned marker, the tests that tell it from null, and the groupings and names of
 * field types. Unassigned is a valid variant holding an empty struct, so isValid() alone doesn't
 * reveal it and callers need the tests here.
 */
#include "platform/dataset/DataSetTypes.h"

#include "platform/VariantIsNull.h"

QVariant Unassigned()
{
    return QVariant::fromValue(TUnassignedValue{});
}

namespace {
// Asked for every value read or written: comparing the types themselves
// looks the type up each time, its number is known once.
int UnassignedTypeId()
{
    static const int id = QMetaType::fromType<TUnassignedValue>().id();
    return id;
}
}

bool VarIsUnassigned(const QVariant &value)
{
    return value.typeId() == UnassignedTypeId();
}

bool VarIsNullOrUnassigned(const QVariant &value)
{
    // UnknownType is the invalid variant. The two id comparisons come first, and VariantIsNull is
    // asked only about other types.
    const int type = value.typeId();
    return type == QMetaType::UnknownType || type == UnassignedTypeId() || VariantIsNull(value);
}

bool IsTextFieldType(TFieldType type)
{
    return type == ftString || type == ftWideString || type == ftMemo || type == ftWideMemo || type == ftOraClob;
}

bool IsBlobFieldType(TFieldType type)
{
    return type == ftBlob || type == ftMemo || type == ftWideMemo || type == ftOraClob;
}

bool IsDateFieldType(TFieldType type)
{
    return type == ftDate || type == ftDateTime || type == ftTimeStamp;
}

QString FieldTypeName(TFieldType type)
{
    // Indexed by the enum value without a range check, so the order must follow TFieldType:
    // ftCurrency is 6 and gives "Currency".
    static const char *const names[] = {"Unknown", "String", "Smallint", "Integer", "Boolean", "Float",
                                        "Currency", "Date", "Time", "DateTime", "Blob", "Memo", "Largeint",
                                        "TimeStamp", "DataSet", "WideString", "WideMemo", "OraClob", "FMTBcd"};
    return QString::fromLatin1(names[type]);
}
