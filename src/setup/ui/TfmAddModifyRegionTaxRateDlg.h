#pragma once
// "Add/Modify State Tax Rates" (the country's word for a state): a tax rate per region
// code, edited on the dialog and saved together on Ok.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QComboBox;
class TDMAppServerClient;
class TDMLocalRegionTaxRate;
class TDecimalEdit;

class TfmAddModifyRegionTaxRateDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one).
    explicit TfmAddModifyRegionTaxRateDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmAddModifyRegionTaxRateDlg() override;

    QComboBox *ComboBoxRegion = nullptr; // the country's regions; another code may be typed
    TDecimalEdit *EditRate = nullptr;    // percent, 2 decimals

    std::unique_ptr<TDMLocalRegionTaxRate> dmRegionTaxRate;

    void UpdateFieldsFromGrid() override;
    // A new row gets a temporary number; rows without them get country "CA" and tax "HST".
    void UpdateGridFromFields() override;
    // Refuses an empty code, and on Add a code already listed.
    void CheckAddUpdate(bool IsAdd) override;

public slots:
    void RegionChange();
    void RateChange();
};
