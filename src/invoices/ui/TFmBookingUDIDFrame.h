#pragma once
// The user-defined fields of a booking: one value per UDID of the agency's list.

#include "controls/TfmBaseAddModifyCDSFrame.h"

class QComboBox;
class QLineEdit;

class TFmBookingUDIDFrame : public TfmBaseAddModifyCDSFrame
{
    Q_OBJECT

public:
    explicit TFmBookingUDIDFrame(QWidget *Parent = nullptr);
    ~TFmBookingUDIDFrame() override;

    QComboBox *UDIDSel = nullptr;
    QLineEdit *EditUdidValue = nullptr;

    void Translate() override;
    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void ClearFields() override;
    void CheckAddUpdate(bool IsAdd) override;

public slots:
    void UDIDSelChange();
    void EditUdidValueChange();

private:
    bool m_loading = false;
};
