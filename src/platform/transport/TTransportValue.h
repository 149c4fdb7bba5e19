#pragma once

#include <QAnyStringView>
#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <variant>

class TTransportJsonWriter;

// One typed argument, in-out value or result of a server-method call. The
// kind travels with the value, so both sides agree on what sits at each
// position. Parameter lists, datasets and objects travel as their dataset
// JSON text. A null date-time (no date) and the zero date 1899-12-30 are
// distinct values and both travel unchanged.
class TTransportValue
{
public:
    enum class EKind { Null, Text, Boolean, Int16, Int32, Int64, Double, DateTime, Blob, ParamList, Dataset, Object };

    TTransportValue() = default;

    static TTransportValue Null() { return {}; }
    static TTransportValue Text(const QString &value);
    static TTransportValue Boolean(bool value);
    static TTransportValue Int16(qint16 value);
    static TTransportValue Int32(qint32 value);
    static TTransportValue Int64(qint64 value);
    static TTransportValue Double(double value);
    static TTransportValue DateTime(const QDateTime &value);
    static TTransportValue Blob(const QByteArray &value);
    static TTransportValue ParamList(const QString &json);
    static TTransportValue Dataset(const QString &json);
    static TTransportValue Object(const QString &json);

    EKind Kind() const { return m_kind; }
    bool IsNull() const { return m_kind == EKind::Null; }

    // Readers raise ETransportTypeError when the kind does not fit. Integer
    // readers accept a narrower integer kind; AsDouble accepts any integer.
    QString AsText() const;
    bool AsBoolean() const;
    qint16 AsInt16() const;
    qint32 AsInt32() const;
    qint64 AsInt64() const;
    double AsDouble() const;
    QDateTime AsDateTime() const;
    QByteArray AsBlob() const;
    // The JSON text of a parameter list, dataset or object; empty for null.
    QString AsJson() const;

    // The wire form: {"t": kind tag, "v": value}. 64-bit integers and doubles
    // are written as text so no JSON reader rounds them.
    QJsonValue ToJson() const;
    static TTransportValue FromJson(const QJsonValue &json);
    // The "v" of the wire form as a reader found it.
    struct TWireData
    {
        enum class EType { Absent, Null, Boolean, Number, Text, Other };
        EType type = EType::Absent;
        bool boolean = false;
        double number = 0;
        QString text;
    };
    // What FromJson makes of a value with this tag and "v"; raises the same.
    static TTransportValue FromWire(QAnyStringView tag, const TWireData &data);
    // The same wire form written straight into a message.
    void WriteJson(TTransportJsonWriter &writer) const;

    static QString KindName(EKind kind);

    bool operator==(const TTransportValue &other) const;
    bool operator!=(const TTransportValue &other) const { return !(*this == other); }

private:
    TTransportValue(EKind kind, std::variant<std::monostate, QString, bool, qint64, double, QDateTime, QByteArray> data)
        : m_kind(kind), m_data(std::move(data)) {}
    [[noreturn]] void Mismatch(const char *wanted) const;

    EKind m_kind = EKind::Null;
    std::variant<std::monostate, QString, bool, qint64, double, QDateTime, QByteArray> m_data;
};

using TTransportValues = QList<TTransportValue>;
