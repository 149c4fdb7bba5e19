#pragma once
// "Agent Reconciliation": the agents' commission items (and their manual
// adjustments) listed for the criteria, the agent's amount or rate set in
// bulk, items marked paid on a payment date, and on OK the payment to each
// agent entered and linked to the items it pays.

#include "reconciliation/ui/TfmBaseReconciliationDlg.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QTabWidget;
class TDateEdit;
class TDecimalEdit;
class TDMAppServerClient;
class TDMLocalAgentRec;
class TfmAgentRecGlobalModifyDlg;
class TVKComboCheckList;
class TVKProfileEdit;

class TfmAgentRecDlg : public TfmBaseReconciliationDlg
{
    Q_OBJECT

public:
    // Connection: the session's (null: the process-wide one).
    explicit TfmAgentRecDlg(QWidget *Owner = nullptr, bool Modal = false, TDMAppServerClient *Connection = nullptr);
    ~TfmAgentRecDlg() override;

    QTabWidget *PageControl = nullptr;
    // General.
    TVKProfileEdit *EditAgent = nullptr;
    TDateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr, *EditPaymentDate = nullptr,
              *EditDepartDateFrom = nullptr, *EditDepartDateTo = nullptr;
    TVKComboCheckList *TravelTypeCheckList = nullptr, *BranchCheckList = nullptr, *AgentActionCheckList = nullptr;
    QComboBox *ComboAgentStatus = nullptr, *ComboVendorStatus = nullptr, *ComboAgentGroup = nullptr,
              *ComboReconStatus = nullptr;
    QCheckBox *CheckAdjustments = nullptr, *CheckPrintCriteria = nullptr;
    // Advanced: how each category is dated (or excluded) and the payment
    // status it must have.
    QComboBox *ComboARCNonCC = nullptr, *ComboARCCS = nullptr, *ComboARCCC = nullptr, *ComboARCVS = nullptr,
              *ComboARCAdj = nullptr, *ComboSuppNonCC = nullptr, *ComboSuppCS = nullptr, *ComboSuppVS = nullptr,
              *ComboSuppCC = nullptr, *ComboQuorvel = nullptr, *ComboQuorvelVS = nullptr,
              *ComboSuppCCNoRemit = nullptr;
    QPushButton *BtnReset = nullptr, *BtnGlobalModify = nullptr;
    QCheckBox *CheckEnterPayment = nullptr;
    TDecimalEdit *EditTotalComm = nullptr, *EditTotalAgentComm = nullptr, *EditClearedAmount = nullptr,
                 *EditUnclearedAmount = nullptr;

    TDMLocalAgentRec &Dm() { return *m_dm; }

    // What the user answers in "Set Agent Commission"; the dialog when unset
    // (tests fill it in and say whether it was confirmed).
    std::function<bool(TfmAgentRecGlobalModifyDlg &Dlg)> AskGlobalModify;
    // Enters one agent's payment and returns its number, or 0 when the user
    // cancelled; the payment window when unset. PayType 2 pays the agent, 1
    // is the agent paying back.
    std::function<qint64(int PayType, qint64 ProfileNo, qint64 Amount, const QDate &PayDate)> EnterPayment;

    // Criteria back to their defaults (then the user's saved ones when
    // asked); a shown list is closed.
    void Reset(bool LoadDefaults) override;
    // Which status lists can be used for the chosen categories; a list
    // that cannot is set back to "All".
    void UpdateDependencies();
    // The "Selected"/"All" choice of Global Modify applied to the rows.
    void GlobalModify(qint64 Amount, qint64 PercentHundredths, bool AllRows);
    // One payment per agent with paid rows not yet linked, in agent order;
    // false when one was cancelled (those entered before stay saved).
    bool EnterAgentPayments();
    // The report's criteria lines: caption, TAB, the value as shown.
    QStringList CriteriaLines() const;
    // "Ticket/Confirm No" of the current row: a full ticket number, else the
    // confirmation number.
    QString TicketOrConfirm();
    // The rows ordered by the column's field (its definition index), then
    // the invoice; always ascending.
    void SortByColumn(int Tag);

    void InvertRecord() override;
    bool IsCleared() override;
    void UpdateBalances() override;
    void SetQueryParams(TParams &Params) override;
    void Query() override;
    void AfterQuery() override;
    void SaveChanges() override;
    void RefreshRecord() override;
    void RefreshAll() override;
    void CopyRefreshedRecord() override;
    void PrintList(int Kind) override;

public slots:
    void BtnOkClick();
    void BtnEditClick();
    void BtnGlobalModifyClick();
    void BtnResetClick() { Reset(false); }

protected:
    void FormShow() override;

private:
    void Totals();
    bool m_queried = false;
    std::unique_ptr<TDMLocalAgentRec> m_dm;
};
