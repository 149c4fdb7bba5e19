#pragma once
// "Payment Query": payments by number, date, type, method, bank, branch, payee,
// amount, check or card number, group, remarks and status. From the list a
// payment is opened, started, copied, voided, re-applied, its check printed or
// the payment analysis printed for the selected ones.

#include "controls/TfmBaseRecQueryTabbedDlg.h"

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDMAppServerClient;
class TDMLocalPaymentQuery;
class TDateEdit;
class TDecimalEdit;
class TQLXComboBank;
class TQLXComboBranch;
class TQLXComboNumCDS;
class TVKComboCheckList;
class TVKProfileEdit;

class TFmPaymentQueryDlg : public TfmBaseRecQueryTabbedDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TFmPaymentQueryDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TFmPaymentQueryDlg() override;

    // General
    QLineEdit *EditPaymentNumber = nullptr;
    TDateEdit *EditPaymentDate1 = nullptr, *EditPaymentDate2 = nullptr;
    TVKComboCheckList *CheckListPayType = nullptr;
    TVKComboCheckList *CheckListPayMethod = nullptr;
    TQLXComboBank *ComboBoxBankNo = nullptr;
    TQLXComboBranch *ComboBoxBranch = nullptr;
    TQLXComboNumCDS *ComboBankGroup = nullptr;
    TQLXComboNumCDS *ComboBranchGroup = nullptr;
    QComboBox *ComboBoxPayProfileType = nullptr;
    QPushButton *NameButton = nullptr;
    TVKProfileEdit *EditPayeeName = nullptr;
    QComboBox *ComboPayeeName = nullptr;
    QLineEdit *EditNameOnCheck = nullptr;
    QLineEdit *EditInvoiceRef = nullptr;
    // Advanced
    TDecimalEdit *EditAmount1 = nullptr, *EditAmount2 = nullptr;
    QLineEdit *EditCheckNo1 = nullptr, *EditCheckNo2 = nullptr;
    TDateEdit *EditDateCleared1 = nullptr, *EditDateCleared2 = nullptr;
    QComboBox *ComboBoxCleared = nullptr;
    QComboBox *ComboBoxUnapplied = nullptr;
    QComboBox *ComboBoxPaymentGroup = nullptr;
    QComboBox *ComboRemarks = nullptr;
    QLineEdit *EditRemarks = nullptr;
    QLineEdit *EditPaymentCode = nullptr;
    QComboBox *ComboCreditCard = nullptr;
    QLineEdit *EditCreditCard = nullptr;
    QComboBox *ComboBoxPayStatus = nullptr;
    QComboBox *ComboBoxAttachments = nullptr;
    QPushButton *BtnInvoiceRecNo = nullptr;
    QPushButton *BtnPaymentGroup = nullptr;
    QLineEdit *EditInvoiceRecNo = nullptr;
    // Actions
    QPushButton *BtnVoid = nullptr;
    QPushButton *BtnCopy = nullptr;
    QPushButton *BtnPrintCheck = nullptr;
    QPushButton *BtnPrintPayment = nullptr;
    QAction *MenuVoid = nullptr, *MenuCopy = nullptr, *MenuPrintCheck = nullptr, *MenuPrintPayment = nullptr;
    QAction *MenuReapply = nullptr, *MenuQueryAllInvoices = nullptr, *MenuQueryAllPayables = nullptr,
            *MenuViewBankDeposit = nullptr;

    int SelCount = 0;
    // Set by a caller: the next query lists the payments applied to that booking only.
    qint64 BookingNo = 0;

    TDMLocalPaymentQuery &dmPaymentQuery() { return *m_query; }
    int PaymentLevel() const { return m_level; }

    // The check writer for the joined payment numbers; tests record the call.
    std::function<void(const QString &PayList, int BankNo, int CheckNo)> PrintChecks;
    // A new payment copied from CopyFrom, or one re-applying ReapplyFrom after its void.
    std::function<void(qint64 CopyFrom)> OpenCopy;
    // The payment analysis of these payments.
    std::function<void(const QVector<qint64> &Payments)> PrintPayments;
    // The Yes/No question after the server's void check.
    std::function<bool(const QString &Text)> AskYesNo;
    // The invoice picker: the chosen invoice's record number, 0 when cancelled.
    std::function<qint64()> PickInvoice;
    // The default-groups editor for a group type: the chosen group's name, empty when cancelled.
    std::function<QString(int GroupType)> EditDefaultGroups;

    void Reset(bool LoadDefaults) override;
    void UpdateButtons() override;
    void ViewRecord() override;
    void NewRecord(QObject *Sender) override;
    void PrepareQuery() override;
    QString GetRegistryKeyName() const override { return QStringLiteral("PaymentQuery"); }
    QString GetRecNoFieldName() const override { return QStringLiteral("PaymentNo"); }

    // Voids one payment for callers without a query screen: the confirmation, the
    // server's check and question, the void. False when declined or refused quietly.
    static bool ConfirmAndVoidPayment(qint64 PaymentNo, QWidget *Owner = nullptr,
                                      TDMAppServerClient *Connection = nullptr,
                                      const std::function<bool(const QString &)> &Ask = {});

public slots:
    void BtnVoidClick();
    void BtnCopyClick();
    void BtnPrintCheckClick();
    void BtnPrintPaymentClick();
    void Reapply1Click();
    void QueryAllInvoices1Click();
    void QueryAllPayables1Click();
    void ViewBankDeposit1Click();
    void PopupMenu1Popup();
    void NameButtonClick();
    void ComboBoxPayProfileTypeExit();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillGroupList();
    void BtnInvoiceRecNoClick();
    void BtnPaymentGroupClick();
    bool FirstSelected();
    QString RowText(const char *Field) const;
    qint64 RowNumber(const char *Field) const;
    // The void steps after the confirmation; false when the user said no or the server did not void.
    static bool CheckAndVoid(qint64 PaymentNo, bool TrackVoid, TDMAppServerClient *Connection,
                             const std::function<bool(const QString &)> &Ask);

    TDMAppServerClient *m_connection = nullptr;
    std::unique_ptr<TDMLocalPaymentQuery> m_query;
    int m_level = 3;
};
