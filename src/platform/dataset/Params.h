#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A named, typed value handed to a query or a provider.
class TParam
{
public:
    QString Name;
    TFieldType DataType = ftUnknown;
    TParamType ParamType = ptInput;

    bool IsNull() const { return VarIsNullOrUnassigned(m_value); }
    void Clear() { m_value = QVariant(); }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value);   // stored in the form of DataType

    QString AsString() const;
    void SetAsString(const QString &value) { SetValue(value); }
    int AsInteger() const { return int(AsLargeInt()); }
    void SetAsInteger(int value) { SetValue(value); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value) { SetValue(value); }
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value) { SetValue(value); }

private:
    QVariant m_value;
};

// An ordered list of parameters; names are compared without letter case.
class TParams
{
public:
    TParam &CreateParam(TFieldType type, const QString &name, TParamType paramType = ptInput);
    int Count() const { return int(m_items.size()); }
    TParam &Items(int index) { return m_items.at(size_t(index)); }
    const TParam &Items(int index) const { return m_items.at(size_t(index)); }
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;
    // FindParam for names asked in the order of a list of distinct names (a
    // module's parameters, made from its definitions): the one at Hint is
    // tried first, and Hint moves past the one found.
    TParam *FindParamFrom(const QString &name, int &Hint);
    TParam &ParamByName(const QString &name);   // raises EDatabaseError when missing
    void Clear() { m_items.clear(); }
    void Assign(const TParams &other) { m_items = other.m_items; }

private:
    std::vector<TParam> m_items;
};
