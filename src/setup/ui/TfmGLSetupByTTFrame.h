#pragma once
// The accounts of each travel type on the G/L setup: sales, cost of sales,
// commission, overrides and, where the country has VAT, the two VAT
// accounts. Rows are only updated, never added or deleted.

#include "setup/ui/TfmGLSetupAccountsFrame.h"

class QLabel;
class QLineEdit;
class TVKGLNoEdit;

class TfmGLSetupByTTFrame : public TfmGLSetupAccountsFrame
{
    Q_OBJECT

public:
    explicit TfmGLSetupByTTFrame(QWidget *Parent = nullptr);

    QLineEdit *Edit1 = nullptr;
    TVKGLNoEdit *EditSalesGLNo = nullptr;
    TVKGLNoEdit *EditCostGLNo = nullptr;
    TVKGLNoEdit *EditCommGLNo = nullptr;
    TVKGLNoEdit *EditOverGLNo = nullptr;
    TVKGLNoEdit *EditSalesVATGLNo = nullptr;
    TVKGLNoEdit *EditCostVATGLNo = nullptr;
    QLabel *LabelSalesVAT = nullptr;
    QLabel *LabelCostVAT = nullptr;

    // Shows or hides the two VAT edits with their labels.
    void SetVATShown(bool Shown);
    bool VATShown() const { return m_vatShown; }

    void UpdateGridFromFields() override;

protected:
    void ShowRow(TClientDataSet &Row) override;

private:
    bool m_vatShown = false;
};
