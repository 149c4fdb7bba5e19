#pragma once

#include "ledger/ui/reports/TDMLocalBaseGLReport.h"

// The trial balance's report data: accounts under their categories, with
// the balance and the later postings as the server sends them.
class TDMLocalTrialBalance : public TDMLocalBaseGLReport
{
    VESKO_CLIENT_DM("TDMLocalTrialBalance", "TdmServerTrialBalance")
public:
    using TDMLocalBaseGLReport::TDMLocalBaseGLReport;

    // The debit and credit of an account's net balance by its category's
    // posting side (credit accounts: -1), in cents.
    static void SplitBalance(qint64 Net, int PostRule, qint64 &Debits, qint64 &Credits);

    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override { return &GLSummaryCDS(); }
};
