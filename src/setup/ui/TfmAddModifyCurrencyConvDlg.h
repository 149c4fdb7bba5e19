#pragma once
// "Add/Modify Currency Conversion Rates": rates from other currencies into the agency's
// own, each from its effective date, edited on the dialog and saved together on Ok.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QLineEdit;
class TDMAppServerClient;
class TDMLocalCurrencyConv;
class TDateEdit;
class TDecimalEdit;

class TfmAddModifyCurrencyConvDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's connection (null: the process-wide one); HomeCurrency:
    // the agency's own currency (empty: the global defaults').
    explicit TfmAddModifyCurrencyConvDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr,
                                         const QString &HomeCurrency = QString());
    ~TfmAddModifyCurrencyConvDlg() override;

    TDateEdit *EditDate = nullptr;
    TDecimalEdit *EditRate = nullptr; // 4 decimals
    QLineEdit *EditFrom = nullptr;
    QLineEdit *EditTo = nullptr; // always the home currency
    QPushButton *NewButton = nullptr;

    std::unique_ptr<TDMLocalCurrencyConv> DMCurrencyConv;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    // Refuses "From" equal to "To", an empty "From", and on Add a rate of that
    // currency on the same effective date.
    void CheckAddUpdate(bool IsAdd) override;

public slots:
    void NewButtonClick();
    void KeyFieldChange();
    void RateChange();

private:
    QString m_homeCurrency;
};
