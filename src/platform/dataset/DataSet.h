#pragma once

#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

// The common face of every record source: the client datasets of this
// engine and the query results of the SQL layer. A subclass supplies the
// cursor and the values of the current record.
class TDataSet
{
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    int FieldCount() const { return int(m_fields.size()); }
    TField *Fields(int index) const { return m_fields.at(size_t(index)); }
    TField *FindField(const QString &name) const;      // nullptr when missing
    TField *FieldByName(const QString &name) const;    // raises EDatabaseError when missing
    // The name index of the definitions the fields were built on (null
    // without fields): a name finds the same position in every dataset
    // that has this index.
    const TFieldDefs::TNameIndex *NameIndex() const { return m_names.get(); }

    virtual bool Active() const = 0;
    virtual TDataSetState State() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual int RecordCount() const = 0;
    bool IsEmpty() const { return RecordCount() == 0; }

    virtual void Edit();
    virtual void Insert();
    virtual void Append();
    virtual void Post();
    virtual void Cancel();
    virtual void Delete();

    // Value access of the current record, used by TField.
    virtual QVariant GetFieldData(int field) const = 0;
    // The same value where the dataset keeps it as a variant, for a read
    // that needs no copy; null where only GetFieldData gives it. Good until
    // the record or the cursor changes.
    virtual const QVariant *FieldDataAt(int field) const
    {
        Q_UNUSED(field);
        return nullptr;
    }
    // Taken by value: a value made for the call moves into the record.
    virtual void SetFieldData(int field, QVariant storedValue);
    virtual QVariant GetOldFieldData(int field) const { return GetFieldData(field); }
    virtual QVariant GetNewFieldData(int field) const { return GetFieldData(field); }
    // The current record's values of the fields at these positions as
    // TField::Value gives them, read at once into values[0 .. fields.size());
    // the entry of a position of -1 is left as it was.
    virtual void GetFieldValues(const std::vector<int> &fields, QVariant *values) const;
    // The nested cursor of a dataset field; nullptr when there is none.
    virtual TClientDataSet *CreateNestedDataSet(TDataSetField *field);

    void DisableControls() { ++m_disableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Controls shown over the rows are told when the rows they show or the open state
    // change (not when the cursor only moves); while controls are disabled the news waits
    // for the last EnableControls. The listener stays until the returned link is dropped;
    // a link may outlive the dataset.
    using TChangeListener = std::function<void()>;
    [[nodiscard]] std::shared_ptr<void> ListenToChanges(TChangeListener listener);

protected:
    void BuildFields(const TFieldDefs &defs);
    void ClearFields();
    [[noreturn]] void ReadOnlyError() const;
    // Tells the listeners; costs a test when there are none.
    void DataChanged()
    {
        if (m_changeListeners)
            NotifyListeners();
    }

private:
    QString m_name;
    // The fields are made in one block: nested datasets are built again for
    // every record they show, and a wide one cost an allocation per field.
    std::vector<TField *> m_fields;
    void *m_fieldBlock = nullptr;
    size_t m_fieldBlockSize = 0;
    void DestroyFields();
    // The upper-case names of the definitions the fields were built on.
    std::shared_ptr<const TFieldDefs::TNameIndex> m_names;
    // Other spellings callers used, found once through the upper-case names.
    mutable QHash<QString, int> m_aliasIndex;
    int m_disableCount = 0;
    struct TChangeListeners;
    std::shared_ptr<TChangeListeners> m_changeListeners;
    void NotifyListeners();
};
