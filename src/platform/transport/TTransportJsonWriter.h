#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

// Writes the compact JSON of a transport message straight into its frame,
// byte for byte what QJsonDocument::toJson(Compact) writes for the same
// document, as long as the caller writes each object's keys in sorted
// order (as QJsonObject keeps them). No document is built on the way.
class TTransportJsonWriter
{
public:
    // framed: the frame header is kept free at the start (see TakeFrame).
    explicit TTransportJsonWriter(bool framed, qsizetype expectedSize = 128);

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // Inside an object, before each value.
    void Key(QLatin1StringView key);

    void String(QStringView text);
    // Text known to be ASCII without quotes, backslashes or control characters.
    void PlainString(QLatin1StringView text);
    void Integer(qint64 value);
    void Unsigned(quint64 value);
    // An unsigned integer as decimal text, as message ids travel.
    void UnsignedText(quint64 value);
    void Boolean(bool value);
    void Null();

    QByteArray TakeBody();
    // The whole frame with its header filled in; raises ETransportFrameTooLarge
    // when the body exceeds maxFrameSize.
    QByteArray TakeFrame(qint64 maxFrameSize);

private:
    void Open(char bracket);
    void Close(char bracket);
    void BeforeValue();
    char *Room(qsizetype bytes);
    void Put(char c);
    void Put(const char *data, qsizetype size);

    QByteArray m_out;
    qsizetype m_size = 0;
    const qsizetype m_start;
    bool m_needComma = false;
};
