/*
 * Looks up parameter values by name. ParamByName raises for an unknown name, whereas ParamValue of
 * the map gives a null QVariant; names are upper-cased when stored and when sought.
 */
#include "foundation/sql/SQLParamSource.h"

QVariant TSQLParamSource::ParamByName(const QString &name) const
{
    if (!HasParam(name))
        throw ESQLParamNotFound(QStringLiteral("Parameter '%1' not found").arg(name));
    return ParamValue(name);
}

TSQLParamMap &TSQLParamMap::Set(const QString &name, const QVariant &value)
{
    m_values.insert(name.toUpper(), value);
    return *this;
}

bool TSQLParamMap::HasParam(const QString &name) const
{
    return m_values.contains(name.toUpper());
}

QVariant TSQLParamMap::ParamValue(const QString &name) const
{
    return m_values.value(name.toUpper());
}
