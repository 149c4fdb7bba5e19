/*
 * Declares the dialog for the settlement balances, which owns its data module and lends it to the
 * report.
 */
#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class TDateEdit;
class TDMLocalARCBSPBalances;

// The settlement balances, today or as of a day.
class TfmARCBalanceQuery : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmARCBalanceQuery(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmARCBalanceQuery() override;

    TDateEdit *deAsOf = nullptr;

    // Valid only after FormCreate has created the module.
    TDMLocalARCBSPBalances &ARCBSPBalancesDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 106; }
    QString Title();

protected:
    void FormCreate() override;

private:
    // The type is only declared here, so the destructor is defined in the source file, where it is
    // complete.
    std::unique_ptr<TDMLocalARCBSPBalances> m_dm;
};
