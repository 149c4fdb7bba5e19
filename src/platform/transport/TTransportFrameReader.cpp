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
    }
    if (device.bytesAvailable() < m_expected)
        return false;
    body = device.read(m_expected);
    m_expected = -1;
    return true;
}
