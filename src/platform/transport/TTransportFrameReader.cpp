#include "platform/transport/TTransportFrameReader.h"

#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportFrame.h"

#include <QIODevice>
#include <QtEndian>

bool TTransportFrameReader::Next(QIODevice &device, QByteArray &body)
{
    if (m_expected < 0) {
        if (device.bytesAvailable() < TransportFrame::kHeaderSize)
            return false;
        char header[TransportFrame::kHeaderSize];
        device.read(header, TransportFrame::kHeaderSize);
        const qint64 size = qFromBigEndian<quint32>(header);
        if (size > m_maxFrameSize)
            throw ETransportFrameTooLarge(TransportFrame::TooLargeMessage(size, m_maxFrameSize));
        m_expected = size;
        m_body.clear();
    }
    // Taken piece by piece, so the device may keep a read buffer smaller than a frame.
    const qint64 missing = m_expected - m_body.size();
    if (missing > 0 && device.bytesAvailable() > 0)
        m_body.append(device.read(missing));
    if (m_body.size() < m_expected)
        return false;
    body = std::move(m_body);
    m_body = QByteArray();
    m_expected = -1;
    return true;
}
