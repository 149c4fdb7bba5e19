/*
 * Encodes values as a one-byte tag followed by the payload, with lengths and integers low byte
 * first. The typed methods choose a tag and size, then hand everything to Put, so one place turns
 * a short write into EFileError. Nothing is buffered here, so a failure partway can leave a tag
 * without its payload on the device.
 */
#include "foundation/files/TTypedValueWriter.h"

#include "foundation/files/BaseFile.h"
#include "foundation/files/ExtendedFloat.h"
#include "foundation/files/TypedValueTag.h"

#include <QIODevice>

#include <bit>
#include <cstdint>
#include <limits>

void TTypedValueWriter::Put(const char *data, qint64 n)
{
    if (n > 0 && m_device.write(data, n) != n)
        throw EFileError(QStringLiteral("Stream write error"));
}

void TTypedValueWriter::PutTag(quint8 tag)
{
    const char c = char(tag);
    Put(&c, 1);
}

void TTypedValueWriter::PutLE(quint64 value, int bytes)
{
    // Holds eight bytes, so bytes must stay within 0 to 8. The value 300 in two bytes becomes 2C
    // 01.
    char buf[8];
    for (int i = 0; i < bytes; ++i)
        buf[i] = char((value >> (8 * i)) & 0xFF);
    Put(buf, bytes);
}

void TTypedValueWriter::WriteInteger(qint64 value)
{
    // The ranges are signed: 127 takes one byte, 200 needs Int16. The cast to quint64 keeps the
    // two's complement bits, so -2 is stored as FE.
    if (value >= -128 && value <= 127) {
        PutTag(quint8(TTypedValueTag::Int8));
        PutLE(quint64(value), 1);
    } else if (value >= -32768 && value <= 32767) {
        PutTag(quint8(TTypedValueTag::Int16));
        PutLE(quint64(value), 2);
    } else if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
        PutTag(quint8(TTypedValueTag::Int32));
        PutLE(quint64(value), 4);
    } else {
        PutTag(quint8(TTypedValueTag::Int64));
        PutLE(quint64(value), 8);
    }
}

void TTypedValueWriter::WriteString(const QString &value)
{
    // An empty string counts as not ASCII, which leads it past both shorter forms to WideString
    // with length 0.
    bool ascii = !value.isEmpty();
    for (const QChar c : value)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        const QByteArray bytes = value.toLatin1();
        if (bytes.size() <= 255) {
            PutTag(quint8(TTypedValueTag::AnsiString));
            PutLE(quint64(bytes.size()), 1);
        } else {
            PutTag(quint8(TTypedValueTag::LongAnsiString));
            PutLE(quint64(bytes.size()), 4);
        }
        Put(bytes.constData(), bytes.size());
        return;
    }
    const QByteArray utf8 = value.toUtf8();
    // Two characters "né" take 3 bytes against 4 and go out as UTF-8; "é" alone ties at 2 and
    // stays UTF-16.
    if (!value.isEmpty() && utf8.size() < 2 * value.size()) {
        PutTag(quint8(TTypedValueTag::Utf8String));
        PutLE(quint64(utf8.size()), 4);
        Put(utf8.constData(), utf8.size());
        return;
    }
    PutTag(quint8(TTypedValueTag::WideString));
    // This length counts UTF-16 units, not bytes as in the other string forms.
    PutLE(quint64(value.size()), 4);
    for (const QChar c : value)
        PutLE(c.unicode(), 2);
}

void TTypedValueWriter::WriteBoolean(bool value)
{
    PutTag(quint8(value ? TTypedValueTag::True : TTypedValueTag::False));
}

void TTypedValueWriter::WriteFloat(double value)
{
    PutTag(quint8(TTypedValueTag::Extended));
    WriteRaw(ExtendedFloat::FromDouble(value));
}

void TTypedValueWriter::WriteDate(double days)
{
    PutTag(quint8(TTypedValueTag::DateTime));
    PutLE(std::bit_cast<std::uint64_t>(days), 8);
}

void TTypedValueWriter::WriteRaw(const QByteArray &bytes)
{
    Put(bytes.constData(), bytes.size());
}
