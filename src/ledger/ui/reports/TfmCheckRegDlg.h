#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class QLabel;
class TDateEdit;
class TDecimalEdit;
class TDMLocalCheckReg;
class TQLXComboBank;

// "Check Register Report": a bank account's payments of a period, all,
// cleared or not cleared, with the balances, as a report or a mail-merge
// file.
class TfmCheckRegDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmCheckRegDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmCheckRegDlg() override;

    TDateEdit *edFrom = nullptr, *edTo = nullptr;
    TQLXComboBank *cbBankAcct = nullptr;
    QComboBox *cbBankRec = nullptr, *cbPayStatus = nullptr, *ComboFormat = nullptr;
    QLabel *lbPayStatus = nullptr;
    TDecimalEdit *edFromCheckNo = nullptr, *edToCheckNo = nullptr;

    TDMLocalCheckReg &CheckRegDM() const { return *m_dm; }

    bool Validate();
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 106; }
    // "Check Register Report (Bank Acct # <bank>, <reconciliation>)".
    QString Title();

    void edFromValueChanged();
    void cbBankRecChange();

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalCheckReg> m_dm;
};
