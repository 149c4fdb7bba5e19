#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The income statement: the journal lines of the income-statement accounts
// summed over up to four columns, each with its dates, its kind (actual or
// budget entries) and its G/L branches; one row per category with its
// accounts nested (GLSummaryCDS, amounts Sum1..Sum4) and the members of a
// summary account beneath it (GLDetailCDS), for the logged-in agency only.
class TdmServerIncomeStmt : public TdmBaseDSProvider
{
public:
    static constexpr int ColumnCount = 4;

    QString ClassName() const override { return QStringLiteral("TdmServerIncomeStmt"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // Column 1 always; another one when it has a from or a to date.
    bool ColumnActive(int Column);
    // The select of one column for the current parameters; every value bound.
    QString BuildColumnSQL(int Column);

private:
    void AddColumnBranchWhere(int Column);
    // The column's amounts into the accounts of the result, category and
    // account rows added as they first appear.
    void MergeColumn(TClientDataSet &DataSet, int Column);
};
