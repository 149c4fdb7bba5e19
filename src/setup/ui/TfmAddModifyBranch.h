#pragma once
// "Add/Modify Branches": the agency's sales branches with their ARC number,
// G/L branch, banks and next invoice numbers, kept in their own order. No
// more than 1000 branches, active or not; a branch that invoices,
// reservation cards, payments or profiles use cannot be deleted.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalBranch;
class TDecimalEdit;
class TQLXComboARCNo;
class TQLXComboBank;
class TQLXComboGLBranch;

class TfmAddModifyBranch : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    static constexpr int MaxBranches = 1000;

    // CountryVersionNo: 2 shows the GST and QST rates, 2 to 8 the tax
    // number (captioned TaxNoCaption).
    explicit TfmAddModifyBranch(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr,
                                int CountryVersionNo = 1, const QString &TaxNoCaption = QStringLiteral("Tax No"));
    ~TfmAddModifyBranch() override;

    QLabel *LabelBranchNoValue = nullptr;
    QLineEdit *EditName = nullptr;
    QLineEdit *EditAddress = nullptr;
    QLineEdit *EditCityStZip = nullptr;
    TQLXComboARCNo *ComboARCNo = nullptr;
    QLineEdit *EditPseudoCity = nullptr;
    TQLXComboGLBranch *ComboGLBranch = nullptr;
    QLineEdit *EditBranchID = nullptr;
    TQLXComboBank *ComboBank = nullptr;
    TQLXComboBank *ComboCCMerchBank = nullptr;
    TQLXComboBank *ComboEFTBank = nullptr;
    QLineEdit *EditSalesInvoiceNo = nullptr;
    QLineEdit *EditRefundInvoiceNo = nullptr;
    QLabel *LabelGSTRate = nullptr;
    TDecimalEdit *EditGSTRate = nullptr; // percent, 2 decimals
    QLabel *LabelQSTRate = nullptr;
    TDecimalEdit *EditQSTRate = nullptr; // percent, 3 decimals
    QLabel *LabelMisc1 = nullptr;
    QLineEdit *EditMisc1 = nullptr;
    QCheckBox *CheckBoxInactive = nullptr;
    QCheckBox *CheckBoxActiveOnly = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *MoveUpButton = nullptr;
    QPushButton *MoveDownButton = nullptr;
    QPushButton *ARCNumbersButton = nullptr;
    QPushButton *GLBranchesButton = nullptr;

    std::unique_ptr<TDMLocalBranch> dmBranch;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    void GetOrderFieldName(QString &Name) override { Name = QStringLiteral("SortNo"); }
    void CheckAddUpdate(bool IsAdd) override;
    bool EnableDelete() override;

    // Refuses a new branch once there are MaxBranches, and re-activating a
    // stored inactive one once there are more.
    static void CheckBranchCount(int Count, bool Reactivating);

public slots:
    void NewButtonClick();
    void FieldChange();
    void CheckBoxActiveOnlyClick();
    void ARCNumbersButtonClick();
    void GLBranchesButtonClick();

private:
    int AllBranchCount();
    TDMAppServerClient *m_connection = nullptr;
};
