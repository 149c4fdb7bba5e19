/*
 * Puts the length header and a body into one buffer for sending, and words the error for oversized
 * frames.
 */
#include "platform/transport/TransportFrame.h"

#include "platform/transport/TransportExceptions.h"

#include <QtEndian>

namespace TransportFrame {

QString TooLargeMessage(qint64 size, qint64 maxFrameSize)
{
    return QStringLiteral("Transport frame of %1 bytes exceeds the limit of %2 bytes").arg(size).arg(maxFrameSize);
}

QByteArray Pack(const QByteArray &body, qint64 maxFrameSize)
{
    // The limit counts the body without its header; a body of exactly maxFrameSize passes.
    if (body.size() > maxFrameSize)
        throw ETransportFrameTooLarge(TooLargeMessage(body.size(), maxFrameSize));
    QByteArray frame(kHeaderSize + body.size(), Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    memcpy(frame.data() + kHeaderSize, body.constData(), size_t(body.size()));
    return frame;
}

} // namespace TransportFrame
