#pragma once
// "Global Modify Invoices" / "Global Modify Bookings": one change chosen from the
// item list applied to the selected or all rows of an invoice query result, with
// a verdict per record, the progress, and cancel after the current record.

#include "controls/TfmBaseDlg.h"

#include <QDateTime>
#include <QList>
#include <QVector>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TCDSListView;
class TDecimalEdit;
class TDMLocalInvoiceQuery;
class TQLXComboBranch;
class TVKProfileEdit;

class TfmInvoiceBookingGlobalModifyDlg : public TfmBaseDlg
{
    Q_OBJECT

public:
    // The pages the item list opens.
    enum TPage {
        pgBranch = 0, pgGroup, pgAgentReplace, pgAgentAdd, pgCommission, pgUDID, pgBlank, pgTraveler,
        pgDepartment, pgTravelType, pgClient
    };
    struct TResultsRec
    {
        qint64 InvNo = 0;
        qint32 GMResult = 0;
        qint32 ViewIndex = -1;
    };

    explicit TfmInvoiceBookingGlobalModifyDlg(QWidget *Owner = nullptr);
    ~TfmInvoiceBookingGlobalModifyDlg() override;

    // Set by the caller before showing.
    TCDSListView *ModifyQueryListView = nullptr;
    TDMLocalInvoiceQuery *InvoiceQuery = nullptr;
    bool IsBookingQuery = false;
    QDateTime EOPDate;
    // The user's payment permission level (0 read only, 1 read/write,
    // 2 read/write/delete, 3 none, 4 create).
    int PaymentPermissionLevel = 3;
    // Read by the caller afterwards.
    bool GlobalModifyExecuted = false;
    QVector<TResultsRec> Int64StatusArray;
    bool SelectedOnly = false;
    bool ModifyInProgress = false;
    int ProcessedRecCount = 0;
    int Skipped = 0;

    // The confirmation before a run; tests answer it.
    std::function<bool(const QString &Text)> Ask;
    // The client picker (individual or commercial; 0 after Cancel) and opening a profile.
    std::function<qint64(const QString &Name)> PickClient;
    std::function<void(qint64 ProfileNo)> OpenProfile;

    QComboBox *cmbModifyItem = nullptr;
    QStackedWidget *Pages = nullptr;
    TQLXComboBranch *ComboBranch = nullptr;
    QComboBox *ComboGroup = nullptr;
    QCheckBox *CheckPaymentGroup = nullptr;
    QComboBox *cmbAgentModAction = nullptr;
    TVKProfileEdit *EditOldAgent = nullptr;
    QComboBox *ComboOldAgentRole = nullptr;
    TVKProfileEdit *EditNewAgent = nullptr;
    QComboBox *ComboNewAgentRole = nullptr;
    QComboBox *cmbNewAgentRateOrigin = nullptr;
    TDecimalEdit *EditNewAgentAmount = nullptr, *EditNewAgentRate = nullptr;
    QLineEdit *EditNewAgentRemarks = nullptr;
    QComboBox *cmbAgentAddAction = nullptr;
    TVKProfileEdit *EditAddAgent = nullptr;
    QComboBox *ComboAddAgentRole = nullptr;
    QComboBox *cmbAddAgentRateOrigin = nullptr;
    TDecimalEdit *EditAddAgentAmount = nullptr, *EditAddAgentRate = nullptr;
    QComboBox *ComboAddAgentAction = nullptr;
    QLineEdit *EditAddAgentRemarks = nullptr;
    TDecimalEdit *EditCommRate = nullptr;
    QComboBox *UDIDSel = nullptr, *UdidSel2 = nullptr;
    QLineEdit *EditUDIDValue = nullptr;
    QCheckBox *CheckBoxUDIDContinue = nullptr;
    QLineEdit *EditTraveler = nullptr;
    QLineEdit *EditDepartment = nullptr;
    QComboBox *ComboTravelType = nullptr;
    TVKProfileEdit *EditClientName = nullptr;
    QPushButton *ClientButton = nullptr;
    QCheckBox *CheckClientPayments = nullptr;
    QRadioButton *RadioSelected = nullptr, *RadioAll = nullptr;
    QLabel *LabelModified = nullptr, *LabelSkipped = nullptr, *LabelPercent = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QPushButton *btnModify = nullptr, *btnClose = nullptr;

    // Fills the lists for the mode and the result; called on show.
    void FormShow();
    // Decides and sets whether Modify is enabled.
    bool ModifyButtonEnabled();
    int CurrentPage() const;
    // The UDID number chosen in either combo; -1 for none.
    qint32 ChosenUDID() const;

public slots:
    void cmbModifyItemChange(int Index);
    void btnModifyClick();
    void btnCloseClick();
    void ClientButtonClick();
    void EditClientNameDblClick();
    // The description list read again when the agency's UDIDs changed since;
    // the number goes back to "Select UDID".
    void UdidSel2DropDown();

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void FillUDIDLists();
    void ResetValues();
    void SetRateOrigin(int Index, bool Addition);
    void Progress(qint64 InvNo, qint32 Processed, qint32 SkipReason, bool &Cancel);
    void SetControlsEnabled(bool Enabled);

    QList<int> m_itemPages;
    bool m_shown = false;
    bool m_cancel = false;
    bool m_udidModified = false;
    int m_total = 0;
};
