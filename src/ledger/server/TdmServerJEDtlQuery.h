#pragma once

#include "ledger/server/TdmServerJEQuery.h"

// The journal-entry search one row per line: the lines that match the
// account, G/L branch, group and amount themselves, of the entries that
// match as a whole; a record number lists all lines of that entry, a line
// number that one line. Back-office users see only their G/L branches.
class TdmServerJEDtlQuery : public TdmServerJEQuery
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerJEDtlQuery"); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    QString PrepareQuery() override;
};
