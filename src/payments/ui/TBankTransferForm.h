#pragma once
// Moves an amount from one of the agency's bank accounts to another: a
// payment made by EFT out of the FROM account and a payment received by EFT
// into the TO account, both to a transfer profile of type "Other", each with
// a two-line journal entry through the transfer G/L account. Both payments
// and both entries are saved in one batch of the payment client module:
// everything or nothing.

#include "controls/TfmBaseKDVDlg.h"
#include "payments/ui/TBankTransferEntries.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDMAppServerClient;
class TDMLocalPayment;
class TDMLocalProfile;
class TDateEdit;
class TDecimalEdit;
class TQLXComboBank;
class TQLXComboGLBranch;
class TVKGLNoEdit;
class TVKProfileEdit;

class TBankTransferForm : public TfmBaseKDVDlg
{
    Q_OBJECT

public:
    // Connection null: the process-wide one.
    explicit TBankTransferForm(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TBankTransferForm() override;

    // The profile picker for "Other" profiles opened on a typed name, and a
    // new "Other" profile with a typed name; each gives the chosen or saved
    // profile, 0 or less for none.
    using TProfileDialog = std::function<qint64(QWidget *Owner, const QString &Name)>;
    static TProfileDialog &SelectProfile();
    static TProfileDialog &CreateProfile();

    bool Validate() override;
    void SetWindowCaption(const QString &Value) override;

    // The entries as the checks read them.
    TBankTransferEntries Entries();

    TDecimalEdit *EditAmount = nullptr;
    TQLXComboBank *ComboBoxFromBankNo = nullptr;
    TQLXComboBank *ComboBoxToBankNo = nullptr;
    TVKProfileEdit *EditProfileName = nullptr;
    QPushButton *NameButton = nullptr;
    TVKGLNoEdit *EditProfileGL = nullptr;
    QComboBox *ComboBoxGroup = nullptr;
    QPlainTextEdit *MemoRemark = nullptr;
    TVKGLNoEdit *EditFromGL = nullptr;
    TVKGLNoEdit *EditToGL = nullptr;
    TDateEdit *EditDate = nullptr;
    TQLXComboGLBranch *EditFromGLBr = nullptr;
    TQLXComboGLBranch *EditToGLBr = nullptr;
    QLabel *LabelFromGLBr = nullptr;
    QLabel *LabelToGLBr = nullptr;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnHelp = nullptr;
    QCheckBox *CheckBoxContinue = nullptr;

    std::unique_ptr<TDMLocalPayment> DMPayment;
    std::unique_ptr<TDMLocalProfile> DMProfile;

public slots:
    // Saves the transfer; false (the message shown, nothing stored) when
    // the entries are refused or the save fails.
    bool BtnOKClick();
    void NameButtonClick();

protected:
    void FormShow() override;

private:
    void BankChanged(bool IsFrom);
    void ProfileChanged();
    void ProfileCreateNew();
    void SaveTransfer();
    void SetCaptionFromAccounts();
    QWidget *FieldControl(TBankTransferField Field) const;
    bool m_showing = false;
};
