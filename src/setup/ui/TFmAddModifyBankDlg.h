#pragma once
// "Add/Modify Bank Accounts": the agency's bank accounts, edited on the
// dialog and saved together on Ok. An account with a balance keeps its
// currency and, like one a payment uses, cannot be deleted.

#include "controls/TFmBaseAddModifyCDSDlg.h"

#include <QList>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TDMAppServerClient;
class TDMLocalBank;
class TDecimalEdit;
class TQLXComboGLBranch;

class TFmAddModifyBankDlg : public TFmBaseAddModifyCDSDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TFmAddModifyBankDlg(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TFmAddModifyBankDlg() override;

    QLabel *LabelBankNoValue = nullptr;
    QLineEdit *EditName = nullptr;
    QLineEdit *EditAccountNo = nullptr;
    QLineEdit *EditRoutingNo = nullptr;
    QLineEdit *EditDescription = nullptr;
    // What the account's bank wants in the headers of an ACH file.
    QLineEdit *EditACHCompanyName = nullptr;
    QLineEdit *EditACHCompanyID = nullptr;
    QLineEdit *EditACHEntryDesc = nullptr;
    QCheckBox *CheckBoxACHDescriptorLine = nullptr;
    QLabel *LabelCurrCode = nullptr;
    QLineEdit *EditCurrCode = nullptr;
    TDecimalEdit *EditConvRate = nullptr; // ten-thousandths
    TQLXComboGLBranch *ComboGLBranch = nullptr;
    QCheckBox *CheckBoxInactive = nullptr;
    QLabel *LabelBankBalanceValue = nullptr;
    QLabel *LabelBookBalanceValue = nullptr;
    QCheckBox *CheckBoxActiveOnly = nullptr;
    QPushButton *ButtonBookBalances = nullptr;
    QPushButton *NewButton = nullptr;

    // The currency a new account starts with.
    QString HomeCurrencyCode = QStringLiteral("USD");
    bool fShowBookBalances = false;
    std::unique_ptr<TDMLocalBank> DMBank;

    void UpdateFieldsFromGrid() override;
    void UpdateGridFromFields() override;
    bool EnableDelete() override;

    // The lowest number from 1 up that no account uses.
    static int NextBankNo(const QList<int> &Used);
    // The currency may change only while the account holds no money.
    static bool CurrencyEditable(qint64 Balance, qint64 BookBalance);

public slots:
    void NewButtonClick();
    void FieldChange();
    void CheckBoxActiveOnlyClick();
    void ButtonBookBalancesClick();

private:
    bool RowShown() const;
    // The fields as a new account's: no number, no balances, the currency editable.
    void StartNewAccount();
};
