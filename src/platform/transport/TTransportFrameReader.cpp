/*
 * Cuts incoming bytes into frames, each a big-endian length followed by that many bytes of body.
 * Both forms of Next share one state: m_expected is -1 until a header is complete, then the body
 * grows in m_body across calls. A call yields at most one frame, so the caller repeats it until it
 * returns false.
 */
#include "platform/transport/TTransportFrameReader.h"

#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportFrame.h"

#include <QIODevice>
#include <QtEndian>

void TTransportFrameReader::StartBody(const char *header)
{
    // Widened to 64 bits, so a length is never negative and cannot be mistaken for the -1 of a
    // missing header. The bytes 00 00 01 00 give 256.
    const qint64 size = qFromBigEndian<quint32>(header);
    if (size > m_maxFrameSize)
        throw ETransportFrameTooLarge(TransportFrame::TooLargeMessage(size, m_maxFrameSize));
    m_expected = size;
    m_body.clear();
}

void TTransportFrameReader::Reset()
{
    m_expected = -1;
    m_headerBytes = 0;
    m_body = QByteArray();
}

bool TTransportFrameReader::Next(QIODevice &device, QByteArray &body)
{
    if (m_expected < 0) {
        // A partial header stays in the device, so this form has no use for m_headerBytes.
        if (device.bytesAvailable() < TransportFrame::kHeaderSize)
            return false;
        char header[TransportFrame::kHeaderSize];
        device.read(header, TransportFrame::kHeaderSize);
        StartBody(header);
    }
    // Taken piece by piece, so the device may keep a read buffer smaller than a frame.
    const qint64 missing = m_expected - m_body.size();
    if (missing > 0 && device.bytesAvailable() > 0)
        m_body.append(device.read(missing));
    return Finish(body);
}

bool TTransportFrameReader::Finish(QByteArray &body)
{
    // A length of 0 passes at once and gives an empty body.
    if (m_body.size() < m_expected)
        return false;
    body = std::move(m_body);
    m_body = QByteArray();
    m_expected = -1;
    return true;
}

bool TTransportFrameReader::Next(QByteArrayView &input, QByteArray &body)
{
    if (m_expected < 0) {
        const qsizetype take = qMin<qsizetype>(TransportFrame::kHeaderSize - m_headerBytes, input.size());
        memcpy(m_header + m_headerBytes, input.data(), size_t(take));
        m_headerBytes += int(take);
        input = input.sliced(take);
        if (m_headerBytes < TransportFrame::kHeaderSize)
            return false;
        // Cleared before StartBody, which may throw, so that the next header starts at the front
        // of m_header.
        m_headerBytes = 0;
        StartBody(m_header);
    }
    const qsizetype take = qMin<qsizetype>(m_expected - m_body.size(), input.size());
    if (m_body.isEmpty() && take == m_expected) {
        body = input.first(take).toByteArray(); // the whole frame at hand: one copy
        input = input.sliced(take);
        m_expected = -1;
        return true;
    }
    m_body.append(input.first(take));
    input = input.sliced(take);
    return Finish(body);
}
