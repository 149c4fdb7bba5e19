#pragma once

#include "salesreports/reports/TfmBaseAgentQueryDialog.h"

#include <memory>

class TDMLocalAgentActivity;

// "Agent Activity Report": the agents' bookings and commission of a period
// as a report or a mail-merge file.
class TfmAgentActDlg : public TfmBaseAgentQueryDialog
{
    Q_OBJECT

public:
    explicit TfmAgentActDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmAgentActDlg() override;

    QComboBox *ComboFormat = nullptr;

    TDMLocalAgentActivity &AgentActivityDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }
    QStringList Criteria() const;

protected:
    void FormCreate() override;
    TParams &QueryParams() override;

private:
    std::unique_ptr<TDMLocalAgentActivity> m_dm;
};
