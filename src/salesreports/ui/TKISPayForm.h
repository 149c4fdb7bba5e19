#pragma once
// Imports an AssetHR Payroll+ export: each paycheck becomes a payment made
// to the employee's profile with its journal entry (see TKISPayrollImport).

#include "controls/TfmBaseKDVDlg.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class TDMAppServerClient;
class TDMLocalPayment;
class TDMLocalProfile;
class TNumEdit;
class TQLXComboBank;
class TVKGLNoEdit;

class TKISPayForm : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    explicit TKISPayForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TKISPayForm() override;

    QLineEdit *PayFileName = nullptr;
    QPushButton *BrowseBtn = nullptr;
    QComboBox *ProfileType = nullptr;
    TQLXComboBank *BankNo = nullptr;
    TNumEdit *BranchNo = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    TVKGLNoEdit *VKGLNoEdit1 = nullptr;

    std::unique_ptr<TDMLocalPayment> PaymentJEDM;
    std::unique_ptr<TDMLocalProfile> ProfileDM;

    bool Validate() override;

public slots:
    // Runs the import and closes; false (the dialog open) when refused.
    bool OkBtnClick();
    void BrowseBtnClick();

protected:
    void FormShow() override;
};
