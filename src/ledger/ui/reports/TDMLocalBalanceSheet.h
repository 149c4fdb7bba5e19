#pragma once

#include "ledger/ui/reports/TDMLocalBaseGLReport.h"

// The balance sheet's report data: accounts under their categories, the
// members of a summary account in GLDetailCDS beneath its row.
class TDMLocalBalanceSheet : public TDMLocalBaseGLReport
{
    VESKO_CLIENT_DM("TDMLocalBalanceSheet", "TdmServerBalanceSheet")
public:
    explicit TDMLocalBalanceSheet(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalBalanceSheet() override;

    // The base's run, then GLDetailCDS follows the members of the current
    // account, ordered by number.
    void RunQuery() override;

    TClientDataSet &GLDetailCDS() { return *m_glDetailCDS; }

    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override { return m_glDetailCDS.get(); }

protected:
    TClientDataSet *MailmergeMembers() override { return m_glDetailCDS.get(); }

private:
    std::unique_ptr<TClientDataSet> m_glDetailCDS;
};
