#pragma once

#include "salesreports/reports/TfmBaseAgentQueryDialog.h"

#include <memory>

class TDMLocalAgentStatement;

// "Agent Statement": one statement per agent for the criteria, with its
// adjustments, the travel-type summary and the profile remarks when asked.
class TfmAgentStatementDlg : public TfmBaseAgentQueryDialog
{
    Q_OBJECT

public:
    explicit TfmAgentStatementDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmAgentStatementDlg() override;

    QComboBox *ComboBoxAdjustmt = nullptr;
    TDateEdit *DepartDateFrom = nullptr, *DepartDateTo = nullptr;
    TQLXComboNumCDS *EditHeaderFooter = nullptr;
    QCheckBox *IncProfileRemarks = nullptr, *IncAgentSummary = nullptr;

    TDMLocalAgentStatement &AgentStatementDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }
    QStringList Criteria() const;

protected:
    void FormCreate() override;
    TParams &QueryParams() override;

private:
    std::unique_ptr<TDMLocalAgentStatement> m_dm;
};
