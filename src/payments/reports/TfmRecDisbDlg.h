#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class TDateEdit;
class TDMLocalRecDisb;
class TQLXComboBank;
class TQLXComboBranch;
class TVKComboCheckList;

// "Receipts Report" (ReportCode 1, payments received) or "Disbursements
// Report" (ReportCode 2, payments made) of one bank account: dates, pay
// methods, who paid or was paid, branch, remarks and order.
class TfmRecDisbDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmRecDisbDlg(QWidget *Owner = nullptr, bool Modal = false, int ReportCode = 1);
    ~TfmRecDisbDlg() override;

    TDateEdit *EditFromDate = nullptr, *EditToDate = nullptr;
    TVKComboCheckList *CheckListPayMethod = nullptr;
    QLabel *LabelReceivedFrom = nullptr;
    TVKComboCheckList *CheckListReceivedFrom = nullptr;
    TQLXComboBank *ComboBank = nullptr;
    QLineEdit *EditRemarks = nullptr;
    QComboBox *ComboSortBy = nullptr;
    TQLXComboBranch *ComboBranch = nullptr;
    QComboBox *ComboFormat = nullptr, *ComboOrientation = nullptr;

    // 1 receipts, 2 disbursements; also the pay type asked for.
    int ReportCode = 1;

    TDMLocalRecDisb &RecDisbDM() const { return *m_dm; }

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    QString Title() const;
    QString SubTitle() const;

protected:
    void FormCreate() override;

private:
    void SetCaptions();
    std::unique_ptr<TDMLocalRecDisb> m_dm;
};
