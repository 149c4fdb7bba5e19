#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class TDMLocalInterface;

// "Interface Invoice List": the pending interface records as invoices and
// bookings, of one ARC number or all.
class TfmInterfaceInvoiceList : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmInterfaceInvoiceList(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmInterfaceInvoiceList() override;

    // Above 0: that ARC number only.
    qint32 ARCNo = 0;

    TDMLocalInterface &DMInterface() const { return *m_dm; }

    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

protected:
    void FormCreate() override;

private:
    std::unique_ptr<TDMLocalInterface> m_dm;
};
