#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class TDateEdit;
class TDMLocalTrialBalance;
class TQLXComboNumCDS;
class TVKComboCheckList;

// "Trial Balance Report": the accounts' balances as of a date by category,
// as a report or a mail-merge file.
class TfmTrialBalanceDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmTrialBalanceDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmTrialBalanceDlg() override;

    TDateEdit *edAsOfDate = nullptr;
    QCheckBox *chZero = nullptr, *chPrintBal = nullptr, *chPseudoPost = nullptr;
    QComboBox *ComboFormat = nullptr;
    TVKComboCheckList *ComboBranch = nullptr;
    TQLXComboNumCDS *BranchGroup = nullptr;
    QLabel *LabelBranch = nullptr, *LabelBranchGroup = nullptr;

    TDMLocalTrialBalance &TrialBalanceDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    // The title and subtitle of the report for the current criteria.
    QString Title();
    QString SubTitle();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalTrialBalance> m_dm;
};
