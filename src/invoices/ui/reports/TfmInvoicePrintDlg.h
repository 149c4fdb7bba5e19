#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <QList>
#include <QVariantList>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QLabel;
class TDateEdit;
class TDMLocalKDVInvoicePrint;
class TNumEdit;
class TQLXComboBranch;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// "Invoice Printing": the invoices to print by criteria, or those a caller
// names, with the print options; one report per invoice (each addressed to
// its client) or all of them as one job.
class TfmInvoicePrintDlg : public TfmBaseReportDlg
{
    Q_OBJECT
    // The invoices of a caller that opens report 64 by id (numbers).
    Q_PROPERTY(QVariantList InvoiceList READ InvoiceListValues WRITE SetInvoiceListValues)

public:
    explicit TfmInvoicePrintDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmInvoicePrintDlg() override;

    // Invoice record numbers of a caller; when there are any the criteria
    // are not used.
    QList<qint64> InvoiceList;
    QVariantList InvoiceListValues() const;
    void SetInvoiceListValues(const QVariantList &Values);

    TDateEdit *EditIssueDateFrom = nullptr, *EditIssueDateTo = nullptr;
    TNumEdit *NumEditRecordNoMin = nullptr, *NumEditRecordNoMax = nullptr;
    TNumEdit *NumEditInvoiceNoMin = nullptr, *NumEditInvoiceNoMax = nullptr;
    QComboBox *ComboInvoiceGroup = nullptr, *ComboValidVoided = nullptr, *ComboClientGroup = nullptr;
    TQLXComboBranch *ComboBranch = nullptr;
    TVKComboCheckList *CheckListInvoiceType = nullptr, *CheckListUDID = nullptr;
    TVKProfileEdit *EditClient = nullptr;
    TQLXComboNumCDS *ComboHeaderFooter = nullptr;
    QCheckBox *CheckClientRemarks = nullptr, *CheckInvoiceRemarks = nullptr, *CheckAirSegments = nullptr,
              *CheckHotelAddr = nullptr, *CheckQuorvelPricing = nullptr, *CheckPrintVoids = nullptr,
              *CheckOpenOnly = nullptr, *CheckContinuous = nullptr, *CheckDiscount = nullptr,
              *CheckItinerary = nullptr;

    // The Spanish-speaking version's print items; shown for country version 3
    // only, and not used by this printing.
    QGroupBox *GroupPrintItems = nullptr;
    QCheckBox *CheckPrintInvoice = nullptr, *CheckPrintServicio = nullptr, *CheckPrintFactura = nullptr;
    QLineEdit *EditServicioPrinter = nullptr, *EditFacturaPrinter = nullptr;
    QPushButton *BtnSelectBookings = nullptr;

    TDMLocalKDVInvoicePrint &InvoicePrintDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }
    // The current invoice's client; the report is named by the invoice
    // number and the client's name.
    void GetReportRecipient(QString &ReportName, QString &ProfileName, QString &ProfileEmail,
                            QString &ProfileFax) override;

public slots:
    // With a caller's invoices the criteria are shown but not editable.
    void FormActivate();
    void NumEditRecordNoMinValueChanged();
    void NumEditInvoiceNoMinValueChanged();
    // A client and a client group exclude each other.
    void EditClientValueChanged();
    void ComboGroupChange();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    QList<QWidget *> CriteriaControls() const;

    std::unique_ptr<TDMLocalKDVInvoicePrint> m_dm;
    QList<QLabel *> m_criteriaLabels;
    bool ServicioPrinterChanged = false, FacturaPrinterChanged = false;
};
