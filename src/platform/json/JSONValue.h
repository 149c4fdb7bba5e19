#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

// Malformed JSON text; the message says what was wrong and where.
VESKO_EXCEPTION(EJSONParseError, Exception);

class TJSONValue;
struct TJSONPair;

// A number kept as its decimal text, so no digit is lost to a double.
struct TJSONNumberText {
    QByteArray Text;
};

// JSON arrays and objects. Copies share the same container (as the JSON
// objects handed around by reference always did); Clone() makes a deep copy.
class TJSONArray
{
public:
    TJSONArray();
    int Count() const;
    const TJSONValue &Items(int index) const;
    TJSONValue &Items(int index);
    void Add(TJSONValue value);
    void Reserve(int count);
    bool SameAs(const TJSONArray &other) const { return d == other.d; }
    const std::vector<TJSONValue> &Values() const { return *d; }

private:
    std::shared_ptr<std::vector<TJSONValue>> d;
};

// Pairs keep their order; Find compares names with ASCII letter case ignored.
class TJSONObject
{
public:
    TJSONObject();
    int Count() const;
    const TJSONPair &Pairs(int index) const;
    TJSONPair &Pairs(int index);
    void AddPair(const QString &name, TJSONValue value);
    void AddPair(QString &&name, TJSONValue value);
    const TJSONValue *Find(const QString &name) const;   // first pair of that name, nullptr when none
    TJSONValue *Find(const QString &name);
    bool RemovePair(const QString &name);
    void Reserve(int count);

private:
    std::shared_ptr<std::vector<TJSONPair>> d;
};

class TJSONValue
{
public:
    enum Kind { Null, Boolean, Integer, Double, String, Array, Object, NumberText };

    TJSONValue() = default;                   // null
    TJSONValue(std::nullptr_t) {}
    TJSONValue(bool v) : m_v(v) {}
    TJSONValue(int v) : m_v(qint64(v)) {}
    TJSONValue(qint64 v) : m_v(v) {}
    TJSONValue(double v) : m_v(v) {}
    TJSONValue(const QString &v) : m_v(v) {}
    TJSONValue(const char *v) : m_v(QString::fromUtf8(v)) {}
    TJSONValue(TJSONArray v) : m_v(std::move(v)) {}
    TJSONValue(TJSONObject v) : m_v(std::move(v)) {}
    TJSONValue(TJSONNumberText v) : m_v(std::move(v)) {}
    // A JSON number written exactly as text (for example "12.34"); the caller vouches for its form.
    static TJSONValue Number(const QString &text) { return TJSONNumberText{text.toLatin1()}; }

    Kind GetKind() const { return Kind(m_v.index()); }
    bool IsNull() const { return GetKind() == Null; }
    bool IsBoolean() const { return GetKind() == Boolean; }
    bool IsNumber() const { return GetKind() == Integer || GetKind() == Double || GetKind() == NumberText; }
    bool IsInteger() const { return GetKind() == Integer; }
    bool IsString() const { return GetKind() == String; }
    bool IsArray() const { return GetKind() == Array; }
    bool IsObject() const { return GetKind() == Object; }

    bool AsBoolean() const { return IsBoolean() && std::get<bool>(m_v); }
    qint64 AsInt64() const;                   // doubles are rounded
    double AsDouble() const;
    QString AsString() const { return IsString() ? std::get<QString>(m_v) : QString(); }
    const TJSONArray &AsArray() const;        // raises when not an array
    const TJSONObject &AsObject() const;      // raises when not an object
    TJSONArray &AsArray();
    TJSONObject &AsObject();

    // The text of a scalar as the platform gave it: strings unquoted,
    // numbers in full, true/false, null as "null"; arrays and objects as JSON.
    QString Value() const;

    QByteArray ToJSON() const;                // compact UTF-8
    void WriteTo(QByteArray &out) const;
    static TJSONValue Parse(const QByteArray &utf8);
    static TJSONValue Parse(const QString &text) { return Parse(text.toUtf8()); }

private:
    std::variant<std::monostate, bool, qint64, double, QString, TJSONArray, TJSONObject, TJSONNumberText> m_v;
};

struct TJSONPair {
    QString Name;
    TJSONValue Value;
};

// Defined here, where the element type is complete.
inline int TJSONArray::Count() const { return int(d->size()); }
inline const TJSONValue &TJSONArray::Items(int index) const { return (*d)[size_t(index)]; }
inline TJSONValue &TJSONArray::Items(int index) { return (*d)[size_t(index)]; }
