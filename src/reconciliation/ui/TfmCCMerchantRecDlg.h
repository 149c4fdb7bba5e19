#pragma once
// "CC Merchant Reconciliation": the card-merchant payments of a merchant
// bank account ticked off against the processor's statement, the merchant's
// settlement entered as one payment on OK, and the listed cards charged
// through their processors' gateways.

#include "payments/client/TJEPayAmt.h"
#include "reconciliation/client/gateways/TCCGatewaySettings.h"
#include "reconciliation/ui/TfmBaseReconciliationDlg.h"

#include <functional>
#include <memory>

class QComboBox;
class QObject;
class QToolButton;
class TDMAppServerClient;
class TDMLocalCCMerchantRec;
class TDateEdit;
class TDecimalEdit;
class TQLXComboBank;
class TQLXComboBranch;
class TVKComboCheckList;

class TfmCCMerchantRecDlg : public TfmBaseReconciliationDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TfmCCMerchantRecDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmCCMerchantRecDlg() override;

    TVKComboCheckList *ComboBoxCC = nullptr;
    TQLXComboBank *ComboBankNo = nullptr;
    TDateEdit *DateClearedFrom = nullptr, *DateClearedTo = nullptr, *PaymentDateFrom = nullptr,
              *PaymentDateTo = nullptr;
    TDecimalEdit *EditStmtBalance = nullptr, *EditMaxChargeAmt = nullptr;
    TQLXComboBranch *EditBranch = nullptr;
    QComboBox *ComboBoxProcessorType = nullptr, *ClearedStatus = nullptr;
    TDecimalEdit *EditReceipts = nullptr, *EditDisbursements = nullptr, *EditBalance = nullptr,
                 *EditVariance = nullptr;
    QCheckBox *CCMerchantPaymentCheckBox = nullptr;
    QToolButton *BtnProcess = nullptr;
    QAction *AllResults1 = nullptr, *SelectedResults1 = nullptr;

    TDMLocalCCMerchantRec &CCMerchDM() { return *m_dm; }

    // The merchant's settlement as EnterMerchantReceipt hands it to the
    // payment window.
    struct TMerchantReceipt
    {
        int PayType = 1;          // 1 received, 2 made
        qint64 Amount = 0;        // cents, never negative
        int BranchNo = -1;        // -1: none or mixed
        qint64 PayeeProfileNo = -1;
        qint32 DefaultGLNo = 0;   // "CC Merchant Receivables"
        qint32 DefaultTo2GLNo = 0; // "CC Merchant Fee"
        qint64 DefaultTo2Amt = 0;
        TJEPayAmt Preset;
    };

    // Test seams; unset, the window asks the user or opens the payment window.
    std::function<bool(const QString &Text)> AskYesNo;
    std::function<void(const QString &Text)> ShowMessage;
    std::function<qint64(const TMerchantReceipt &Receipt)> EnterReceipt;
    std::function<qint64()> EnterNewPayment;
    std::function<int(qint64 PaymentNo)> EditPayment;
    // The gateway settings of a charge run; the machine's when unset.
    std::function<TCCGatewaySettings()> GatewaySettings;
    // The G/L account of a setup number (6, 8, 11, 12); the G/L setup when unset.
    std::function<qint32(int SetupNumber)> GLAccount;

    void InvertRecord() override;
    bool IsCleared() override;
    void UpdateBalances() override;
    void SetQueryParams(TParams &Params) override;
    void SaveChanges() override;
    bool SelectNextOk() override;
    void AfterQuery() override;
    void PrintList(int Kind) override;
    void CopyRefreshedRecord() override {}

    // The settlement of the cleared items; raises "G/L Account Not
    // Specified: ..." for a missing account.
    TMerchantReceipt MerchantReceipt();
    void EnterMerchantReceipt();
    // Charges the selected items (Selected) or every item, then settles.
    void ChargeItems(bool Selected);
    // "Bank: %1, Date Cleared: %2, CC Types: %3".
    QString PrintSubTitle() const;
    // The Status column's text of the current row.
    QString StatusText();
    // Whether the last OK or Apply saved (false when the user said No).
    bool Saved() const { return m_saved; }

public slots:
    void BtnOkClick();
    void BtnNewClick();
    void BtnEditClick();
    void SelectedResults1Click(QObject *Sender);

private:
    qint64 AmountOf(const char *Field);
    void Refill(qint64 Receipts, qint64 Disbursements);
    bool Ask(const QString &Text);
    void Tell(const QString &Text);
    qint32 Account(int SetupNumber);

    std::unique_ptr<TDMLocalCCMerchantRec> m_dm;
    TDMAppServerClient *m_connection = nullptr;
    QStringList m_travelCategories;
    bool m_saved = false;
};
