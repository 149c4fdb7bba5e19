#include "platform/dataset/DataSetTypes.h"

QVariant Unassigned()
{
    return QVariant::fromValue(TUnassignedValue{});
}

bool VarIsUnassigned(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<TUnassignedValue>();
}

bool VarIsNullOrUnassigned(const QVariant &value)
{
    return !value.isValid() || value.isNull() || VarIsUnassigned(value);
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
    static const char *const names[] = {"Unknown", "String", "Smallint", "Integer", "Boolean", "Float",
                                        "Currency", "Date", "Time", "DateTime", "Blob", "Memo", "Largeint",
                                        "TimeStamp", "DataSet", "WideString", "WideMemo", "OraClob", "FMTBcd"};
    return QString::fromLatin1(names[type]);
}
