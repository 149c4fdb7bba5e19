#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class TDMLocalAgentAdj;

// What the agent adjustment window holds when it saves, on plain values:
// the checks in their order, and the save of one adjustment or of one per
// picked agent.
class TAgentAdjEntry
{
public:
    enum class TFocus { None, Agent, Date };

    qint64 Amount = 0;
    QDateTime AdjustmentDate; // null: none entered
    QString Remarks;
    QDateTime DatePaid; // null: unpaid
    qint64 HomeNo = 0;  // IC code, 0 none
    qint64 HostNo = 0;  // 0 none
    QString Group;
    // The agent of the edit (0 none) and whether a typed name matched none.
    qint64 AgentNo = 0;
    bool AgentTextUnmatched = false;
    // Agents picked for a new adjustment; more than one saves one each.
    QList<qint64> ProfileList;

    // The first failing check's text and the control to focus; empty when
    // the entry may be saved.
    QString Validate(TFocus *Focus = nullptr) const;

    // Writes the entry into the module's current row and sends it; with
    // several picked agents one adjustment each, every further one on a new
    // server number. Returns how many were sent; an adjustment that fails
    // raises, those sent before it stay saved.
    int Save(TDMLocalAgentAdj &Module) const;

    // "3 Agent Adjustment(s) were created".
    static QString CreatedMessage(int Count);

private:
    void WriteRow(TDMLocalAgentAdj &Module, qint64 Agent) const;
};
