#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TDateEdit;
class TDecimalEdit;
class TDMLocalReportGenerator;
class TParams;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// "Report Generator": runs a saved user-defined report with criteria on two
// pages, as a report or as a mail-merge file. A mail merge of a definition
// without calculations or sorts is written by the server in one piece.
class TfmPCRptGenDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmPCRptGenDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmPCRptGenDlg() override;

    QTabWidget *PageControl = nullptr;
    QWidget *GeneralPage = nullptr, *AdvancedPage = nullptr;

    // General page.
    QComboBox *ReportName = nullptr;
    QPushButton *ReportButton = nullptr;
    QComboBox *ComboFormat = nullptr, *HdrFormat = nullptr, *DateRangeComboBox = nullptr,
              *ETicketStatusComboBox = nullptr, *DomIntl = nullptr, *PassNameCond = nullptr, *ClientType = nullptr,
              *VendorStatus = nullptr, *ComboFareType = nullptr, *cbARCNo = nullptr;
    TQLXComboNumCDS *EditHeaderFooter = nullptr, *ComboBoxBranchGroup = nullptr;
    TDateEdit *FromDate = nullptr, *ToDate = nullptr;
    TVKComboCheckList *InvoiceTypeCheckList = nullptr, *SubmitToCheckList = nullptr, *TravelTypeCheckList = nullptr,
                      *TicketTypeCheckList = nullptr, *BranchCheckList = nullptr, *ClientPayStatus = nullptr,
                      *ClientPayMethod = nullptr, *VendorPayStatus = nullptr;
    QLineEdit *TktConfNo = nullptr, *PassName = nullptr, *ClientCkCCNo = nullptr;
    TVKProfileEdit *ClientName = nullptr, *VendorName = nullptr;
    QLabel *ClientNameLabel = nullptr;
    TDecimalEdit *EditMinFare = nullptr, *EditMaxFare = nullptr;
    QCheckBox *SelCritCheckBox = nullptr, *PageBreakCheckBox = nullptr;

    // Advanced page.
    QComboBox *ClientRemarksCond = nullptr, *VendorRemarksCond = nullptr, *UdidSel = nullptr, *UdidSel2 = nullptr,
              *UDIDCond = nullptr, *ComboBoxAgentAction = nullptr, *ComboCrossRef = nullptr, *ComboFontName = nullptr,
              *ComboBoxHomeCode = nullptr, *ComboBoxHostCode = nullptr, *ClientGroupCond = nullptr,
              *ClientGroup = nullptr, *VendorGroupCond = nullptr, *VendorGroup = nullptr, *InvoiceGroupCond = nullptr,
              *InvoiceGroup = nullptr, *InsideAgtGroupCond = nullptr, *InsideAgentGroup = nullptr,
              *OutsideAgtGroupCond = nullptr, *OutsideAgentGroup = nullptr;
    QLineEdit *ClientRemarks = nullptr, *VendorRemarks = nullptr, *PassDept = nullptr, *UDIDVal = nullptr,
              *ReportSubTitle = nullptr, *City = nullptr, *Origin = nullptr, *Destination = nullptr,
              *FlownCarrier = nullptr, *ValidCarrier = nullptr, *FontSize = nullptr, *EditTopXRows = nullptr;
    QCheckBox *DeptCheckBox = nullptr, *CheckBoxExcRefundExchTickets = nullptr;
    TVKProfileEdit *InsideAgent = nullptr, *OutsideAgent = nullptr;
    TVKComboCheckList *CCTypeCheckList = nullptr;
    // "Groups" buttons of the client, vendor, invoice, inside and outside agent groups.
    QPushButton *GroupButtons[5] = {};
    TDateEdit *DepartFrom = nullptr, *DepartTo = nullptr, *ReturnFrom = nullptr, *ReturnTo = nullptr,
              *FinalPayFrom = nullptr, *FinalPayTo = nullptr;

    TDMLocalReportGenerator &ReportGeneratorDM() const { return *m_dm; }

    // Opens the text viewer on a mail-merge file (the desktop's, by default).
    static std::function<void(const QString &FileName)> OpenTextViewer;
    // The two-list choice of groups: Chosen starts with the current choice
    // and holds the user's on true.
    static std::function<bool(QWidget *Parent, const QString &Caption, const QString &Kind, QStringList &Chosen,
                              const QStringList &Available)>
        SelectGroups;

    bool Validate() override;
    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void RunQuery(QWidget *ParentForm) override;
    bool TestAllowExecution() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 0; }

    // The selection criteria lines: caption, TAB, text; empty texts kept
    // (the report leaves them out).
    QStringList CriteriaLines() const;
    // A mail merge the server writes: no calculations and no sorts.
    bool IsDirectMailmerge() const;

public slots:
    void ReportButtonClick();
    void ClientTypeChange();
    void HdrFormatChange();
    void UdidSelChange();
    void UdidSel2Change();
    // Group N (0 client .. 4 outside agent): the selection dialog.
    void GroupButtonClick(int N);

protected:
    void FormCreate() override;

private:
    void BuildGeneralPage();
    void BuildAdvancedPage();
    void ReportRan();
    void RunDirectMailmerge(bool IsPreview);

    std::unique_ptr<TDMLocalReportGenerator> m_dm;
};
