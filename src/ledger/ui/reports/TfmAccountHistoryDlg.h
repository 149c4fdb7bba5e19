#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TDateEdit;
class TDMLocalGLAccountHistory;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKGLNoEdit;

// "G/L Account History Report": the journal lines of an account, an account
// group or every account over a date range with the beginning, posted and
// ending balances, as a report or a mail-merge file.
class TfmAccountHistoryDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmAccountHistoryDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmAccountHistoryDlg() override;

    TVKGLNoEdit *trGLNo = nullptr;
    TQLXComboNumCDS *GLAcctGroup = nullptr, *BranchGroup = nullptr;
    TDateEdit *deFrom = nullptr, *deTo = nullptr;
    TVKComboCheckList *neBranch = nullptr;
    QComboBox *cbFormat = nullptr, *SummaryRemarksCond = nullptr, *DetailRemarksCond = nullptr, *JEGroup = nullptr,
              *cbOutput = nullptr;
    QLineEdit *SummaryRemarks = nullptr, *DetailRemarks = nullptr;
    QCheckBox *cbPseudoPost = nullptr, *chActive = nullptr, *cbRunningBalance = nullptr;
    QLabel *LabelRunningBalance = nullptr;

    TDMLocalGLAccountHistory &AccountHistoryDM() const { return *m_dm; }

    // Asked before a history of every account; replaced by tests.
    std::function<bool()> ConfirmAllAccounts;

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    QString Title();
    QString SubTitle();
    // Running balance offered: not in the summary format, and with a filter
    // narrowing the lines only for a balance sheet per branch.
    void cbFormatChange();
    void chActiveClick();

protected:
    void FormCreate() override;

private:
    bool LinesFiltered() const;
    std::unique_ptr<TDMLocalGLAccountHistory> m_dm;
};
