#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Writes tagged values (TTypedValueTag) at the device's position, always in
// the shortest form that holds the value, so equal values give equal bytes.
// Raises EFileError when the device takes fewer bytes than given.
class TTypedValueWriter
{
public:
    explicit TTypedValueWriter(QIODevice &device) : m_device(device) {}

    // Tag 2, 3 or 4 for a 32-bit value, tag 19 beyond.
    void WriteInteger(qint64 value);
    // Tags 6/12 for plain ASCII (up to / over 255 characters), tag 20 when the
    // UTF-8 form is shorter than the UTF-16 form, else tag 18 (also when empty).
    void WriteString(const QString &value);
    void WriteBoolean(bool value);
    // Tag 5, the 10-byte extended form.
    void WriteFloat(double value);
    // Tag 17: days since 30 December 1899, the time as fraction.
    void WriteDate(double days);
    // Bytes without a tag.
    void WriteRaw(const QByteArray &bytes);

private:
    void Put(const char *data, qint64 n);
    void PutTag(quint8 tag);
    void PutLE(quint64 value, int bytes);

    QIODevice &m_device;
};
