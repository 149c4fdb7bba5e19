#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class TFieldDefs;

// Description of one column of a dataset; a nested-dataset column carries
// the description of its nested table in ChildDefs.
class TFieldDef
{
public:
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;

    TFieldDefs &ChildDefs();                       // created on first use
    const TFieldDefs *ChildDefsOrNull() const { return m_childDefs.get(); }
    std::shared_ptr<TFieldDefs> SharedChildDefs() const { return m_childDefs; }
    void SetChildDefs(std::shared_ptr<TFieldDefs> defs) { m_childDefs = std::move(defs); }

private:
    std::shared_ptr<TFieldDefs> m_childDefs;
};

// The column list of a dataset, in field order. Names are looked up with
// letter case ignored, as the program's datasets always did.
class TFieldDefs
{
public:
    // Upper-case name -> position, with the names it was made from.
    struct TNameIndex {
        QHash<QString, int> Positions;
        std::vector<QString> Names;
        // Never the same for two indexes of a process, even at one address:
        // a position remembered for an index holds while it is in use.
        quint64 Serial = 0;

        // What Positions gives for the upper-case form of name, found with
        // one pass over its letters and no copy: -1 when there is no such
        // field. Decided only when the names and name are plain ASCII, where
        // upper case is a per-letter map; Undecided sends the caller the
        // long way.
        static constexpr int Undecided = -2;
        int Find(QStringView name) const;
        int Find(QLatin1StringView name) const;

        // Open addressing over the ASCII-folded names: position + 1, 0 empty.
        std::vector<int> Slots;
        void BuildSlots();
    };

    TFieldDefs() = default;
    TFieldDefs(const TFieldDefs &other) : m_items(other.m_items) {}
    TFieldDefs &operator=(const TFieldDefs &other);

    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    int Count() const { return int(m_items.size()); }
    TFieldDef &Items(int index) { return m_items.at(size_t(index)); }
    const TFieldDef &Items(int index) const { return m_items.at(size_t(index)); }
    int IndexOf(const QString &name) const;        // -1 when missing
    const TFieldDef *Find(const QString &name) const;
    void Clear() { m_items.clear(); }
    // Deep copy, nested descriptions included.
    std::shared_ptr<TFieldDefs> Clone() const;
    bool SameLayout(const TFieldDefs &other) const;
    // Made on first use and shared by every dataset opened on these
    // definitions (nested datasets are made again for every parent record);
    // made again when the names changed since.
    std::shared_ptr<const TNameIndex> NameIndex() const;

private:
    std::vector<TFieldDef> m_items;
    mutable std::atomic<std::shared_ptr<const TNameIndex>> m_nameIndex;
};
