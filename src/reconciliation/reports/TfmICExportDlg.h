#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class TDateEdit;
class TDMLocalICExport;
class TQLXComboHomeAgencyNo;

// "IC Export": the bookings of one IC code whose commission is due, by
// group and date basis, as a report or a mail-merge file for the
// contractor's own system.
class TfmICExportDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmICExportDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmICExportDlg() override;

    TQLXComboHomeAgencyNo *ComboBoxHomeCode = nullptr;
    QComboBox *ComboBoxSuppNonCC = nullptr, *ComboBoxSuppCC = nullptr, *ComboBoxQuorvel = nullptr,
              *ComboFormat = nullptr;
    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;

    TDMLocalICExport &ICExportDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalICExport> m_dm;
};
