#pragma once

#include "platform/transport/TransportFrame.h"

#include <QList>
#include <QSslCertificate>
#include <QString>

// Settings of a transport client, fixed before it connects.
struct TTransportClientOptions
{
    int connectTimeoutMs = 5000;
    // 0: a call waits as long as the server works on it (reports may run for
    // minutes); otherwise ETransportTimeout after that many milliseconds.
    int callTimeoutMs = 0;
    bool tls = false;
    // Trusted in addition to the system's certificate authorities.
    QList<QSslCertificate> caCertificates;
    // The name the server certificate must carry; the host when empty.
    QString peerVerifyName;
    qint64 maxFrameSize = TransportFrame::kDefaultMaxFrameSize;
};
