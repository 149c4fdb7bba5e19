#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// One agent commission adjustment on the client: load, start a new one
// with a number from the server and today's date, copy another's values.
class TDMLocalAgentAdj : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalAgentAdj", "TdmServerAgentAdj")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;

    qint64 LoadAgentAdj(qint64 RecNo);
    // A new row numbered by the server, dated today.
    qint64 NewAgentAdj();
    // Amount, agent, remarks, codes and group of AgentAdjNo into the current
    // new row; the date and the payment stay the new row's own.
    void CopyAgentAdj(qint64 AgentAdjNo);
};
