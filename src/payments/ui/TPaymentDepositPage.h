#pragma once
// The payment dialog's page for a deposit: the cash and check receipts on
// the deposit's bank account that no deposit holds yet, listed for a date
// range; the user includes or leaves out each one and a new deposit's
// amount follows the included total. A saved deposit lists its own
// receipts, read-only. Prints the deposit slip and opens a receipt for
// correction. The dialog keeps the two totals (TotalReceipts,
// IncludedReceipts) that its saving checks.

#include <QDate>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TCDSListView;
class TClientDataSet;
class TDMLocalPaymentReceiptQuery;
class TDateEdit;
class TRowColourDelegate;
class TfmPaymentDlg;
class TrmDepositSlip;

class TPaymentDepositPage : public QWidget
{
    Q_OBJECT

public:
    TPaymentDepositPage(TfmPaymentDlg &Dialog, TDMLocalPaymentReceiptQuery &Receipts, QWidget *Parent);

    // The receipt list is open.
    bool ReceiptsLoaded() const;
    TClientDataSet *ReceiptDataset() const;
    // Lists a saved deposit's receipts.
    void LoadDeposit(qint64 DepositNo);
    // Closes the list; with ResetDates the dates go back to the week up to
    // the payment date and the totals to 0.
    void ResetReceipts(bool ResetDates);
    void UpdateReceiptButtons();

    // The receipt opened for correction, modal; the payment window by default.
    std::function<void(qint64 PaymentNo)> EditReceipt;
    // The generated slip shown; the report preview by default.
    std::function<void(TrmDepositSlip &Report)> PreviewSlip;

    TDateEdit *ReceiptFromDate = nullptr;
    TDateEdit *ReceiptToDate = nullptr;
    QPushButton *BtnDepositsQuery = nullptr, *BtnDepositsReset = nullptr, *BtnDepositsColumns = nullptr,
                *BtnDepositsSortBy = nullptr, *BtnDepositsRefresh = nullptr;
    TCDSListView *ReceiptListView = nullptr;
    QPushButton *BtnDepositsToggleReceipt = nullptr, *BtnDepositsIncludeAll = nullptr, *BtnDepositsInvert = nullptr,
                *BtnDepositsEdit = nullptr, *BtnDepositsPrint = nullptr;
    QLabel *DisplayReceiptTotal = nullptr;
    QLabel *DisplayIncReceipts = nullptr;

public slots:
    void BtnDepositsQueryClick();
    void BtnDepositsResetClick();
    void BtnDepositsColumnsClick();
    void BtnDepositsToggleReceiptClick();
    void BtnDepositsIncludeAllClick();
    void BtnDepositsInvertClick();
    void BtnDepositsEditClick();
    void BtnDepositsPrintClick();
    void ReceiptListViewSelectItem();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void RunReceiptQuery();
    // Force: an included receipt stays included.
    void ToggleReceipt(bool Force);
    void ShowReceiptTotals();
    void DefineReceiptColumns();
    // The pay-method and payor-type names, the amount's format and the
    // sort by payment date; again after the user rebuilt the columns.
    void SetReceiptColumnLookups();
    void SetListParams(bool Refresh);
    QString ColumnsKey() const;
    QString BankSubTitle() const;
    bool IsNewDeposit() const;
    QDate DepositDate() const;

    TfmPaymentDlg &m_dialog;
    TDMLocalPaymentReceiptQuery &m_receipts;
    TRowColourDelegate *m_colours = nullptr;
};
