#include "platform/dataset/Params.h"

#include "platform/dataset/FieldValue.h"

void TParam::SetValue(const QVariant &value)
{
    if (DataType == ftUnknown || DataType == ftDataSet) {
        m_value = value;
        return;
    }
    m_value = FieldValue::Coerce(DataType, value, Name);
}

QString TParam::AsString() const
{
    if (DataType == ftUnknown)
        return m_value.toString();
    return FieldValue::ToString(DataType, m_value);
}

qint64 TParam::AsLargeInt() const
{
    return FieldValue::ToInt64(DataType == ftUnknown ? ftLargeint : DataType, m_value);
}

double TParam::AsFloat() const
{
    return FieldValue::ToDouble(DataType == ftUnknown ? ftFloat : DataType, m_value);
}

bool TParam::AsBoolean() const
{
    return FieldValue::ToBool(DataType, m_value);
}

QDateTime TParam::AsDateTime() const
{
    return FieldValue::ToDateTime(DataType, m_value);
}

TParam &TParams::CreateParam(TFieldType type, const QString &name, TParamType paramType)
{
    TParam p;
    p.Name = name;
    p.DataType = type;
    p.ParamType = paramType;
    m_items.push_back(p);
    return m_items.back();
}

TParam *TParams::FindParam(const QString &name)
{
    // Case folding keeps lengths, so a length check skips most names cheaply.
    for (TParam &p : m_items)
        if (p.Name.size() == name.size() && p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam *TParams::FindParam(const QString &name) const
{
    return const_cast<TParams *>(this)->FindParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}
