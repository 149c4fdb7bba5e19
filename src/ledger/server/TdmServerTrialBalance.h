#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The trial balance: every account's balance as of a date (or the current
// one) from the balance procedures, one row per category with its accounts
// nested (GLSummaryCDS), for the logged-in agency only.
class TdmServerTrialBalance : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerTrialBalance"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

    // The select over the balance procedures for the current parameters;
    // the account range is that of the agency's categories.
    QString BuildSQL(qint64 MinGLNo, qint64 MaxGLNo);
    // Adds the G/L branch condition on the procedure rows (alias b) to
    // WhereSQL: a group wins over a list, a list over one branch. Every
    // value is bound.
    void AddGLBranchWhere();
};
