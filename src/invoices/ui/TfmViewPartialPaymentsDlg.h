#pragma once
// The payments applied to part of an invoice, read only.

#include "controls/TfmBaseDlg.h"

class QPushButton;
class QTreeWidget;
class TClientDataSet;

class TfmViewPartialPaymentsDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    TfmViewPartialPaymentsDlg(TClientDataSet &PartPay, const QString &Caption, QWidget *Owner = nullptr);

    QTreeWidget *ListView = nullptr;
    QPushButton *BtnOK = nullptr;
};
