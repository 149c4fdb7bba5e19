#pragma once

#include "ledger/server/TdmServerBaseGLReport.h"

// The balance sheet: the asset, liability and capital accounts' balances as
// of a date (or the current ones), one row per category with its accounts
// nested (GLSummaryCDS) and the members of a summary account beneath it
// (GLDetailCDS), for the logged-in agency only.
class TdmServerBalanceSheet : public TdmServerBaseGLReport
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBalanceSheet"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    QString BuildSQL(qint64 MinGLNo, qint64 MaxGLNo);
};
