#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QLabel;
class QPushButton;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TQLXComboGLBranch;
class TfmJEDlg;

// Proposes a budget entry from history: the income-statement totals of a
// past range, optionally of one G/L branch, raised or lowered by a whole
// percentage, dated on the budget date.
class TfmCreateBudgetDlg : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmCreateBudgetDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr, bool Modal = false);

    TDateEdit *BudgetDate = nullptr;
    TDateEdit *FromDate = nullptr;
    TDateEdit *ToDate = nullptr;
    TQLXComboGLBranch *GLBranch = nullptr;
    // Percent with two decimals; only its whole part counts.
    TDecimalEdit *Delta = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Shows the generated entry and answers its result; tests replace it.
    std::function<int(TfmJEDlg &)> ShowJEDlg;

public slots:
    void BtnOkClick();
    void BtnCancelClick();

private:
    TDMAppServerClient *m_connection = nullptr;
};
