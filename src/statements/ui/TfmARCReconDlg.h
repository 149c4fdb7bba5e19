/*
 * Declares a report dialog that keeps its criteria controls as public pointers, overrides the
 * report steps of the base dialog and owns the data module that ReconciliationDM hands out.
 */
#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class QLabel;
class TDateEdit;
class TDMLocalARCBSPReconciliation;
class TQLXComboARCNo;

// The settlement reconciliation of a settlement number and week.
class TfmARCReconDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmARCReconDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmARCReconDlg() override;

    TQLXComboARCNo *cbARCNo = nullptr;
    TDateEdit *deFrom = nullptr, *deTo = nullptr;
    QComboBox *cbTickStatus = nullptr, *cbFormat = nullptr, *cbRepType = nullptr, *cbIncItems = nullptr;
    QLabel *lbIncItems = nullptr;

    // Dereferences m_dm unchecked, so it may be called only once the module is set.
    TDMLocalARCBSPReconciliation &ReconciliationDM() const { return *m_dm; }

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    bool TestEmptyReport() override { return false; }
    int GetHelpContext() override { return 68; }
    QString Title();

protected:
    void FormCreate() override;

private:
    // The type is only forward-declared here, so the constructor and destructor must be defined
    // where it is complete.
    std::unique_ptr<TDMLocalARCBSPReconciliation> m_dm;
};
