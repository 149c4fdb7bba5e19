#pragma once

#include "reconciliation/client/TDMLocalBaseReconciliation.h"

#include <QDateTime>
#include <QList>

// Agent commission reconciliation on the client: the items' commission
// totals, paid marks on a payment date, the agent's amount or rate set in
// bulk, and the agents still to be paid for their marked items.
class TDMLocalAgentRec : public TDMLocalBaseReconciliation
{
    VESKO_CLIENT_DM("TDMLocalAgentRec", "TdmServerAgentRec")
public:
    using TDMLocalBaseReconciliation::TDMLocalBaseReconciliation;

    // The date a toggle writes as the paid date.
    QDateTime PaymentDate;

    // Commission, agent commission and the agent commission of paid rows, in
    // cents over all rows; the current row stays current.
    void CalculateTotals(qint64 &Comm, qint64 &AgentComm, qint64 &PaidComm);
    // Marks the current row paid on DatePaid, or unmarks it; then PaidComm.
    // An unpaid row with no date raises "Payment Date Must Be Specified".
    void InvertRecord(const QDateTime &DatePaid, qint64 &PaidComm);
    bool IsCleared() override;
    void InvertRecord() override;
    void UpdateFromRefresh() override;

    // Sets the agent commission of the item rows (all when Items is empty,
    // else those with these item numbers): with a percent (hundredths, 1000 =
    // 10.00 %) the commission's share rounded half away from zero and that
    // rate, without one Amount and rate 0. Adjustment rows never change.
    // The changes are saved at once.
    void GlobalModify(qint64 Amount, qint64 PercentHundredths, const QList<qint64> &Items);

    // An agent to be paid: the marked rows without a payment yet.
    struct TAgentDue
    {
        qint64 ProfileNo = 0;
        qint64 Total = 0; // cents; negative when the agent owes
    };
    // In agent order.
    QList<TAgentDue> AgentsDue();
    // Links the agent's marked unpaid rows to the payment and saves.
    void LinkAgentPayment(qint64 ProfileNo, qint64 PaymentNo);

    // Re-reads the current row alone by its item or adjustment number: false
    // (and the row dropped) when it is gone, else its fare, commissions and
    // remarks are copied. A row with neither number is left alone.
    bool RefreshItem();
    // Re-reads all rows for the criteria of the last query: items and
    // adjustments still selected are updated, those no longer selected
    // dropped, newly selected ones appended. Marks stay.
    void RefreshAllAgentRec();

    // "Agent Rec", the name saves go under.
    static QString FormName() { return QStringLiteral("Agent Rec"); }

private:
    template <class F>
    void ForEachRow(F Work);
};
