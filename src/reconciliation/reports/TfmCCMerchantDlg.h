#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class TDateEdit;
class TDMLocalCCMerchantRep;
class TQLXComboBank;
class TQLXComboBranch;
class TVKComboCheckList;

// "CC Merchant Report": a bank's card-merchant items of a period by card
// number, or their mail-merge export with full card numbers.
class TfmCCMerchantDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmCCMerchantDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmCCMerchantDlg() override;

    TQLXComboBank *NumEditBank = nullptr;
    TQLXComboBranch *EditBranch = nullptr;
    TVKComboCheckList *VKComboCCCheckList = nullptr;
    QComboBox *ComboBoxFormat = nullptr, *ComboBoxStatus = nullptr;
    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;

    TDMLocalCCMerchantRep &CCMerchantDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalCCMerchantRep> m_dm;
};
