#pragma once

#include <QString>

// Where the card gateways live and the values they identify the agency with.
// Nothing is built in: an empty value declines the items that need it, with
// its name in the message. Hosts are "name" or "name:port"; requests always
// go over https.
struct TCCGatewaySettings
{
    QString PRIHost;
    QString NTCHost;
    QString NTCRegKey;
    QString NTCVendorId;
    QString CCWSHost;
    QString ATCANWSHost;
    QString ATCANWSNamespace;       // for example "https://<host>/ATCANWS"
    QString EFSnetHost;
    QString EFSnetNamespace;        // ends "/message/"
    QString EFSnetActionBase;       // the action prefix, ends "/action/EFSnet."
    QString UATPHost;
    QString UATPNamespace;          // ends "/uatp"
    QString UATPAccessKeyId;
    QString SmartPaymentsHost;
    QString SmartPaymentsNamespace; // ends "/SmartPayments/"
    QString CAFile;                 // extra trusted certificates (PEM); empty: the system's

    // Read from the machine's settings, key "\Software\VESKO\CardGateways".
    static TCCGatewaySettings Load();
    void Save() const;
};
