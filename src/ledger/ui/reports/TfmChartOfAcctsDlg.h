/*
 * Declares a report dialog that owns its data module and overrides the base class steps for
 * resetting, querying and printing.
 */
#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QCheckBox;
class TDMLocalChartOfAccounts;

// "Chart Of Accounts": the agency's accounts by category, the active ones
// only on request.
class TfmChartOfAcctsDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmChartOfAcctsDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmChartOfAcctsDlg() override;

    QCheckBox *chActiveOnly = nullptr;

    // Dereferences m_dm, so it may be called only once FormCreate has created the module.
    TDMLocalChartOfAccounts &ChartDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalChartOfAccounts> m_dm;
};
