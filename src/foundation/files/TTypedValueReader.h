#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads tagged values (TTypedValueTag) from the device's position. A tag of
// the wrong kind raises EReadError "Invalid property value" and leaves the
// position after the tag; data that ends too soon raises EReadError
// "Stream read error".
class TTypedValueReader
{
public:
    explicit TTypedValueReader(QIODevice &device) : m_device(device) {}

    // Tags 2, 3 and 4 only.
    qint32 ReadInteger();
    // Tags 2, 3, 4 and 19.
    qint64 ReadInt64();
    // Tags 6 and 12 (Windows-1252 bytes), 18 and 20.
    QString ReadString();
    // Tags 8 and 9.
    bool ReadBoolean();
    // Tag 5.
    double ReadFloat();
    // Tag 17; an integer (tags 2, 3, 4) is taken as the day number.
    double ReadDate();
    // n bytes without a tag.
    QByteArray ReadRaw(qint64 n);

    qint64 Position() const;
    void Seek(qint64 position);
    bool AtEnd() const;

private:
    quint8 TakeTag();
    quint64 TakeLE(int bytes);
    qint64 IntegerAfter(quint8 tag, bool allow64);
    [[noreturn]] static void Invalid();

    QIODevice &m_device;
};
