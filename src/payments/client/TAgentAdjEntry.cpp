/*
 * Checks an agent adjustment and writes it to the server, once or once for each picked agent. Save
 * does not call Validate, so the caller has to do that first. The module must already stand on the
 * row meant for the first adjustment, because Save asks for a new row only from the second agent
 * on.
 */
#include "payments/client/TAgentAdjEntry.h"

#include "payments/client/TDMLocalAgentAdj.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

QString TAgentAdjEntry::Validate(TFocus *Focus) const
{
    auto fail = [Focus](TFocus F, const char *Text) {
        if (Focus)
            *Focus = F;
        return QString::fromLatin1(Text);
    };
    // Picked agents replace the agent field, so its checks apply only when none are picked.
    if (ProfileList.isEmpty()) {
        if (AgentTextUnmatched)
            return fail(TFocus::Agent, "Agent Name Is Incomplete.");
        if (AgentNo <= 0)
            return fail(TFocus::Agent, "Agent Must Be Specified");
    }
    if (AdjustmentDate.isNull())
        return fail(TFocus::Date, "Adjustment Date Must Be Specified");
    if (HomeNo > 0 && HostNo > 0)
        return fail(TFocus::None, "Either IC Or Host Code Must Be Blank");
    // Clears whatever focus the caller's variable held from an earlier failure.
    if (Focus)
        *Focus = TFocus::None;
    return QString();
}

void TAgentAdjEntry::WriteRow(TDMLocalAgentAdj &Module, qint64 Agent) const
{
    TClientDataSet &adj = *Module.MainQueryDataset();
    // A row already being inserted or edited is written as it stands.
    if (adj.State() != dsInsert && adj.State() != dsEdit)
        adj.Edit();
    auto set = [&adj](const char *Name, const QVariant &Value) {
        adj.FieldByName(QString::fromLatin1(Name))->SetValue(Value);
    };
    // A null that still carries its type, so a missing IC or host code is stored as no link and
    // not as 0.
    const QVariant nullLink{QMetaType(QMetaType::LongLong)};
    set("Amount", Amount);
    set("AdjustmentDate", AdjustmentDate);
    set("Remarks", Remarks);
    set("DatePaid", DatePaid.isNull() ? QVariant(QMetaType(QMetaType::QDateTime)) : QVariant(DatePaid));
    set("Home_LinkNo", HomeNo > 0 ? QVariant(HomeNo) : nullLink);
    set("Host_LinkNo", HostNo > 0 ? QVariant(HostNo) : nullLink);
    set("AgentAdjGroup", Group.toUpper());
    set("Profile_LinkNo", Agent);
    // The row has to be posted before ApplyUpdates, which sends posted changes.
    adj.Post();
    Module.ApplyUpdates(QStringLiteral("Agent Adjustment"));
}

int TAgentAdjEntry::Save(TDMLocalAgentAdj &Module) const
{
    // One picked agent takes this path as well, and is used in place of AgentNo.
    if (ProfileList.size() <= 1) {
        WriteRow(Module, ProfileList.isEmpty() ? AgentNo : ProfileList.first());
        return 1;
    }
    int sent = 0;
    for (qint64 agent : ProfileList) {
        // Three agents make two new rows, as the first uses the current one. Each row is sent
        // before the next is made.
        if (sent > 0)
            Module.NewAgentAdj();
        WriteRow(Module, agent);
        ++sent;
    }
    return sent;
}

QString TAgentAdjEntry::CreatedMessage(int Count)
{
    return QStringLiteral("%1 Agent Adjustment(s) were created").arg(Count);
}
