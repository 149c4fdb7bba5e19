/*
 * Reads a SmartPayments result node into one structure of trimmed strings and a numeric result
 * code. Read does not throw for absent fields itself, so the caller must look at Result before
 * relying on the rest.
 */
#pragma once

#include "reconciliation/client/gateways/soap/TSOAPNode.h"

// The SmartPayments answer (XML type "Response"); Message_ is the element "Message".
struct Response2
{
    // Starts at -1 so that an unfilled answer cannot pass for a result of 0.
    int Result = -1;
    QString RespMSG, Message_, Message1, Message2, AuthCode, PNRef, HostCode, HostURL, ReceiptURL, GetAVSResult,
        GetAVSResultTXT, GetStreetMatchTXT, GetZipMatchTXT, GetCVResult, GetCVResultTXT, GetGetOrigResult,
        GetCommercialCard, WorkingKey, KeyPointer, ExtData;

    static Response2 Read(const TSOAPNode &n)
    {
        Response2 r;
        bool ok = false;
        // The ok flag is needed because toInt gives 0 on failure. " 12 " reads as 12, while an
        // empty text or "abc" becomes -1; a -1 sent by the gateway looks the same as an unreadable
        // code.
        const int result = n.ChildText(QStringLiteral("Result")).trimmed().toInt(&ok);
        r.Result = ok ? result : -1;
        const auto text = [&](const char *name) { return n.ChildText(QLatin1String(name)).trimmed(); };
        r.RespMSG = text("RespMSG");
        r.Message_ = text("Message");
        r.Message1 = text("Message1");
        r.Message2 = text("Message2");
        r.AuthCode = text("AuthCode");
        r.PNRef = text("PNRef");
        r.HostCode = text("HostCode");
        r.HostURL = text("HostURL");
        r.ReceiptURL = text("ReceiptURL");
        r.GetAVSResult = text("GetAVSResult");
        r.GetAVSResultTXT = text("GetAVSResultTXT");
        r.GetStreetMatchTXT = text("GetStreetMatchTXT");
        r.GetZipMatchTXT = text("GetZipMatchTXT");
        r.GetCVResult = text("GetCVResult");
        r.GetCVResultTXT = text("GetCVResultTXT");
        r.GetGetOrigResult = text("GetGetOrigResult");
        r.GetCommercialCard = text("GetCommercialCard");
        r.WorkingKey = text("WorkingKey");
        r.KeyPointer = text("KeyPointer");
        r.ExtData = text("ExtData");
        return r;
    }
};
