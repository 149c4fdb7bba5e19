// Parameter and parameter-definition JSON of TDatasetJSONConverter.
#include "foundation/datasetjson/DatasetJSONConverter.h"

#include "foundation/datasetjson/JSONUtils.h"
#include "foundation/text/MiscNumbers.h"
#include "platform/dataset/FieldValue.h"

namespace {

// Writes parameter lists as JSON objects and reads them back, into a parameter list or into the
// values kept beside parameter definitions. Writing follows the list itself or, if definitions are
// given, the definitions with their descriptions, flags and limits. Both writers share one idea of
// a blank value: null, an empty string or a date at day zero. Reading first brings each JSON
// value, be it bare, an array or an object, down to text, and then converts that text by the type
// of the parameter.
bool IsBlank(const TParam &p)
{
    if (p.IsNull())
        return true;
    const QVariant v = p.Value();
    if (v.metaType().id() == QMetaType::QString && v.toString().isEmpty())
        return true;
    if (IsDateFieldType(p.DataType)) {
        const QDateTime dt = FieldValue::ToDateTime(p.DataType, v);
        // 1899-12-30 is day zero of the TDateTime count, so a date left at 0 is blank, whatever
        // its time of day.
        return !dt.isValid() || dt.date() == QDate(1899, 12, 30);
    }
    return false;
}

// Picks the JSON form by parameter type. Callers pass just parameters that are not blank, so null
// needs no case here.
TJSONValue ParamValue(const TParam &p)
{
    switch (p.DataType) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        return p.AsLargeInt();
    case ftBoolean:
        return p.AsBoolean();
    case ftFloat:
        return p.AsFloat();
    case ftDate:
        return p.AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    case ftDateTime:
    case ftTimeStamp:
        return JSONUtils::DateTimeToISO8601(FieldValue::WallClock(p.AsDateTime()), true);
    default:
        // Types without a case above, currency among them, go out as text.
        return p.AsString();
    }
}

QString TypeName(TFieldType type)
{
    // A parameter without a type is written as a string, in line with ParamValue, which gives its
    // text.
    if (type == ftUnknown)
        return QStringLiteral("string");
    return TDatasetJSONConverter::FieldTypeToString(type);
}

TJSONValue NumberText(const QString &text)
{
    bool ok = false;
    // Whole numbers are tried first, because a double would lose digits beyond 2^53, as in
    // 9007199254740993. "10" becomes 10, "2.5" becomes 2.5, and text that is no number stays text.
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return i;
    const double d = text.toDouble(&ok);
    return ok ? TJSONValue(d) : TJSONValue(text);
}

// The definitions decide what is written and in which order; a parameter without a definition is
// left out, and so is a hidden one. With OmitType each pair is just name and value, otherwise an
// object that describes the parameter.
std::optional<TJSONObject> ParamsWithDefs(const TParams &Params, bool OmitNullValues, bool OmitType, bool OmitValues,
                                          const TVeskoParamDefs &defs)
{
    TJSONObject out;
    bool anyValue = false;
    for (int i = 0; i < defs.Count(); ++i) {
        const TVeskoParamDef *def = defs.Items(i);
        if (def->Flags.Contains(tpfHidden))
            continue;
        if (def->FieldType == ftDataSet) {
            if (!def->ChildDefs())
                continue;
            // The values of a child come from the Params of its own definitions, not from the list
            // passed in.
            auto child = ParamsWithDefs(def->ChildDefs()->Params, OmitNullValues, OmitType, OmitValues, *def->ChildDefs());
            if (child) {
                out.AddPair(def->Name, *child);
                // A child comes back empty-handed only under OmitNullValues, which is also the one
                // case where anyValue counts. There a returned child does hold a value.
                anyValue = true;
            }
            continue;
        }
        const TParam *p = Params.FindParam(def->Name);
        // A parameter that is missing from the list counts as blank. The uses of *p below rely on
        // this, as they run only when blank is false.
        const bool blank = !p || IsBlank(*p);
        anyValue = anyValue || !blank;
        if (OmitType) {
            // The short form has no place for a blank, so it is dropped even without
            // OmitNullValues. OmitValues plays no part here.
            if (!blank)
                out.AddPair(def->Name, ParamValue(*p));
            continue;
        }
        if (blank && OmitNullValues)
            continue;
        TJSONObject o;
        o.AddPair(QStringLiteral("type"), TypeName(def->FieldType));
        if (!def->Description.isEmpty())
            o.AddPair(QStringLiteral("description"), def->Description);
        static const std::pair<TVeskoParamFlags, const char *> flagNames[] = {
            {tpfRequired, "required"}, {tpfDefault, "default"}, {tpfValueList, "valueList"}, {tpfDeprecated, "deprecated"}};
        TJSONArray flags;
        for (const auto &[flag, name] : flagNames)
            if (def->Flags.Contains(flag))
                flags.Add(QString::fromLatin1(name));
        if (flags.Count())
            o.AddPair(QStringLiteral("flags"), flags);
        if (!def->CheckValueList.isEmpty()) {
            TJSONArray values;
            // For an integer parameter the pieces are trimmed and written as numbers, so "1, 2,5"
            // gives [1, 2, 5]. For other types they stay text as they are.
            for (const QString &v : def->CheckValueList.split(QLatin1Char(',')))
                values.Add(def->FieldType == ftInteger ? TJSONValue(v.trimmed().toLongLong()) : TJSONValue(v));
            o.AddPair(QStringLiteral("checkValues"), values);
        }
        if (!def->MinValue.isEmpty())
            o.AddPair(QStringLiteral("minValue"), NumberText(def->MinValue));
        if (!def->MaxValue.isEmpty())
            o.AddPair(QStringLiteral("maxValue"), NumberText(def->MaxValue));
        // A blank parameter still gets its type, flags and limits; just the value is missing.
        if (!blank && !OmitValues)
            o.AddPair(QStringLiteral("value"), ParamValue(*p));
        out.AddPair(def->Name, o);
    }
    if (OmitNullValues && !anyValue)
        return std::nullopt;
    return out;
}

// Array elements joined with ","; an element holding a comma is quoted.
QString JoinArray(const TJSONArray &array)
{
    QStringList parts;
    for (const TJSONValue &v : array.Values()) {
        QString text = v.IsNull() ? QString() : v.Value();
        // Quotes are doubled only inside an element that gets quoted. ["A", "B,C"] gives A,'B,C'
        // and ["it's, ok"] gives 'it''s, ok'. A null element leaves an empty place, so ["a", null,
        // "b"] gives a,,b.
        if (text.contains(QLatin1Char(',')))
            text = QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        parts << text;
    }
    return parts.join(QLatin1Char(','));
}

void SetParamFromText(TParam &p, const QString &text)
{
    // Empty text changes nothing, not even in a string parameter. Clearing is up to the caller.
    if (text.isEmpty())
        return;
    switch (p.DataType) {
    case ftInteger:
    case ftSmallint:
    case ftLargeint:
        // The lenient scanner: "1,234" is 1234, "5-" is -5; only a value beyond 64 bits raises.
        p.SetValue(Misc::StrToInt64Checked(text));
        break;
    case ftCurrency: {
        // Amounts are kept as whole cents, so "12.34" is stored as 1234.
        qint64 cents = 0;
        if (!FieldValue::StringToCents(text, cents))
            throw Exception(QStringLiteral("TDatasetJSONConverter.JSONToParams Error: '%1' is not a valid amount for %2")
                                .arg(text, p.Name));
        p.SetValue(cents);
        break;
    }
    case ftBoolean:
        // Any text other than "true", in upper or lower case, gives false, "1" included.
        p.SetValue(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        break;
    case ftFloat:
        p.SetValue(text.toDouble());
        break;
    case ftDate:
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime dt = JSONUtils::ISO8601ToDateTime(text);
        if (!dt.isValid())
            throw Exception(QStringLiteral("TDatasetJSONConverter.JSONToParams Error: '%1' is not a valid date for %2")
                                .arg(text, p.Name));
        p.SetValue(dt);
        break;
    }
    default:
        p.SetValue(text);
    }
}

// A JSON value on its way to a parameter. Type is in upper case, or empty if none was given.
// IsNull tells an explicit null from a value that is absent or empty, since Text is empty in all
// three cases.
struct ValueText {
    QString Type;
    QString Text;
    bool IsNull = false;
};

// Brings the accepted forms together: 5 and {"value": 5} both give the text "5", and [1, 2] gives
// "1,2". With readFlags set, the "flags" of an object can override its type.
ValueText ReadValue(const TJSONValue &value, bool readFlags)
{
    ValueText r;
    if (value.IsObject()) {
        const TJSONObject &o = value.AsObject();
        if (const TJSONValue *t = o.Find(QStringLiteral("type")))
            r.Type = t->AsString().toUpper();
        if (const TJSONValue *v = o.Find(QStringLiteral("value"))) {
            r.IsNull = v->IsNull();
            r.Text = v->IsNull() ? QString() : (v->IsArray() ? JoinArray(v->AsArray()) : v->Value());
        }
        // Read after "value", so a list replaces its text. IsNull keeps what "value" said, which
        // is why callers also check that Text is empty: {"value": null, "valueList": [1, 2]} still
        // delivers "1,2".
        if (const TJSONValue *l = o.Find(QStringLiteral("valueList")))
            r.Text = l->IsArray() ? JoinArray(l->AsArray()) : (l->IsNull() ? QString() : l->Value());
        if (readFlags)
            if (const TJSONValue *f = o.Find(QStringLiteral("flags")); f && f->IsArray())
                for (const TJSONValue &flag : f->AsArray().Values())
                    if (flag.AsString().compare(QLatin1String("valueList"), Qt::CaseInsensitive) == 0)
                        r.Type = QStringLiteral("STRING");
    } else if (value.IsArray()) {
        r.Text = JoinArray(value.AsArray());
    } else if (value.IsNull()) {
        r.IsNull = true;
    } else {
        r.Text = value.Value();
    }
    return r;
}

} // namespace

// Without definitions the list is written in its own order. A blank parameter shows just its type,
// or is dropped under OmitType or OmitNullValues. With OmitType a parameter Id of 5 is written as
// {"Id": 5}.
std::optional<TJSONObject> TDatasetJSONConverter::ParamsToJSON(const TParams &Params, bool OmitNullValues, bool OmitType,
                                                               bool OmitValues, const TVeskoParamDefs *ParamDefs)
{
    if (ParamDefs)
        return ParamsWithDefs(Params, OmitNullValues, OmitType, OmitValues, *ParamDefs);
    TJSONObject out;
    bool anyValue = false;
    for (int i = 0; i < Params.Count(); ++i) {
        const TParam &p = Params.Items(i);
        const bool blank = IsBlank(p);
        anyValue = anyValue || !blank;
        if (blank && (OmitType || OmitNullValues))
            continue;
        if (OmitType) {
            out.AddPair(p.Name, ParamValue(p));
            continue;
        }
        TJSONObject o;
        o.AddPair(QStringLiteral("type"), TypeName(p.DataType));
        if (!blank && !OmitValues)
            o.AddPair(QStringLiteral("value"), ParamValue(p));
        out.AddPair(p.Name, o);
    }
    // OmitType alone still returns an object for a list of blanks, an empty one.
    if (OmitNullValues && !anyValue)
        return std::nullopt;
    return out;
}

// Common part of both JSONObjectToParams forms. Parameters already in the list keep their type,
// and those the JSON does not name are not touched. The "flags" in the JSON count only when the
// list is new.
static TParams &ReadParams(const TJSONObject &JSONObject, TParams &Params, const TVeskoParamDefs *ParamDefs, bool listGiven)
{
    for (int i = 0; i < JSONObject.Count(); ++i) {
        const TJSONPair &pair = JSONObject.Pairs(i);
        if (pair.Name.isEmpty())
            throw Exception(QStringLiteral("TDatasetJSONConverter.JSONToParams Error: Param Name not specified, ")
                            + QString::fromUtf8(pair.Value.ToJSON()));
        const TVeskoParamDef *def = TVeskoParamDefs::FindParam(ParamDefs, pair.Name);
        const ValueText value = ReadValue(pair.Value, !listGiven);
        TParam *p = Params.FindParam(pair.Name);
        if (!p) {
            // A new parameter takes its type from the definition first and from the JSON next.
            // With neither it stays ftUnknown, and its value is stored as text.
            TFieldType type = ftUnknown;
            if (def)
                type = def->Flags.Contains(tpfValueList) ? ftString : def->FieldType;
            else if (!value.Type.isEmpty())
                type = TDatasetJSONConverter::StringToFieldType(value.Type, 0);
            p = &Params.CreateParam(type, pair.Name, ptInput);
        }
        // An explicit null clears the parameter. A value that is absent or empty goes on to
        // SetParamFromText, which leaves the parameter as it is.
        if (value.IsNull && value.Text.isEmpty()) {
            p->Clear();
            continue;
        }
        SetParamFromText(*p, value.Text);
    }
    return Params;
}

TParams &TDatasetJSONConverter::JSONObjectToParams(const TJSONObject &JSONObject, TParams &Params,
                                                   const TVeskoParamDefs *ParamDefs)
{
    return ReadParams(JSONObject, Params, ParamDefs, true);
}

std::unique_ptr<TParams> TDatasetJSONConverter::JSONObjectToParams(const TJSONObject &JSONObject,
                                                                   const TVeskoParamDefs *ParamDefs)
{
    auto params = std::make_unique<TParams>();
    ReadParams(JSONObject, *params, ParamDefs, false);
    return params;
}

// Lets callers leave out the outer braces: "Id": 5 is parsed as {"Id": 5}. Blank text would turn
// into an empty object, so the callers deal with it beforehand.
static TJSONObject ParseWrapped(const QString &text)
{
    return JSONUtils::ParseJSONObject(text.trimmed().startsWith(QLatin1Char('{')) ? text
                                                                                   : QLatin1Char('{') + text + QLatin1Char('}'));
}

std::unique_ptr<TParams> TDatasetJSONConverter::JSONToParams(const QString &JSONString, const TVeskoParamDefs *ParamDefs)
{
    if (JSONString.trimmed().isEmpty())
        return nullptr;
    return JSONObjectToParams(ParseWrapped(JSONString), ParamDefs);
}

void TDatasetJSONConverter::JSONToParams(const QString &JSONString, TParams &Params, const TVeskoParamDefs *ParamDefs)
{
    // Blank text leaves the list as it is.
    if (JSONString.trimmed().isEmpty())
        return;
    JSONObjectToParams(ParseWrapped(JSONString), Params, ParamDefs);
}

// Fills the values in ParamDefs.Params and, by recursion, those of child definitions. A name
// without a definition is ignored here, whereas ReadParams would create a parameter for it.
void TDatasetJSONConverter::JSONObjectToParamDefs(const TJSONObject &JSONObject, TVeskoParamDefs &ParamDefs)
{
    ParamDefs.ResetValues(false);
    for (int i = 0; i < JSONObject.Count(); ++i) {
        const TJSONPair &pair = JSONObject.Pairs(i);
        TVeskoParamDef *def = TVeskoParamDefs::FindParam(&ParamDefs, pair.Name, QString(), false);
        if (!def)
            continue;
        if (def->FieldType == ftDataSet) {
            if (def->ChildDefs() && pair.Value.IsObject())
                JSONObjectToParamDefs(pair.Value.AsObject(), *def->ChildDefs());
            continue;
        }
        // A bare array is taken only by a parameter defined as a value list, which stores [1, 2]
        // as "1,2". For others the pair is skipped.
        if (pair.Value.IsArray() && !def->Flags.Contains(tpfValueList))
            continue;
        const ValueText value = ReadValue(pair.Value, false);
        TParam *p = ParamDefs.Params.FindParam(def->Name);
        // A value list is created as a string whatever its FieldType, since it holds the joined
        // text.
        if (!p)
            p = &ParamDefs.Params.CreateParam(def->Flags.Contains(tpfValueList) ? ftString : def->FieldType, def->Name);
        // A null needs no Clear here, as the values were reset at the start. The parameter itself
        // has been created by now.
        if (value.IsNull && value.Text.isEmpty())
            continue;
        SetParamFromText(*p, value.Text);
    }
}

void TDatasetJSONConverter::JSONToParamDefs(const QString &JSONString, TVeskoParamDefs &ParamDefs)
{
    // Blank text returns before the reset, so the earlier values stay.
    if (JSONString.trimmed().isEmpty())
        return;
    JSONObjectToParamDefs(ParseWrapped(JSONString), ParamDefs);
}
