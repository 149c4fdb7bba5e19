#pragma once

#include "reconciliation/ui/TfmBaseReconciliationDlg.h"

#include <memory>

class QComboBox;
class QLineEdit;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TDMLocalGLAcctRec;
class TQLXComboGLBranch;

// The journal lines of a G/L account ticked off against a statement; the
// cleared debits must equal the cleared credits before anything is saved.
class TfmGLAcctRecDlg : public TfmBaseReconciliationDlg
{
    Q_OBJECT

public:
    explicit TfmGLAcctRecDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmGLAcctRecDlg() override;

    TQLXComboGLBranch *ComboGLBranch = nullptr;
    QLineEdit *EditGLNo = nullptr;
    QComboBox *ComboPosted = nullptr, *ComboCleared = nullptr;
    TDateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    TDecimalEdit *EditClearedDebits = nullptr, *EditClearedCredits = nullptr;

    TDMLocalGLAcctRec &Dm() { return *m_dm; }

    void InvertRecord() override;
    bool IsCleared() override;
    void UpdateBalances() override;
    void SetQueryParams(TParams &Params) override;
    void SaveChanges() override;
    void RefreshAll() override;
    void CopyRefreshedRecord() override {}
    // Refuses a save while the cleared debits and credits differ.
    bool Validate() override;

public slots:
    void BtnOkClick();

private:
    int GLNo() const;
    std::unique_ptr<TDMLocalGLAcctRec> m_dm;
};
