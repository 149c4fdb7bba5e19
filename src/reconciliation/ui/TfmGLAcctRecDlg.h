#pragma once

#include "reconciliation/ui/TfmBaseReconciliationDlg.h"

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TDMLocalGLAcctRec;
class TQLXComboGLBranch;
class TQLXComboNumCDS;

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
    // The login's account groups and G/L branch groups; blank for none.
    TQLXComboNumCDS *ComboGLAcctGroup = nullptr, *ComboGLBranchGroup = nullptr;
    // Opens the journal entry and returns the dialog's result; the journal
    // entry window when unset (tests answer).
    std::function<int(qint64 JERecordNo)> OpenJE;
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
    // The selected line's journal entry; the list is read again after OK.
    void BtnEditClick();

protected:
    // The user's saved criteria are applied when the window is shown.
    void FormShow() override;

private:
    int GLNo() const;
    // The group's number, -1 for none.
    static int GroupNo(TQLXComboNumCDS *Combo);
    std::unique_ptr<TDMLocalGLAcctRec> m_dm;
};
