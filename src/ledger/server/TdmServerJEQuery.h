#pragma once

#include "framework/server/TdmServerBaseQuery.h"

// Searches the agency's journal entries, one row per entry: by number,
// activity and post dates, posted state, type, code, remarks, and by the
// account, G/L branch, group or amount of any of its lines (an entry is
// listed once however many of its lines match).
class TdmServerJEQuery : public TdmServerBaseQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerJEQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void InitQuery() override;
    QString PrepareQuery() override;

protected:
    // The entry's columns; the detail search keys its rows by line instead.
    void AddEntryFields(TVeskoFieldDefs &FieldDefs, bool EntryIsKey);
    // The conditions on the entry, its lines' conditions as sub-selects.
    void AddEntryConditions();
    bool Has(const QString &Name) { return !IsParamNull(Name); }
    // The amount column of the line for the request's entry type (0 all, 1
    // debit, 2 credit); Prefix names the line table's alias.
    QString AmountColumn(const QString &Prefix);
};
