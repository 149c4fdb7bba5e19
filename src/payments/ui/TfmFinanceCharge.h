#pragma once

#include "controls/TfmBaseKDVDlg.h"

#include <functional>

class QComboBox;
class QPushButton;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TNumEdit;
class TQLXComboBranch;
class TVKProfileEdit;

// Finance-charge invoices for client balances left open on invoices of a
// date range: one sale invoice per client, made by the server in one pass.
class TfmFinanceCharge : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TfmFinanceCharge(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmFinanceCharge() override;

    TDateEdit *DateEditFrom = nullptr;
    TDateEdit *DateEditTo = nullptr;
    QComboBox *ComboBoxTravelType = nullptr;
    TNumEdit *EditStartInvoiceNo = nullptr;
    TQLXComboBranch *ComboBranch = nullptr;
    TVKProfileEdit *EditVendor = nullptr;
    TDecimalEdit *EditFinanceRate = nullptr;
    TDateEdit *DateEditInvoice = nullptr;
    QComboBox *ComboBoxClientGroup = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnCancel = nullptr;

    // Tests answer the question here.
    std::function<bool(const QString &Text)> Ask;

    void FormShow() override;

public slots:
    void BtnOkClick();
    void ComboBoxClientGroupDropDown();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FormCreateChecks();
    void RunPass();
    TDMAppServerClient *m_connection = nullptr;
};
