/*
 * Copies an ATCANWS answer from the node tree into plain values. The two codes are trimmed because
 * callers compare or test them exactly; the descriptive texts stay as received.
 */
#pragma once

#include "reconciliation/client/gateways/soap/TSOAPNode.h"

// The answer of the ATCANWS UATP transaction.
struct UATPResponseStruct
{
    QString ActionCode, ApprovalCode, Comment, ResultDescription;
    double TTID = 0;
    QString TransactionTime;

    static UATPResponseStruct Read(const TSOAPNode &n)
    {
        UATPResponseStruct r;
        r.ActionCode = n.ChildText(QStringLiteral("ActionCode")).trimmed();
        r.ApprovalCode = n.ChildText(QStringLiteral("ApprovalCode")).trimmed();
        r.Comment = n.ChildText(QStringLiteral("Comment"));
        r.ResultDescription = n.ChildText(QStringLiteral("ResultDescription"));
        // Missing or unreadable text gives 0.
        r.TTID = n.ChildText(QStringLiteral("TTID")).trimmed().toDouble();
        r.TransactionTime = n.ChildText(QStringLiteral("TransactionTime"));
        return r;
    }
};
