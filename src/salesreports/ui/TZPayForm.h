#pragma once
// Imports a Z-Pay payroll file: each line becomes a payment made to the
// employee's profile with a balanced journal entry over the nineteen
// accounts remembered in PAYPROC.INI (see TZPayrollImport).

#include "controls/TfmBaseDlg.h"
#include "salesreports/client/TZPaySettings.h"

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

class TZPayForm : public TfmBaseDlg
{
    Q_OBJECT

public:
    explicit TZPayForm(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TZPayForm() override;

    QLineEdit *PayFileName = nullptr;
    QPushButton *BrowseBtn = nullptr;
    QComboBox *ProfileType = nullptr;
    TQLXComboBank *BankNo = nullptr;
    TNumEdit *BranchNo = nullptr;
    TVKGLNoEdit *BankGL = nullptr;
    TVKGLNoEdit *FedTaxGL = nullptr;
    TVKGLNoEdit *StateTaxGL = nullptr;
    TVKGLNoEdit *FicaGL = nullptr;
    TVKGLNoEdit *MedicareGL = nullptr;
    TVKGLNoEdit *LocalTaxGL = nullptr;
    TVKGLNoEdit *SDITaxGL = nullptr;
    TVKGLNoEdit *EmpFicaGL = nullptr;
    TVKGLNoEdit *EmpMedicareGL = nullptr;
    TVKGLNoEdit *CompGL[4] = {};
    TVKGLNoEdit *MisDedGL[6] = {};
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    std::unique_ptr<TDMLocalPayment> PayJEMod;
    std::unique_ptr<TDMLocalProfile> ProfileDM;

    // The dialog's values as the settings file keeps them.
    TZPaySettings Settings();
    void ShowSettings(const TZPaySettings &S);
    bool Validate() override;

public slots:
    // Runs the import; false (the dialog open) when refused or when it failed.
    bool OkBtnClick();
    void BrowseBtnClick();

protected:
    void FormShow() override;
};
