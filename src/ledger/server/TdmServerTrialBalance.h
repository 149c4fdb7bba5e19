#pragma once

#include "ledger/server/TdmServerBaseGLReport.h"

// The trial balance: every account's balance as of a date (or the current
// one) from the balance procedures, one row per category with its accounts
// nested (GLSummaryCDS), for the logged-in agency only.
class TdmServerTrialBalance : public TdmServerBaseGLReport
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerTrialBalance"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The select over the balance procedures for the current parameters;
    // the account range is that of the agency's categories.
    QString BuildSQL(qint64 MinGLNo, qint64 MaxGLNo);
};
