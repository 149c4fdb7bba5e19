#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class QLineEdit;
class TDateEdit;
class TDMLocalTAFP;
class TQLXComboARCNo;

// "TAFP": the service fees of a vendor group paid by card through one
// settlement number in a date range.
class TfmTAFPDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmTAFPDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmTAFPDlg() override;

    QLineEdit *EditVendorGroup = nullptr;
    TQLXComboARCNo *ComboARCNo = nullptr;
    QComboBox *ComboSortBy = nullptr;
    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;

    TDMLocalTAFP &TAFPDM() const { return *m_dm; }

    // "TAFP Report ARC #01 23456-7" for settlement number 1234567.
    static QString Title(qint64 ARCNo);

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalTAFP> m_dm;
};
