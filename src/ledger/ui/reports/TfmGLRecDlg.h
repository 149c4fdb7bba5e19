#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QCheckBox;
class TDateEdit;
class TDMLocalGLReconciliation;

// " G/L Reconciliation": the payments, payables, invoices and journal
// entries of a date range checked against each other, printed even when
// nothing is found.
class TfmGLRecDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmGLRecDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmGLRecDlg() override;

    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QCheckBox *CheckBoxDiffByDay = nullptr;

    TDMLocalGLReconciliation &GLRecDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    bool TestEmptyReport() override { return false; }
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalGLReconciliation> m_dm;
};
