/*
 * Reads tagged values from a device: a one-byte tag names the kind, and the data follows in
 * little-endian order. The typed readers take the tag first, raise EReadError if it does not suit
 * them, and fetch the data through one length-checked read. The position lives in the device, so
 * each read moves it for whoever else uses that device. A refused tag has already been consumed; a
 * caller that wants to try again must note Position beforehand and Seek back.
 */
#include "foundation/files/TTypedValueReader.h"

#include "foundation/files/EReadError.h"
#include "foundation/files/ExtendedFloat.h"
#include "foundation/files/TypedValueTag.h"
#include "foundation/text/AnsiCodec.h"

#include <QIODevice>

#include <bit>
#include <cstdint>

void TTypedValueReader::Invalid()
{
    throw EReadError(QStringLiteral("Invalid property value"));
}

QByteArray TTypedValueReader::ReadRaw(qint64 n)
{
    // Checked before reading, so that a damaged length of up to 4 GB raises at once instead of
    // asking for that much memory.
    if (n < 0 || n > m_device.size() - m_device.pos())
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray bytes = m_device.read(n);
    if (bytes.size() != n)
        throw EReadError(QStringLiteral("Stream read error"));
    return bytes;
}

quint8 TTypedValueReader::TakeTag()
{
    return quint8(ReadRaw(1).at(0));
}

quint64 TTypedValueReader::TakeLE(int bytes)
{
    const QByteArray b = ReadRaw(bytes);
    quint64 v = 0;
    // The cast to unsigned char prevents bytes from 0x80 up from being sign-extended over the
    // higher ones.
    for (int i = 0; i < bytes; ++i)
        v |= quint64(static_cast<unsigned char>(b[i])) << (8 * i);
    return v;
}

qint64 TTypedValueReader::IntegerAfter(quint8 tag, bool allow64)
{
    switch (TTypedValueTag(tag)) {
    case TTypedValueTag::Int8:
        // The narrow cast restores the sign: the byte 0xFF becomes -1, not 255.
        return qint8(TakeLE(1));
    case TTypedValueTag::Int16:
        return qint16(TakeLE(2));
    case TTypedValueTag::Int32:
        return qint32(TakeLE(4));
    case TTypedValueTag::Int64:
        // ReadInteger and ReadDate do not allow this width, so a 64-bit value is refused there
        // rather than cut.
        if (allow64)
            return qint64(TakeLE(8));
        break;
    default:
        break;
    }
    Invalid();
}

qint32 TTypedValueReader::ReadInteger()
{
    return qint32(IntegerAfter(TakeTag(), false));
}

qint64 TTypedValueReader::ReadInt64()
{
    return IntegerAfter(TakeTag(), true);
}

QString TTypedValueReader::ReadString()
{
    switch (TTypedValueTag(TakeTag())) {
    case TTypedValueTag::AnsiString:
        return AnsiCodec::FromAnsi(ReadRaw(qint64(TakeLE(1))));
    case TTypedValueTag::LongAnsiString:
        return AnsiCodec::FromAnsi(ReadRaw(qint64(TakeLE(4))));
    case TTypedValueTag::Utf8String:
        return QString::fromUtf8(ReadRaw(qint64(TakeLE(4))));
    case TTypedValueTag::WideString: {
        // The count is in UTF-16 units, not bytes: 3 units take 6 bytes. The units are assembled
        // byte by byte, so the host's byte order does not matter.
        const qint64 units = qint64(TakeLE(4));
        const QByteArray b = ReadRaw(units * 2);
        QString s(units, Qt::Uninitialized);
        for (qint64 i = 0; i < units; ++i)
            s[i] = QChar(ushort(static_cast<unsigned char>(b[2 * i]) | (static_cast<unsigned char>(b[2 * i + 1]) << 8)));
        return s;
    }
    default:
        Invalid();
    }
}

bool TTypedValueReader::ReadBoolean()
{
    switch (TTypedValueTag(TakeTag())) {
    case TTypedValueTag::False:
        return false;
    case TTypedValueTag::True:
        return true;
    default:
        Invalid();
    }
}

double TTypedValueReader::ReadFloat()
{
    if (TTypedValueTag(TakeTag()) != TTypedValueTag::Extended)
        Invalid();
    return ExtendedFloat::ToDouble(ReadRaw(10).constData());
}

double TTypedValueReader::ReadDate()
{
    // The tag can be taken only once, so it is kept and handed on when it is not a DateTime. That
    // kind holds the 8 bytes of a double; integers of up to 32 bits are accepted as well.
    const quint8 tag = TakeTag();
    if (TTypedValueTag(tag) == TTypedValueTag::DateTime)
        return std::bit_cast<double>(std::uint64_t(TakeLE(8)));
    return double(IntegerAfter(tag, false));
}

qint64 TTypedValueReader::Position() const
{
    return m_device.pos();
}

void TTypedValueReader::Seek(qint64 position)
{
    m_device.seek(position);
}

bool TTypedValueReader::AtEnd() const
{
    return m_device.pos() >= m_device.size();
}
