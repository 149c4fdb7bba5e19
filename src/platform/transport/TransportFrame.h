#pragma once

#include <QByteArray>

// Frames on a transport connection: a 4-byte big-endian length, then that
// many bytes of UTF-8 JSON.
namespace TransportFrame {

// Above this a frame is refused by both sides; a peer announcing more is
// dropped before its body is read.
constexpr qint64 kDefaultMaxFrameSize = 256LL * 1024 * 1024;
constexpr int kHeaderSize = 4;

// Header plus body; raises ETransportFrameTooLarge above maxFrameSize.
QByteArray Pack(const QByteArray &body, qint64 maxFrameSize);

QString TooLargeMessage(qint64 size, qint64 maxFrameSize);

} // namespace TransportFrame
