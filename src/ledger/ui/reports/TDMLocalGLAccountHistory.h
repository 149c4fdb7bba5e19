#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <memory>

// The account history's report data: the accounts ordered by number,
// DetailCDS following the current account's lines by date, entry and line.
// The mail-merge file has one line per journal line in the detail format
// and one per account in the summary format.
class TDMLocalGLAccountHistory : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalGLAccountHistory", "TdmServerGLAccountHistory")
public:
    explicit TDMLocalGLAccountHistory(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalGLAccountHistory() override;

    TClientDataSet &DetailCDS() { return *m_detailCDS; }
    // The format asked for: 0 summary, 1 detail (the default).
    int Format();

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;

private:
    std::unique_ptr<TClientDataSet> m_detailCDS;
};
