#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include "platform/Exception.h"

VESKO_EXCEPTION(ESQLParamNotFound, Exception);

// The parameter values the condition builders read: a query's parameter
// list offers them through this view. Names are matched ignoring case; a
// null QVariant is a null parameter.
class TSQLParamSource
{
public:
    virtual ~TSQLParamSource() = default;
    virtual bool HasParam(const QString &name) const = 0;
    virtual QVariant ParamValue(const QString &name) const = 0;

    // ParamValue, or ESQLParamNotFound "Parameter '<name>' not found".
    QVariant ParamByName(const QString &name) const;
};

// A plain name-to-value list.
class TSQLParamMap : public TSQLParamSource
{
public:
    TSQLParamMap() = default;
    TSQLParamMap &Set(const QString &name, const QVariant &value);
    bool HasParam(const QString &name) const override;
    QVariant ParamValue(const QString &name) const override;

private:
    QHash<QString, QVariant> m_values; // keyed by the upper-cased name
};
