#pragma once

#include <QByteArrayView>
#include <QString>

// Reads the JSON of a transport message in one pass, without building a
// document. It takes only well-formed text in the forms messages use:
// anything else (invalid UTF-8, a surrogate without its partner, an escape
// in a key, numbers beyond a double, deep nesting) stops it, and the
// caller then reads the message the general way, which has the final word
// on what is wrong. Once stopped, every further call fails.
class TTransportJsonReader
{
public:
    enum class EType { Object, Array, String, Number, True, False, Null, Bad };

    explicit TTransportJsonReader(QByteArrayView text) : m_p(text.data()), m_end(text.data() + text.size()) {}

    bool Failed() const { return m_failed; }
    // What comes next, without taking it.
    EType Peek();

    bool BeginObject();
    // The next key of the object being read (ASCII without escapes), or
    // false at its end (taken) or on failure.
    bool NextKey(QByteArrayView &key);
    bool BeginArray();
    // True before each element of the array being read; false at its end (taken).
    bool NextElement();

    bool ReadString(QString &text);
    // ASCII text without escapes, as a view into the message.
    bool ReadPlainString(QByteArrayView &text);
    bool ReadNumber(double &value);
    // A number written as digits only, as positions are.
    bool ReadDigits(qint64 &value);
    bool ReadBoolean(bool &value);
    bool ReadNull();
    bool Skip(int depth = 0);
    // Only blanks are left.
    bool AtEnd();

private:
    bool Fail();
    void SkipBlanks();
    bool Take(char c);
    // Passes the digits at hand; false when there are none.
    bool Digits();
    // Before the opening quote: the extent of the string's text, and
    // whether it holds escapes or bytes above ASCII.
    bool StringExtent(const char *&begin, const char *&end, bool &escapes, bool &wide);

    const char *m_p;
    const char *const m_end;
    bool m_failed = false;
    bool m_first = false; // the object or array being read has had no member yet
};
