/*
 * Declares the definition of a single parameter and the list that holds such definitions together
 * with their values. A definition can point to another list, which makes the structure a tree for
 * nested queries. Definitions and values are kept apart: the Add methods only describe, and Params
 * is filled when CreateParams runs.
 */
#pragma once

#include "foundation/text/SmallSet.h"
#include "platform/dataset/Params.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

enum TVeskoParamFlags { tpfRequired, tpfDefault, tpfValueList, tpfDeprecated, tpfHidden };
using TVeskoParamFlagsSet = TSmallSet<TVeskoParamFlags, quint8>;

class TVeskoParamDefs;

// One query parameter a server module accepts.
class TVeskoParamDef
{
public:
    TVeskoParamDef();
    ~TVeskoParamDef();
    TVeskoParamDef(const TVeskoParamDef &) = delete;
    TVeskoParamDef &operator=(const TVeskoParamDef &) = delete;

    QString Name;
    QString Description;
    TFieldType FieldType = ftUnknown;
    TVeskoParamFlagsSet Flags;
    // Allowed values joined with commas, in the order given to Add; empty when none were given.
    QString CheckValueList;
    QString DefaultValue;
    // Limits as text, set by AddInteger and AddLargeInt; empty means that no limit was given.
    QString MinValue;
    QString MaxValue;

    // The criteria of a nested query (ftDataSet parameters).
    TVeskoParamDefs *ChildDefs() const { return m_childDefs; }
    // Also true when there is no nested list at all, so it does not prove that ChildDefs returns
    // something.
    bool ChildDefsOwned() const { return m_childOwned != nullptr || m_childDefs == nullptr; }
    void SetChildDefs(TVeskoParamDefs *defs, bool owned);

private:
    // The pointer that readers use, owned or not. When the list is owned, m_childOwned holds the
    // same address; otherwise it is null.
    TVeskoParamDefs *m_childDefs = nullptr;
    std::unique_ptr<TVeskoParamDefs> m_childOwned;
};

// The criteria of a server module, with their values in Params.
class TVeskoParamDefs
{
public:
    TVeskoParamDefs();
    ~TVeskoParamDefs();
    TVeskoParamDefs(const TVeskoParamDefs &) = delete;
    TVeskoParamDefs &operator=(const TVeskoParamDefs &) = delete;

    QString Name;
    QString Description;
    // A definition added after CreateParams has no entry here until CreateParams runs again.
    TParams Params;

    int Count() const { return int(m_items.size()); }
    // An index outside 0 to Count() - 1, negative ones included, raises std::out_of_range. The
    // list keeps ownership of the result.
    TVeskoParamDef *Items(int index) const { return m_items.at(size_t(index)).get(); }

    // CheckValueList elements become text: decimal for ftInteger, else their text.
    TVeskoParamDef *Add(const QString &Name, TFieldType FieldType, const QVariantList &CheckValueList = {},
                        bool IsValueList = false, const QString &DefaultValue = QString());
    TVeskoParamDef *AddString(const QString &Name, bool IsValueList = false, const QString &DefaultValue = QString());
    TVeskoParamDef *AddBoolean(const QString &Name, bool IsValueList = false, const QString &DefaultValue = QString());
    TVeskoParamDef *AddDate(const QString &Name, bool IsValueList = false);
    TVeskoParamDef *AddInteger(const QString &Name, const QString &Min = QString(), const QString &Max = QString(),
                               bool IsValueList = false, const QString &DefaultValue = QString());
    TVeskoParamDef *AddLargeInt(const QString &Name, const QString &Min = QString(), const QString &Max = QString(),
                                bool IsValueList = false, const QString &DefaultValue = QString());
    TVeskoParamDef *AddStringCompare(const QString &Name, const QString &DefaultValue = QString());
    TVeskoParamDef *CreateParam(TFieldType FieldType, const QString &Name, TParamType ParamType = ptInput);
    // nullptr makes a new owned list.
    TVeskoParamDef *AddChild(const QString &Name, TVeskoParamDefs *ChildParamDefs = nullptr);

    void CreateParams();
    // Raises "Param Not Found: <name>".
    TVeskoParamDef *ParamDefByName(const QString &Name, const QString &ParentName = QString(),
                                   bool IncludeChildren = true, const QString &ChildName = QString()) const;
    // Accepts a null ParamDefs and returns nullptr when nothing matches, where ParamDefByName
    // raises an exception.
    static TVeskoParamDef *FindParam(const TVeskoParamDefs *ParamDefs, const QString &Name,
                                     const QString &ParentName = QString(), bool IncludeChildren = true,
                                     const QString &ChildName = QString());
    bool HasValues() const;
    void ResetValues(bool Cascade);

private:
    // Shared search behind ParamDefByName and FindParam. Outside callers can leave ChildName
    // empty; the recursion fills it in.
    TVeskoParamDef *Lookup(const QString &Name, const QString &ParentName, bool IncludeChildren,
                           const QString &ChildName) const;
    // Kept in the order of the Add calls. Holding pointers lets callers keep a definition while
    // the vector reallocates.
    std::vector<std::unique_ptr<TVeskoParamDef>> m_items;
};
