#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TDateEdit;
class TDMLocalIARReconciliation;

// "IAR Reconciliation Report": an IAR file against the agency's ARC bookings
// of its week (or of the dates given); printed even without exceptions.
class TfmIARRecDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmIARRecDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmIARRecDlg() override;

    QPushButton *BtnIARFile = nullptr;
    QLineEdit *EditIARFile = nullptr;
    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QCheckBox *CheckBoxIgnoreValid = nullptr, *CheckBoxIgnoreMissing = nullptr;

    TDMLocalIARReconciliation &IARRecDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void RunQuery(QWidget *ParentForm) override;
    void ExecuteReport(bool IsPreview) override;
    bool TestEmptyReport() override { return false; }
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalIARReconciliation> m_dm;
};
