/*
 * Copies the child elements of a CCWS result node into plain strings, leaving it to the caller to
 * decide what counts as approved.
 */
#pragma once

#include "reconciliation/client/gateways/soap/TSOAPNode.h"

// The answer of the CCWS sale and return operations.
struct CCWSResponseStruct
{
    QString auth, avs, batch, code, cv, id, status, transactionText;

    static CCWSResponseStruct Read(const TSOAPNode &n)
    {
        CCWSResponseStruct r;
        // Only auth is trimmed. The other seven fields keep the blanks the gateway sent, so
        // comparing them with a fixed text must allow for that.
        r.auth = n.ChildText(QStringLiteral("auth")).trimmed();
        r.avs = n.ChildText(QStringLiteral("avs"));
        r.batch = n.ChildText(QStringLiteral("batch"));
        r.code = n.ChildText(QStringLiteral("code"));
        r.cv = n.ChildText(QStringLiteral("cv"));
        r.id = n.ChildText(QStringLiteral("id"));
        r.status = n.ChildText(QStringLiteral("status"));
        r.transactionText = n.ChildText(QStringLiteral("transactionText"));
        return r;
    }
};
