#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class TDateEdit;
class TDMLocalMgmtSummary;

// "Management Summary Report": the agency's activity of a date range and
// its balances as of the end date (today without one).
class TfmMgmtSumDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmMgmtSumDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmMgmtSumDlg() override;

    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;

    TDMLocalMgmtSummary &MgmtSummaryDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalMgmtSummary> m_dm;
};
