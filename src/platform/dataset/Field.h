#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <vector>

class TDataSet;
class TClientDataSet;
class TFieldDef;

// One column of a dataset as seen through its cursor: reads and writes the
// current record. Writing needs the dataset in edit or insert state (or
// SetKey). Currency values are qint64 cents.
class TField
{
public:
    TField(TDataSet *dataSet, int index, const TFieldDef &def);
    virtual ~TField();

    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    int Index() const { return m_index; }
    int FieldNo() const { return m_index + 1; }
    TDataSet *DataSet() const { return m_dataSet; }

    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }

    bool IsNull() const;
    QVariant Value() const;                 // stored form; null is an invalid QVariant
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    qint64 AsCurrency() const;              // cents
    void SetAsCurrency(qint64 cents);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QDateTime AsDateTime() const;           // UTC
    void SetAsDateTime(const QDateTime &value);
    QDate AsDate() const;
    void SetAsDate(const QDate &value);
    QTime AsTime() const;
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value);

    // Change-log views of the current record: OldValue is the value before
    // the pending change (null for an inserted row); in a delta dataset
    // NewValue is Unassigned() for a field the change did not touch.
    QVariant OldValue() const;
    QVariant NewValue() const;

private:
    qint64 CurrencyOf(const QVariant &value) const;
    TDataSet *m_dataSet;
    int m_index;
    QString m_name;
    TFieldType m_type;
    int m_size;
    QString m_displayLabel;
};

// A nested-table column. NestedDataSet() is a cursor on the nested rows of
// the master's current record; it follows the master as it moves.
class TDataSetField : public TField
{
public:
    using TField::TField;
    ~TDataSetField() override;
    TClientDataSet *NestedDataSet();
    // The nested dataset if made already, without making it.
    TClientDataSet *MadeNestedDataSet() const { return m_nested.get(); }
    // Datasets linked to it besides the nested one it made.
    bool HasOtherLinkedDetails() const
    {
        return std::any_of(m_linked.begin(), m_linked.end(), [this](const TClientDataSet *d) { return d != m_nested.get(); });
    }

    // Datasets linked by SetDataSetField; they are closed when this field goes
    // (its master reopened or destroyed) instead of keeping a dangling link.
    void Link(TClientDataSet *detail);
    void Unlink(TClientDataSet *detail);

private:
    std::vector<TClientDataSet *> m_linked;
    std::unique_ptr<TClientDataSet> m_nested;
};
