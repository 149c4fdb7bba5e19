/*
 * Wraps server-method arguments and results in transport values and unwraps them again. Simple
 * types map to a transport kind of their own, while parameter lists, datasets and objects are
 * first turned into JSON text. Their readers all obtain that text through one helper, which also
 * does the kind check, and treat blank text as no object. Pointer and reference overloads funnel
 * into one implementation, so null is handled in one place for each type.
 */
#include "foundation/datasetjson/TransportValues.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"
#include "platform/transport/TransportExceptions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

namespace
{
// These kinds carry JSON text and must be read with AsJson; ToText and JsonOf both rely on this
// test.
bool IsJsonKind(const TTransportValue &Value)
{
    const auto k = Value.Kind();
    return k == TTransportValue::EKind::ParamList || k == TTransportValue::EKind::Dataset
           || k == TTransportValue::EKind::Object;
}

// The JSON text of a list, dataset or object value; text is accepted too,
// for callers that send their JSON as plain text.
QString JsonOf(const TTransportValue &Value)
{
    // Null becomes empty text, which the callers then turn into an empty pointer. Kinds such as
    // integers or blobs fall through to the type error.
    if (Value.IsNull())
        return {};
    if (Value.Kind() == TTransportValue::EKind::Text)
        return Value.AsText();
    if (IsJsonKind(Value))
        return Value.AsJson();
    throw ETransportTypeError(QStringLiteral("Expected JSON, got %1").arg(TTransportValue::KindName(Value.Kind())));
}

QString DatasetJson(TDataSet &Dataset)
{
    return QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(Dataset)).ToJSON());
}
} // namespace

void TransportValues::CheckArgCount(const TTransportValues &Args, int Count, const QString &Method)
{
    // Only too few arguments are refused; extra ones pass unnoticed.
    if (Args.size() < Count)
        throw ETransportProtocolError(
            QStringLiteral("%1 expects %2 arguments, got %3").arg(Method).arg(Count).arg(Args.size()));
}

TTransportValue TransportValues::FromText(const QString &Value) { return TTransportValue::Text(Value); }

QString TransportValues::ToText(const TTransportValue &Value)
{
    if (Value.IsNull())
        return {};
    if (IsJsonKind(Value))
        return Value.AsJson();
    return Value.AsText();
}

TTransportValue TransportValues::FromInt16(qint16 Value) { return TTransportValue::Int16(Value); }
// Here and in the readers below null is answered before the typed accessor is called, so an absent
// number reads as 0.
qint16 TransportValues::ToInt16(const TTransportValue &Value) { return Value.IsNull() ? 0 : Value.AsInt16(); }
TTransportValue TransportValues::FromInt32(qint32 Value) { return TTransportValue::Int32(Value); }
qint32 TransportValues::ToInt32(const TTransportValue &Value) { return Value.IsNull() ? 0 : Value.AsInt32(); }
TTransportValue TransportValues::FromInt64(qint64 Value) { return TTransportValue::Int64(Value); }
qint64 TransportValues::ToInt64(const TTransportValue &Value) { return Value.IsNull() ? 0 : Value.AsInt64(); }
TTransportValue TransportValues::FromBoolean(bool Value) { return TTransportValue::Boolean(Value); }
bool TransportValues::ToBoolean(const TTransportValue &Value) { return !Value.IsNull() && Value.AsBoolean(); }
TTransportValue TransportValues::FromDouble(double Value) { return TTransportValue::Double(Value); }
double TransportValues::ToDouble(const TTransportValue &Value) { return Value.IsNull() ? 0.0 : Value.AsDouble(); }
TTransportValue TransportValues::FromDateTime(const QDateTime &Value) { return TTransportValue::DateTime(Value); }
QDateTime TransportValues::ToDateTime(const TTransportValue &Value)
{
    return Value.IsNull() ? QDateTime() : Value.AsDateTime();
}

TTransportValue TransportValues::FromVariant(const QVariant &Value)
{
    // A variant can have a type and still hold no value; it travels as null too, not as 0 or empty
    // text.
    if (!Value.isValid() || Value.isNull())
        return TTransportValue::Null();
    switch (Value.typeId()) {
    case QMetaType::QString: return TTransportValue::Text(Value.toString());
    case QMetaType::Bool: return TTransportValue::Boolean(Value.toBool());
    // Short integers are widened, since even 65535 fits in 32 bits. The Int16 kind is therefore
    // not produced here.
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int: return TTransportValue::Int32(Value.toInt());
    // An unsigned int needs the wider kind: 4294967295 does not fit a signed 32-bit value.
    // Unsigned 64-bit values are not listed and travel as text, which keeps values above the
    // signed range intact.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong: return TTransportValue::Int64(Value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double: return TTransportValue::Double(Value.toDouble());
    case QMetaType::QDateTime: return TTransportValue::DateTime(Value.toDateTime());
    // A date becomes the first moment of that day in local time. It comes back from ToVariant as a
    // date-time, as the transport value does not record that it was a date.
    case QMetaType::QDate: return TTransportValue::DateTime(Value.toDate().startOfDay());
    case QMetaType::QByteArray: return TTransportValue::Blob(Value.toByteArray());
    default: return TTransportValue::Text(Value.toString());
    }
}

QVariant TransportValues::ToVariant(const TTransportValue &Value)
{
    switch (Value.Kind()) {
    case TTransportValue::EKind::Null: return {};
    case TTransportValue::EKind::Text: return Value.AsText();
    case TTransportValue::EKind::Boolean: return Value.AsBoolean();
    // Both small integer kinds come back as a plain int, so the 16-bit width is not kept in the
    // variant.
    case TTransportValue::EKind::Int16:
    case TTransportValue::EKind::Int32: return Value.AsInt32();
    case TTransportValue::EKind::Int64: return Value.AsInt64();
    case TTransportValue::EKind::Double: return Value.AsDouble();
    case TTransportValue::EKind::DateTime: return Value.AsDateTime();
    case TTransportValue::EKind::Blob: return Value.AsBlob();
    // Lists, datasets and objects end up as their JSON text. Passed through FromVariant again,
    // that text gets the Text kind, which JsonOf still accepts.
    default: return Value.AsJson();
    }
}

TTransportValue TransportValues::FromParams(const TParams *Value)
{
    if (!Value)
        return TTransportValue::Null();
    const auto json = TDatasetJSONConverter::ParamsToJSON(*Value);
    // When the converter yields no JSON, the value is a parameter list with empty text, not a null
    // value. ToParams answers both with nullptr.
    return TTransportValue::ParamList(json ? QString::fromUtf8(TJSONValue(*json).ToJSON()) : QString());
}

TTransportValue TransportValues::FromParams(const TParams &Value) { return FromParams(&Value); }
// Only the raw pointer is borrowed; the caller keeps ownership, and an empty pointer travels as
// null.
TTransportValue TransportValues::FromParams(const std::unique_ptr<TParams> &Value) { return FromParams(Value.get()); }

std::unique_ptr<TParams> TransportValues::ToParams(const TTransportValue &Value)
{
    const QString json = JsonOf(Value);
    // Text of nothing but white space counts as empty, so it never reaches the converter.
    if (json.trimmed().isEmpty())
        return nullptr;
    return TDatasetJSONConverter::JSONToParams(json);
}

TTransportValue TransportValues::FromDataset(TDataSet *Value)
{
    return Value ? TTransportValue::Dataset(DatasetJson(*Value)) : TTransportValue::Null();
}

TTransportValue TransportValues::FromDataset(TDataSet &Value) { return FromDataset(&Value); }
TTransportValue TransportValues::FromDataset(const std::unique_ptr<TClientDataSet> &Value) { return FromDataset(Value.get()); }

std::unique_ptr<TClientDataSet> TransportValues::ToDataset(const TTransportValue &Value)
{
    const QString json = JsonOf(Value);
    if (json.trimmed().isEmpty())
        return nullptr;
    // The dataset is owned by the smart pointer while it is filled, so it is freed if the
    // conversion raises.
    auto dataset = std::make_unique<TClientDataSet>();
    TDatasetJSONConverter::JSONToDataset(json, *dataset);
    return dataset;
}

TTransportValue TransportValues::FromObject(TClientDataSet *Value)
{
    // The text is the same as for FromDataset and only the kind differs. JsonOf accepts both
    // kinds, which lets ToObject read it through ToDataset.
    return Value ? TTransportValue::Object(DatasetJson(*Value)) : TTransportValue::Null();
}

void TransportValues::ToObject(const TTransportValue &Value, std::unique_ptr<TClientDataSet> &Target)
{
    // The old target is replaced only once the new dataset is complete; if reading raises, it
    // stays as it was. A null value or blank text leaves the target empty.
    Target = ToDataset(Value);
}

TTransportValue TransportValues::FromObject(const QObject *Value)
{
    if (!Value)
        return TTransportValue::Null();
    // Only these two entries travel; other properties and child objects do not.
    QJsonObject o{{QStringLiteral("className"), QString::fromLatin1(Value->metaObject()->className())},
                  {QStringLiteral("name"), Value->objectName()}};
    return TTransportValue::Object(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void TransportValues::ToObject(const TTransportValue &Value, std::unique_ptr<QObject> &Target)
{
    const QString json = JsonOf(Value);
    if (json.trimmed().isEmpty()) {
        // A previous object is released here, so that the caller does not take it for the received
        // one.
        Target.reset();
        return;
    }
    Target = std::make_unique<QObject>();
    // The class name in the text is not looked at. Text that does not parse, or has no name entry,
    // gives an object with an empty name.
    Target->setObjectName(QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("name")).toString());
}
