#pragma once

#include "platform/transport/TTransportConnectionCore.h"
#include "platform/transport/TTransportFrameReader.h"
#include "platform/transport/TTransportServerState.h"

#include <QObject>

class QTcpSocket;

// One accepted TLS connection, on a network thread of the server: reads
// frames, hands calls to workers and writes what they send back. It takes
// over the count of open connections made for it at accept.
class TTransportServerConnection : public QObject, public TTransportConnectionCore
{
public:
    TTransportServerConnection(QTcpSocket *socket, const TTransportServerState &state, QObject *parent);
    ~TTransportServerConnection() override;

    // From any thread: queued for the connection's thread.
    void Send(const QByteArray &frame) override;
    void Close() override;

private:
    void Write(const QByteArray &frame) override;
    void Hangup() override;
    void ReadFrames();

    QTcpSocket *m_socket; // a child of this object
    TTransportFrameReader m_reader;
    bool m_closing = false;
};
