#pragma once

#include <QString>

// The payment dialog's rules that depend on plain values only: the
// permission to open it, the currency of a loaded payment, the caption,
// what may be edited and what is shown.
namespace PaymentDlgRules
{
// Payment permission levels: 0 read only, 1 read/write, 2 read/write/delete,
// 3 none, 4 create. Raises "You Do Not Have Permission To Create Payments"
// or "You Do Not Have Permission To View Payments".
void CheckLoadPermission(int Level, bool IsNew);
bool CanModify(int Level);

// A bank account in the home currency (or with none) has rate 10000 and
// an equivalent equal to the amount; true when the stored values had to
// be corrected to that.
bool CorrectHomeCurrency(const QString &BankCurrency, const QString &HomeCurrency, qint32 &ConvRate, qint64 Amount,
                         qint64 &EquivAmount);
bool IsForeignCurrency(const QString &BankCurrency, const QString &HomeCurrency);
// The rate a bank account gives: its stored rate, rounded, in a foreign
// currency, else 10000.
qint32 BankRate(const QString &BankCurrency, const QString &HomeCurrency, double StoredRate);

// "Create New %1" or "Edit %1 #%2 %3" filled with the pay-type text, the
// number and the payee's name; "*VOID* " in front of a voided payment.
QString Caption(const QString &Template, int PayType, qint64 PaymentNo, const QString &PayeeName, bool Voided);

// The header state the visibility and enabling read.
struct THeaderState
{
    bool IsNew = true;
    int PayType = 1;
    // 1..7; 0 when none is chosen.
    int PayMethod = 2;
    // Profile type index 0..4, -1 none.
    int ProfileType = -1;
    bool ForeignCurrency = false;
    bool ItemsLoaded = false;
    bool ReceiptsLoaded = false;
    bool PayeeEnabled = true;
    bool PayeeReadOnly = false;
    bool AllowClientUnapplied = false;
    bool AllowVendorUnapplied = false;
};
struct TVisibility
{
    bool PayMethod = false;
    bool Payee = false;
    bool DateCleared = false;
    bool Currency = false;
    bool Number = false;
    bool ItemPanel = false;
    bool DepositPanel = false;
    bool Criteria = false;
    bool History = false;
    bool PayTypeEnabled = false;
    bool PayMethodEnabled = false;
    bool ProfileTypeEnabled = false;
    bool PriorUnapplied = false;
    bool AgentAdjVisible = false;
    bool AgentAdjEnabled = false;
    bool DispPymtNoEnabled = false;
};
TVisibility Visibility(const THeaderState &S);

// The loaded payment as the locks read it.
struct TLoadedPayment
{
    bool IsNew = false;
    // A copy or a re-apply.
    bool IsCopy = false;
    bool Cleared = false;
    bool Voided = false;
    bool CanModify = true;
    int PayType = 1;
    QString PayeeType;
    bool HasReceipts = false;
    bool AllowModifyOther = false;
};
// The bank account, number and payee are locked.
bool HeaderLocked(const TLoadedPayment &P);
bool PayeeReadOnly(const TLoadedPayment &P);
// Amount, rate, equivalent and date may be changed.
bool AmountEditable(const TLoadedPayment &P);
} // namespace PaymentDlgRules
