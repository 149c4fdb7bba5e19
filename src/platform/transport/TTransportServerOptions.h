#pragma once

#include "platform/transport/TransportFrame.h"

#include <QHostAddress>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>

// Settings of a transport server, fixed before it starts.
struct TTransportServerOptions
{
    QHostAddress address = QHostAddress::Any;
    quint16 port = 211; // 0 picks a free port
    // TLS on every connection when both are set; plain TCP otherwise.
    QSslCertificate certificate;
    QSslKey privateKey;
    QList<QSslCertificate> certificateChain;
    qint64 maxFrameSize = TransportFrame::kDefaultMaxFrameSize;
    // How long a running query waits for the client's cancel flag; no answer
    // in time counts as cancel.
    int statusAnswerTimeoutMs = 10000;
    // Workers that run calls; every call in flight holds one.
    int maxWorkers = 64;
    // Outcomes of once-only calls are kept this long (and at most this many),
    // for a client that repeats a call after losing its connection.
    int onceKeepMinutes = 30;
    int onceMaxEntries = 10000;
    // Threads that take connections and serve the TLS ones, spread over
    // them; 0 takes up to 4 by the machine's cores. Plain connections are
    // served by up to maxWorkers + 2 threads that also run their calls.
    int networkThreads = 0;

    // With sessionsNeedLogin a session counts as anonymous until the
    // application marks it logged in (TTransportSession::SetLoggedIn): till
    // then its frames are held to maxFrameSizeBeforeLogin, and it is closed
    // when it has not logged in within loginTimeoutMs (0: never). Without it
    // every session has the full limits from the start.
    bool sessionsNeedLogin = false;
    qint64 maxFrameSizeBeforeLogin = 1024 * 1024;
    int loginTimeoutMs = 30000;
    // Open connections; a connection beyond them is closed as it comes. 0: no cap.
    int maxConnections = 1000;
    // Calls of one session running or waiting for a worker; one more is
    // answered ETransportBusy at once. Never more than maxWorkers - 1, so one
    // session cannot take every worker.
    int maxCallsPerSession = 16;
    // With sessionsNeedLogin: calls of anonymous sessions running or waiting,
    // from one peer address and from all together; one more from the same
    // peer is answered ETransportBusy at once. 0: no bound. A total bound is at most half the
    // workers, so logged-in sessions always find one.
    int maxAnonymousCallsPerPeer = 2;
    int maxAnonymousCalls = 4;
    // Anonymous calls beyond maxAnonymousCalls wait for a slot, at most this
    // many, the next slot going to the peer served longest ago (a new one
    // first); 0: none waits, every one over the bound is answered busy.
    int maxAnonymousCallsWaiting = 256;
    // Calls of anonymous sessions that check no password (a session taken
    // over with the key its login was given) have a bound of their own, so
    // many sessions behind one address moving here at once do not queue
    // behind the password checks' small one; still bounded, and at most a
    // quarter of the workers in all.
    QSet<QString> quickAnonymousMethods;
    int maxQuickAnonymousCallsPerPeer = 16;
    int maxQuickAnonymousCalls = 16;

    bool UsesTls() const { return !certificate.isNull() && !privateKey.isNull(); }
    int CallsPerSessionCap() const;
    int AnonymousCallsCap() const;
    int QuickAnonymousCallsCap() const;

    // Reads a PEM certificate (chain) and PEM key; raises ETransportError when unusable.
    void LoadTlsFiles(const QString &certificatePath, const QString &keyPath,
                      const QByteArray &keyPassPhrase = {});
};
