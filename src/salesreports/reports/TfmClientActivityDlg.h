/*
 * Declares the client version of the activity dialog, which adds a client type list and owns the
 * data module behind the report.
 */
#pragma once

#include "salesreports/reports/TfmBaseActivityDlg.h"

#include <memory>

class TDMLocalClientActivity;

// The client activity report (id 71).
class TfmClientActivityDlg : public TfmBaseActivityDlg
{
    Q_OBJECT

public:
    explicit TfmClientActivityDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmClientActivityDlg() override;

    TVKComboCheckList *ComboBoxClientType = nullptr;

    // Valid only once FormCreate has made the module; before that it would dereference null.
    TDMLocalClientActivity &ClientActivityDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    QStringList Criteria() const override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 114; }

protected:
    void FormCreate() override;
    int PickerTypeIndex() const override { return 6; }
    int GroupType() const override { return 2; }

private:
    // Sole owner; LocalReportDM in the base points to the same object.
    std::unique_ptr<TDMLocalClientActivity> m_dm;
};
