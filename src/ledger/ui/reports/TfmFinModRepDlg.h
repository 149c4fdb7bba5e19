/*
 * Declares a dialog whose controls are set by Reset, then read by PrepareQuery for the query and
 * by ExecuteReport for the report.
 */
#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QCheckBox;
class QComboBox;
class TDateEdit;
class TDMLocalFInMod;
class TQLXComboBranch;

// "Financial Modeling": revenue, expenses and the management figures of a
// date range, for one branch or all.
class TfmFinModRepDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmFinModRepDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmFinModRepDlg() override;

    TDateEdit *FromDate = nullptr, *ToDate = nullptr;
    TQLXComboBranch *BranchCombo = nullptr;
    QCheckBox *PseudoPostCheckBox = nullptr;
    QComboBox *TypeCombo = nullptr;

    // Dereferences m_dm, which is empty until FormCreate has run.
    TDMLocalFInMod &FinModDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    static QString Title();

protected:
    void FormCreate() override;

private:
    // Owns the module; the base's LocalReportDM merely points to it and is cleared in the
    // destructor.
    std::unique_ptr<TDMLocalFInMod> m_dm;
};
