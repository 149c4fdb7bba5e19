#pragma once

#include <QByteArray>
#include <QByteArrayView>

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
    // Takes bytes from the front of input up to the end of the next frame;
    // returns false when input ran out before the frame was whole (the part
    // is kept for the next input).
    bool Next(QByteArrayView &input, QByteArray &body);
    // Holds for the headers read from now on.
    void SetMaxFrameSize(qint64 maxFrameSize) { m_maxFrameSize = maxFrameSize; }
    // Forgets a frame begun.
    void Reset();

private:
    void StartBody(const char *header);
    // Hands over the body when it is whole.
    bool Finish(QByteArray &body);

    qint64 m_maxFrameSize;
    qint64 m_expected = -1; // body length of the frame being read, -1 before its header
    QByteArray m_body;      // what has come of it so far
    char m_header[4] = {};
    int m_headerBytes = 0;  // of a header split between inputs
};
