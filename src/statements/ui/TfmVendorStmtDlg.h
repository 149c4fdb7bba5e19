#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QToolButton;
class TDateEdit;
class TDecimalEdit;
class TDMLocalVendorStatement;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

// "Vendor Statement": payable statements, one per vendor (one vendor, a
// group/batch or all of them), each to the vendor's own file or e-mail.
class TfmVendorStmtDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmVendorStmtDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmVendorStmtDlg() override;

    QComboBox *ComboBoxType = nullptr, *EditGroupBatch = nullptr, *EditInvoiceGroup = nullptr,
              *ComboBoxInvoiceType = nullptr, *ComboBoxSortBy = nullptr, *cbOrientation = nullptr,
              *ComboBoxUDID = nullptr;
    TVKComboCheckList *ListBoxSubmitTo = nullptr, *neBranch = nullptr, *neTravelType = nullptr;
    TVKProfileEdit *EditVendorName = nullptr;
    QToolButton *VendorButton = nullptr;
    TDateEdit *EditDate1 = nullptr, *EditDate2 = nullptr, *EditLatestDepartDate = nullptr;
    TQLXComboNumCDS *EditHeaderFooter = nullptr;
    TDecimalEdit *EditMinTotalOpen = nullptr;
    QCheckBox *CheckBoxForeign = nullptr, *CheckBoxProfileRemarks = nullptr, *CheckBoxPromptRemarks = nullptr;
    QGroupBox *GroupBoxPrintFields = nullptr;
    QCheckBox *CheckBoxReturnDate = nullptr, *CheckBoxItinerary = nullptr, *CheckBoxVendorRemarks = nullptr,
              *CheckBoxARCNo = nullptr, *CheckBoxInvoiceNumber = nullptr, *CheckBoxGSTAmt = nullptr;

    // The vendor picker. Replaceable.
    static std::function<qint64(const QString &Name)> PickVendor;
    // The remarks prompt of each statement. Replaceable.
    static std::function<void(const QString &Caption, const QString &DefaultText, QString &Remarks)> PromptRemarks;

    TDMLocalVendorStatement &VendorStatementDM() const { return *m_dm; }
    // The kinds listing open items; the others list the period's activity.
    bool OpenItemKind() const;
    QString Title() const;

    void Reset(bool LoadDefaults) override;
    bool Validate() override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    bool OkToBatch(QString &Msg) override;
    int GetHelpContext() override { return 177; }

public slots:
    void ComboBoxTypeChange();
    void UpdateMinTotalOpen();
    void VendorButtonClick();
    void EditDate2Exit();

protected:
    void FormCreate() override;

private:
    // Landscape for the tax column of the countries that have one.
    bool TaxCountry() const;

    std::unique_ptr<TDMLocalVendorStatement> m_dm;
};
