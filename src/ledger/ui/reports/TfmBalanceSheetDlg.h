#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class TDateEdit;
class TDMLocalBalanceSheet;
class TQLXComboNumCDS;
class TVKComboCheckList;

// "General Ledger Balance Sheet Report": assets, liabilities and capital as
// of a date, summary accounts as one line or with their members.
class TfmBalanceSheetDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmBalanceSheetDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmBalanceSheetDlg() override;

    TDateEdit *deAsOf = nullptr;
    QComboBox *cbFormat = nullptr;
    QCheckBox *chPseudoPost = nullptr;
    TVKComboCheckList *ComboBranch = nullptr;
    TQLXComboNumCDS *BranchGroup = nullptr;
    QLabel *LabelBranch = nullptr, *LabelBranchGroup = nullptr;

    TDMLocalBalanceSheet &BalanceSheetDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    QString Title();
    QString SubTitle();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalBalanceSheet> m_dm;
};
