/*
 * Turns single dataset field values into JSON values and back, steered by the field type. Encode
 * takes a stored value and may let the field definition reshape blob and memo content into plain
 * or shortened text. Decode takes the shortest exact route for a JSON kind that fits the field;
 * what fits no such route goes as text to FieldValue::Coerce. Currency is held as a count of cents
 * on the stored side and as an amount on the JSON side.
 */
#include "foundation/datasetjson/DatasetJSONValues.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/datasetjson/JSONUtils.h"
#include "platform/dataset/FieldValue.h"

namespace DatasetJSONValues {

namespace {

// The amount of a count of cents as an exact JSON number; whole amounts without decimals.
TJSONValue CurrencyJSON(qint64 cents)
{
    // The test holds for negative counts too: -300 cents is written as -3.
    if (cents % 100 == 0)
        return cents / 100;
    QString text = FieldValue::CentsToString(cents);
    // Whole amounts have already left, so of two decimals only the last can be a zero: 1250 cents
    // ends as 12.5.
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return TJSONValue::Number(text);
}

QString AnsiText(const QByteArray &bytes)
{
    return AnsiCodec::FromAnsi(bytes);
}

} // namespace

TJSONValue Encode(TFieldType type, const QVariant &v, const TVeskoFieldDef *def, const QString &fieldName)
{
    if (VarIsNullOrUnassigned(v))
        return {};
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        return v.toLongLong();
    case ftFMTBcd:
        return FieldValue::ToInt64(type, v);
    case ftCurrency:
        return CurrencyJSON(v.toLongLong());
    case ftFloat:
        return v.toDouble();
    case ftBoolean:
        return v.toBool();
    case ftDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ftTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    case ftDateTime:
    case ftTimeStamp:
        return JSONUtils::DateTimeToISO8601(FieldValue::WallClock(v.toDateTime()), true);
    case ftBlob: {
        const QByteArray bytes = v.toByteArray();
        // The definition can declare a string where the data holds a blob. The cut to Size comes
        // after decoding, so it counts characters, not bytes.
        if (def && (def->DataType == ftString || def->DataType == ftWideString))
            return AnsiText(bytes).left(def->Size);
        if (def && def->DataType == ftMemo)
            return AnsiText(bytes);
        return QString::fromLatin1(bytes.toBase64());
    }
    case ftMemo:
    case ftOraClob:
    case ftWideMemo:
        if (def && (def->DataType == ftString || def->DataType == ftWideString))
            return v.toString().left(def->Size);
        return v.toString();
    case ftString:
    case ftWideString:
        return v.toString();
    default:
        // An unknown type does not stop the export: it is logged with its field name and the value
        // is written as text.
        DatasetProcs::LogLine(QStringLiteral("TDatasetJSONConverter.FixupValue, unknown Datatype: FieldName = %1, DataType = %2")
                .arg(fieldName)
                .arg(int(type)),
            1);
        return v.toString();
    }
}

// Reads a JSON value into the stored form of a field.
QVariant Decode(TFieldType type, const TJSONValue &v, const QString &fieldName)
{
    if (v.IsNull())
        return {};
    if (IsDateFieldType(type)) {
        const QDateTime dt = JSONUtils::ISO8601ToDateTime(v.AsString());
        if (!dt.isValid())
            throw Exception(QStringLiteral("TDatasetJSONConverter: '%1' is not a valid date for field %2")
                                .arg(v.Value(), fieldName));
        // A date field keeps only the calendar day; the time of day in the text is dropped.
        return type == ftDate ? QVariant(dt.date()) : QVariant(dt);
    }
    if (type == ftBlob) {
        // Without the abort flag Qt skips characters outside the alphabet and would return damaged
        // bytes as if they were good.
        const auto decoded = QByteArray::fromBase64Encoding(v.AsString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw Exception(QStringLiteral("TDatasetJSONConverter: field %1 does not hold Base64 data").arg(fieldName));
        return *decoded;
    }
    if (IsTextFieldType(type))
        return v.IsString() ? v.AsString() : v.Value();
    // Plain JSON kinds go straight to the stored form.
    if (v.IsInteger()) {
        switch (type) {
        case ftLargeint:
        case ftFMTBcd:
            return v.AsInt64();
        case ftSmallint:
        case ftInteger:
            // A number outside the int range is not cut down here; it leaves the switch and goes
            // to Coerce.
            if (v.AsInt64() >= INT_MIN && v.AsInt64() <= INT_MAX)
                return int(v.AsInt64());
            break;
        case ftCurrency:
            // The bound is the largest qint64 divided by 100, so the multiplication cannot
            // overflow. An amount of 12 is stored as 1200.
            if (v.AsInt64() > -92233720368547758LL && v.AsInt64() < 92233720368547758LL)
                return v.AsInt64() * 100;
            break;
        case ftFloat:
            return double(v.AsInt64());
        default:
            break;
        }
    } else if (v.IsBoolean() && type == ftBoolean) {
        return v.AsBoolean();
    } else if (type == ftFloat && v.GetKind() == TJSONValue::NumberText) {
        // Straight from the number's digits; the text route reads them the same way, only slower.
        bool ok = false;
        const double d = v.ToJSON().toDouble(&ok);
        if (ok)
            return d;
    }
    return FieldValue::Coerce(type, v.Value(), fieldName);
}

} // namespace DatasetJSONValues
