/*
 * Copies the fields of a UATP service answer out of the node tree into plain values, so the result
 * does not depend on the tree. Missing elements become empty text.
 */
#pragma once

#include "reconciliation/client/gateways/soap/TSOAPNode.h"

#include <QStringList>

// The answer of the UATP transaction service.
struct TransactionResponse
{
    QString TransactionNumber, TransactionTimeStamp, ApprovalCode;
    bool Success = false;
    QStringList Errors;

    static TransactionResponse Read(const TSOAPNode &n)
    {
        TransactionResponse r;
        r.TransactionNumber = n.ChildText(QStringLiteral("TransactionNumber")).trimmed();
        r.TransactionTimeStamp = n.ChildText(QStringLiteral("TransactionTimeStamp"));
        r.ApprovalCode = n.ChildText(QStringLiteral("ApprovalCode")).trimmed();
        // Anything but a lower-case true counts as failure, a missing element included.
        r.Success = n.ChildText(QStringLiteral("Success")).trimmed() == QLatin1String("true");
        // Without an Errors element the list stays empty, and callers can supply their own text.
        if (const TSOAPNode *errors = n.Child(QStringLiteral("Errors")))
            for (const TSOAPNode &e : errors->Children)
                r.Errors << e.Text.trimmed();
        return r;
    }
};
