#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class TDateEdit;
class TDMLocalGroupProfit;

// "Group Revenue Report": one invoice and payment group's revenue and
// expenses up to a To date.
class TfmGroupProfitDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmGroupProfitDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmGroupProfitDlg() override;

    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QComboBox *ComboBox1 = nullptr;

    TDMLocalGroupProfit &GroupProfitDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalGroupProfit> m_dm;
};
