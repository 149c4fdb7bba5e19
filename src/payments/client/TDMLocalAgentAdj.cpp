/*
 * Keeps one agent adjustment in the main dataset. Load and start share a path, and copy writes
 * chosen fields into whichever row is current, so load or start one first.
 */
#include "payments/client/TDMLocalAgentAdj.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QDate>

VESKO_REGISTER_CLIENT_DM(TDMLocalAgentAdj)

qint64 TDMLocalAgentAdj::LoadAgentAdj(qint64 RecNo)
{
    return LoadRecord(RecNo, QStringLiteral("recNo"), false);
}

qint64 TDMLocalAgentAdj::NewAgentAdj()
{
    // Record number -2 asks for a new row, and the number returned becomes its key.
    const qint64 number = LoadAgentAdj(-2);
    TClientDataSet &adj = *MainQueryDataset();
    adj.FieldByName(QStringLiteral("AgentAdjNo"))->SetAsLargeInt(number);
    adj.FieldByName(QStringLiteral("AdjustmentDate"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime()));
    return number;
}

void TDMLocalAgentAdj::CopyAgentAdj(qint64 AgentAdjNo)
{
    CopyRecord(AgentAdjNo, QStringLiteral("recNo"));
    TClientDataSet &source = CopyDataset();
    TClientDataSet &adj = *MainQueryDataset();
    // A number that matches no adjustment leaves the new row blank.
    if (source.IsEmpty())
        return;
    // A row already in insert or edit state is kept as it is, so values entered so far survive.
    if (adj.State() != dsInsert && adj.State() != dsEdit)
        adj.Edit();
    for (const char *name : {"Amount", "Profile_LinkNo", "Remarks", "Home_LinkNo", "Host_LinkNo", "AgentAdjGroup"}) {
        const QString field = QString::fromLatin1(name);
        adj.FieldByName(field)->SetValue(source.FieldByName(field)->Value());
    }
}
