#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

#include <memory>

// The journal entry analysis's report data: the entries ordered by activity
// date and number, JEDtlCDS following the lines of the current entry in
// their order. The mail-merge file has one line per entry line.
class TDMLocalJournalEntryAnalysis : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalJournalEntryAnalysis", "TdmServerJournalEntryAnalysis")
public:
    explicit TDMLocalJournalEntryAnalysis(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalJournalEntryAnalysis() override;

    TClientDataSet &JEDtlCDS() { return *m_jeDtlCDS; }

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override { return m_jeDtlCDS.get(); }

private:
    std::unique_ptr<TClientDataSet> m_jeDtlCDS;
};
