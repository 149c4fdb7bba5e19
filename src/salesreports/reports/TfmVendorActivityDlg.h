/*
 * Declares the activity dialog for vendors, with two filter widgets of its own and a data module
 * it owns.
 */
#pragma once

#include "salesreports/reports/TfmBaseActivityDlg.h"

#include <memory>

class TDMLocalVendorActivity;

// The vendor activity report (id 76).
class TfmVendorActivityDlg : public TfmBaseActivityDlg
{
    Q_OBJECT

public:
    explicit TfmVendorActivityDlg(QWidget *Owner = nullptr, bool Modal = false);
    // Defined in the .cpp, where TDMLocalVendorActivity is a complete type, as the unique_ptr
    // member needs.
    ~TfmVendorActivityDlg() override;

    QComboBox *ComboBoxInvoiceType = nullptr;
    QCheckBox *OnlyPrefVendorCheckbox = nullptr;

    // Valid only after FormCreate; until then m_dm is empty.
    TDMLocalVendorActivity &VendorActivityDM() const { return *m_dm; }

    void Reset(bool LoadDefaults) override;
    void PrepareQuery() override;
    QStringList Criteria() const override;
    void ExecuteReport(bool IsPreview) override;
    int GetHelpContext() override { return 115; }

protected:
    void FormCreate() override;
    int PickerTypeIndex() const override { return 2; }
    int GroupType() const override { return 4; }

private:
    std::unique_ptr<TDMLocalVendorActivity> m_dm;
};
