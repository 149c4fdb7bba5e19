#pragma once

#include <QString>

#include <vector>

// One saved control value: the control's name and Tag, its number and its text.
struct TBatchRepField
{
    QString FieldName;
    int FieldTag = 0;
    qint64 NumVal = 0;
    QString TxtVal;
};

// The saved values of one dialog's controls, in the order they were taken.
class TBatchRepFieldList
{
public:
    void AddField(const QString &Name, int FieldTag, qint64 NumVal, const QString &TxtVal)
    {
        m_fields.push_back({Name, FieldTag, NumVal, TxtVal});
    }
    int Count() const { return int(m_fields.size()); }
    const TBatchRepField &Items(int i) const { return m_fields.at(size_t(i)); }
    void Clear() { m_fields.clear(); }

    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }

private:
    std::vector<TBatchRepField> m_fields;
};
