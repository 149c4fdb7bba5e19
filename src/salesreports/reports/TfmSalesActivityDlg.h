#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QCheckBox;
class QComboBox;
class TDateEdit;
class TDMLocalSalesActivity;
class TVKComboCheckList;

// The sales activity report: one date range by invoice with the travel
// type and submit-to summaries and the charts.
class TfmSalesActivityDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmSalesActivityDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmSalesActivityDlg() override;

    QComboBox *ComboBoxFormat = nullptr, *ComboBoxInvStatus = nullptr, *ComboBoxChartOptions = nullptr;
    TVKComboCheckList *SubmitToList = nullptr, *BranchList = nullptr, *TravelTypeList = nullptr;
    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    QCheckBox *SelCritCheckBox = nullptr;

    TDMLocalSalesActivity &SalesActivityDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 113; }
    // The selection-criteria lines the report prints.
    QStringList Criteria() const;

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalSalesActivity> m_dm;
};
