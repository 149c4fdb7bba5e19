#pragma once

#include <QByteArray>

class QIODevice;

// Cuts the byte stream of one connection into frame bodies. A header that
// announces more than the limit raises ETransportFrameTooLarge before any of
// the body is buffered, so a peer cannot make us hold a huge frame.
class TTransportFrameReader
{
public:
    explicit TTransportFrameReader(qint64 maxFrameSize) : m_maxFrameSize(maxFrameSize) {}

    // Reads what the device has; returns false when no whole frame is there yet.
    bool Next(QIODevice &device, QByteArray &body);
    // Holds for the headers read from now on.
    void SetMaxFrameSize(qint64 maxFrameSize) { m_maxFrameSize = maxFrameSize; }

private:
    qint64 m_maxFrameSize;
    qint64 m_expected = -1; // body length of the frame being read, -1 before its header
    QByteArray m_body;      // what has come of it so far
};
