/*
 * Declares a report dialog that exposes its criteria controls as public pointers, created by the
 * constructor, and keeps its data module private. The overrides plug it into the base dialog's
 * reset, query and print steps.
 */
#pragma once

#include "reporting/dialogs/TfmBaseReportDlg.h"

#include <memory>

class QComboBox;
class TDateEdit;
class TDecimalEdit;
class TDMLocalInvoiceAnalysis;
class TNumEdit;
class TQLXComboBranch;
class TQLXComboNumCDS;

// "Invoice Analysis Report": invoices of a range, branch or branch group,
// record and invoice numbers, fare and commission totals and void state.
class TfmInvoiceAnalysisDlg : public TfmBaseReportDlg
{
    Q_OBJECT

public:
    explicit TfmInvoiceAnalysisDlg(QWidget *Owner = nullptr, bool Modal = false);
    ~TfmInvoiceAnalysisDlg() override;

    TDateEdit *DateEdit1 = nullptr, *DateEdit2 = nullptr;
    TNumEdit *NumEditRecordNoMin = nullptr, *NumEditRecordNoMax = nullptr;
    TNumEdit *NumEditInvoiceNoMin = nullptr, *NumEditInvoiceNoMax = nullptr;
    TDecimalEdit *DecimalEditInvoiceTotalMin = nullptr, *DecimalEditInvoiceTotalMax = nullptr;
    TDecimalEdit *DecimalEditCommTotalMin = nullptr, *DecimalEditCommTotalMax = nullptr;
    QComboBox *ComboBoxValidVoid = nullptr;
    TQLXComboBranch *NumEditBranch = nullptr;
    TQLXComboNumCDS *ComboBoxBranchGroup = nullptr;

    // Dereferences m_dm, so it may be called only after FormCreate has created the module.
    TDMLocalInvoiceAnalysis &InvoiceAnalysisDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 114; }

protected:
    void FormCreate() override;

private:
    // Sole owner of the module; the base and the report hold plain pointers to it.
    std::unique_ptr<TDMLocalInvoiceAnalysis> m_dm;
};
