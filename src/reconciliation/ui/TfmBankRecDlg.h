#pragma once
// "Bank Reconciliation": a bank account's payments ticked off against a
// statement until the variance against its ending balance is zero; saving
// writes the clearing dates.

#include "reconciliation/ui/TfmBaseReconciliationDlg.h"

#include <QPointer>

#include <functional>
#include <memory>

class QPushButton;
class TDMAppServerClient;
class TDMLocalBankRec;
class TDateEdit;
class TfmBankRecFromFileDlg;
class TDecimalEdit;
class TQLXComboBank;

class TfmBankRecDlg : public TfmBaseReconciliationDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TfmBankRecDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmBankRecDlg() override;

    TQLXComboBank *ComboBankNo = nullptr;
    TDateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    TDecimalEdit *EditStmtEndingBalance = nullptr;
    TDecimalEdit *EditBeginningBalance = nullptr, *EditDeposit = nullptr, *EditWithdrawal = nullptr,
                 *EditEndingBalance = nullptr, *EditVariance = nullptr, *EditUnclearedDeposit = nullptr,
                 *EditUnclearedWithdrawal = nullptr, *EditUnclearedEndingBalance = nullptr;
    QPushButton *BtnReconcile = nullptr;
    // The statement file wizard while it is open (it frees itself on close).
    QPointer<TfmBankRecFromFileDlg> BankRecFromFileDlg;

    TDMLocalBankRec &BankRecDM() { return *m_dm; }
    // The Yes/No question before a save; tests answer it.
    std::function<bool(const QString &Text)> AskYesNo;
    // Enters a new payment on the bank and returns its number (0 or less when
    // cancelled); the payment window when unset (tests answer).
    std::function<qint64(qint32 BankNo)> EnterNewPayment;
    // Opens the payment and returns the dialog's result; the payment window
    // when unset (tests answer).
    std::function<int(qint64 PaymentNo)> EditPayment;
    // The bank the criteria give; the combo's when unset (tests set it).
    std::function<qint32()> SelectedBank;

    void InvertRecord() override;
    bool IsCleared() override;
    void UpdateBalances() override;
    void SetQueryParams(TParams &Params) override;
    void SaveChanges() override;
    bool SelectNextOk() override;
    void RefreshAll() override;
    void AfterQuery() override;
    void CopyRefreshedRecord() override {}
    // The list in landscape with the balances under it.
    void PrintList(int Kind) override;
    // "Bank: <account>, Date Cleared: <from> - <to>".
    QString PrintSubTitle() const;

    // Selects the payment (false when it is not listed); with ClearItem an
    // uncleared one is marked cleared. Never unclears.
    bool FindPayment(qint64 PaymentNo, bool ClearItem);
    // The list ordered as a click on the column (its definition index) orders
    // it: the column's field, then code, check number, date and payment.
    void SortByColumn(int Tag);
    // "\SOFTWARE\VESKO\VESKOWIN\PerUser\<user>\BankRec\Sort".
    QString SortKey() const;
    // The code labels: 1 "Deposit" .. 7 "ACH W/D"; other codes none.
    static QString CodeLabel(int CodeNo);

public slots:
    void BtnOkClick();
    void BtnNewClick();
    void BtnEditClick();
    void BtnReconcileClick();

protected:
    // The user's saved criteria are applied when the window is shown.
    void FormShow() override;

private:
    qint32 BankNo() const;
    // A variance other than zero asks before OK finishes; false keeps the window open.
    bool AcceptVariance();
    void SetTotals(qint64 Deposits, qint64 UnclearedDeposits, qint64 Withdrawals, qint64 UnclearedWithdrawals);
    bool m_queried = false;
    std::unique_ptr<TDMLocalBankRec> m_dm;
};
