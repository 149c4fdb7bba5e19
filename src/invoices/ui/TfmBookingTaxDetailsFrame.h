#pragma once
// The tax lines of a booking by code; the dialog spreads them over its tax
// fields. Refund amounts are edited positive and stored negative.

#include "controls/TfmBaseAddModifyCDSFrame.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TDecimalEdit;

class TfmBookingTaxDetailsFrame : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TfmBookingTaxDetailsFrame(QWidget *Parent = nullptr);
    ~TfmBookingTaxDetailsFrame() override;

    QLineEdit *EditTaxCode = nullptr;
    TDecimalEdit *EditAmount = nullptr;
    QLabel *LabelTaxCode = nullptr;
    QLabel *LabelAmount = nullptr;
    QPushButton *DeleteAllButton = nullptr;

    void SetInvoiceType(const QString &Value);
    int FareSign() const { return fFareSign; }
    // Read-only also closes the edits and every button.
    void SetTaxReadOnly(bool Value);

    void Translate() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void ClearFields() override;
    void CheckAddUpdate(bool IsAdd) override;
    void EnableButtons(bool AddBtn, bool UpdateBtn, bool DeleteBtn) override;

public slots:
    void EditTaxCodeChange();
    void DeleteAllButtonClick();

private:
    int fFareSign = 1;
    bool m_loading = false;
};
