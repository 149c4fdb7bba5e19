/*
 * Converts a dataset, nested datasets included, to a JSON object and back. Writing first picks the
 * columns, then turns rows into objects keyed by column position or name, and describes the same
 * columns as metadata; a shared context carries the options, the nested name suffix and a running
 * size. Reading gathers the sections, builds field definitions from the metadata, fills a row
 * store and attaches it to the dataset. Both directions depend on column order, since a position
 * key in a row means the field at that place in the metadata.
 */
#include "foundation/datasetjson/DatasetJSONConverter.h"

#include "foundation/datasetjson/DatasetJSONValues.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/datasetjson/JSONUtils.h"
#include "platform/dataset/FieldValue.h"

#include <QElapsedTimer>
#include <atomic>

namespace {

// 268435456 bytes is 256 MiB. It is atomic because the setter may run while another thread is
// writing a result.
std::atomic<qint64> g_maxResultBytes{268435456};

void Log(const QString &line, int priority)
{
    DatasetProcs::LogLine(line, priority);
}

// Logs calls that took more than 5000 ms, in seconds with two decimals: 7250 ms is shown as 7.25.
void LogIfSlow(const QElapsedTimer &timer, const char *method)
{
    if (timer.elapsed() > 5000)
        Log(QStringLiteral("TDatasetJSONConverter.%1 [Slow]: %2")
                .arg(QLatin1String(method), QString::number(double(timer.elapsed()) / 1000.0, 'f', 2)),
            1);
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The definition of a field on this level of the description only.
const TVeskoFieldDef *DefOf(const TVeskoFieldDefs *defs, const QString &name)
{
    if (!defs)
        return nullptr;
    for (int i = 0; i < defs->Count(); ++i)
        if (SameName(defs->Items(i)->Name, name))
            return defs->Items(i);
    return nullptr;
}

// Turns " id, Name ,," into "ID" and "NAME". Callers must compare with upper case names.
QStringList UpperList(const QString &commaList)
{
    QStringList out;
    for (const QString &n : commaList.toUpper().split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << n.trimmed();
    return out;
}

// A cheap guess that avoids serializing the value. It counts characters, not encoded bytes, and
// ignores escaping, so the total is only good for progress messages and the size limit.
qint64 EstimateSize(const TJSONValue &v)
{
    switch (v.GetKind()) {
    case TJSONValue::String:
        return v.AsString().size() + 2;
    case TJSONValue::Null:
    case TJSONValue::Boolean:
        return 5;
    case TJSONValue::Integer:
    case TJSONValue::Double:
        return 12;
    default:
        return 2;
    }
}

// One output column. The pointers are borrowed from the dataset and its description, so a Column
// must not outlive either of them.
struct Column {
    TField *Field;
    // Null when the description has no entry for the field; the field's own name and type are used
    // then.
    const TVeskoFieldDef *Def;
    QString Name;      // name in JSON (nested: without the suffix)
    QString RowKey;    // position or name
    bool Nested;
};

// State shared by all levels of one DatasetToJSON call. The suffix chosen at one level therefore
// holds for the others.
struct WriteContext {
    bool FullFieldNames = false;
    bool IncludeNull = false;
    // "*" means not decided yet. The first nested field replaces it with "query", "CDS" or an
    // empty text.
    QString Suffix = QStringLiteral("*");
    // Set once a suffix was really removed from a name; only then does the reader need to be told
    // about it.
    bool SuffixMet = false;
    qint64 Size = 0;
    TCheckCancelMethod CheckCancel;
};

// Removes the common suffix from a nested field's name. If the first nested field is
// "OrdersQuery", the suffix becomes "query" and the name "Orders"; a later "ItemsCDS" keeps its
// full name, because the suffix is already fixed.
QString NestedName(const QString &fieldName, WriteContext &ctx)
{
    if (ctx.Suffix == QLatin1String("*")) {
        if (fieldName.endsWith(QLatin1String("query"), Qt::CaseInsensitive))
            ctx.Suffix = QStringLiteral("query");
        else if (fieldName.endsWith(QLatin1String("CDS"), Qt::CaseInsensitive))
            ctx.Suffix = QStringLiteral("CDS");
        else
            ctx.Suffix.clear();
    }
    if (!ctx.Suffix.isEmpty() && fieldName.endsWith(ctx.Suffix, Qt::CaseInsensitive)) {
        ctx.SuffixMet = true;
        return fieldName.left(fieldName.size() - ctx.Suffix.size());
    }
    return fieldName;
}

// Chooses the columns of one level and fixes their JSON keys. Rows and metadata must use the same
// result, or the position keys would no longer agree.
std::vector<Column> Columns(TDataSet &ds, const TVeskoFieldDefs *defs, const QStringList &include,
                            const QStringList &exclude, WriteContext &ctx)
{
    std::vector<Column> cols;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField *f = ds.Fields(i);
        const QString upper = f->FieldName().toUpper();
        // A non-empty include list decides alone; the exclude list is looked at only without one.
        // Both are matched against the dataset's field name, not the name in the description.
        if (!include.isEmpty() && !include.contains(upper))
            continue;
        if (include.isEmpty() && !exclude.isEmpty() && exclude.contains(upper))
            continue;
        const TVeskoFieldDef *def = DefOf(defs, f->FieldName());
        if (def && def->Flags.Contains(tffHidden))
            continue;
        Column c{f, def, QString(), QString(), f->DataType() == ftDataSet};
        // The position counts kept columns, nested ones included. For ID, a hidden field,
        // ORDERSquery and NAME, the keys are "0", "ORDERS" and "2".
        const int position = int(cols.size());
        if (c.Nested) {
            c.Name = NestedName(f->FieldName(), ctx);
            c.RowKey = c.Name;
        } else {
            // The description's spelling of the name wins over that of the dataset.
            c.Name = def ? def->Name : f->FieldName();
            c.RowKey = ctx.FullFieldNames ? c.Name : QString::number(position);
        }
        cols.push_back(c);
    }
    return cols;
}

TJSONObject FieldEntries(TDataSet &ds, const TVeskoFieldDefs *defs, const std::vector<Column> &cols, WriteContext &ctx);

// Describes one plain field. Nested fields must not come here, because FieldTypeToString raises an
// exception for ftDataSet and other types it does not list.
TJSONObject FieldEntry(const Column &c)
{
    TJSONObject e;
    const TVeskoFieldDef *def = c.Def;
    const TFieldType type = def ? def->DataType : c.Field->DataType();
    const QString typeName = TDatasetJSONConverter::FieldTypeToString(type);
    e.AddPair(QStringLiteral("type"), typeName);
    if (typeName == QLatin1String("string")) {
        // A size in the description goes before the field's own. Without a positive size none is
        // written, and StringToFieldType then reads the string back as ftMemo.
        const int size = def && def->Size > 0 ? def->Size : c.Field->Size();
        if (size > 0)
            e.AddPair(QStringLiteral("size"), qint64(size));
    }
    if (def) {
        if (!def->DisplayName.isEmpty())
            e.AddPair(QStringLiteral("displayName"), def->DisplayName);
        if (!def->Description.isEmpty())
            e.AddPair(QStringLiteral("description"), def->Description);
        static const std::pair<TVeskoFieldFlags, const char *> flagNames[] = {
            {tffRequired, "required"}, {tffReadOnly, "readOnly"}, {tffInsertOnly, "insertOnly"},
            {tffPKField, "PKField"},   {tffFKField, "FKField"},   {tffCalculated, "calculated"},
            {tffAutoAssign, "autoAssign"}, {tffDeprecated, "deprecated"}, {tffNested, "nested"}};
        TJSONArray flags;
        for (const auto &[flag, name] : flagNames)
            if (def->Flags.Contains(flag))
                flags.Add(QString::fromLatin1(name));
        if (flags.Count())
            e.AddPair(QStringLiteral("flags"), flags);
        if (!def->CheckValueList.isEmpty()) {
            TJSONArray values;
            // For an ftInteger field "1, 2" gives the numbers 1 and 2. Other types keep each part
            // as text, spaces included.
            for (const QString &v : def->CheckValueList.split(QLatin1Char(',')))
                values.Add(c.Field->DataType() == ftInteger ? TJSONValue(v.trimmed().toLongLong()) : TJSONValue(v));
            e.AddPair(QStringLiteral("checkValues"), values);
        }
        // A parent field that is linked to its table gives linkField; if there are only names to
        // go by, they are written as externalLinkField.
        if (def->ParentField && def->ParentField->ParentTable)
            e.AddPair(QStringLiteral("linkField"), def->ParentField->ParentTable->Name() + QLatin1Char('.') + def->ParentField->Name);
        else if (!def->ParentTableName.isEmpty())
            e.AddPair(QStringLiteral("externalLinkField"), def->ParentTableName + QLatin1Char('.') + def->ParentFieldName);
    }
    return e;
}

// Builds the metadata for one level and calls itself for nested fields. A nested entry is a plain
// object of field entries without a "type", which is how BuildDefs recognizes it.
TJSONObject FieldEntries(TDataSet &ds, const TVeskoFieldDefs *, const std::vector<Column> &cols, WriteContext &ctx)
{
    TJSONObject entries;
    for (size_t i = 0; i < cols.size(); ++i) {
        const Column &c = cols[i];
        if (c.Nested) {
            TClientDataSet *nested = static_cast<TDataSetField *>(c.Field)->NestedDataSet();
            const TVeskoFieldDefs *childDefs = c.Def ? c.Def->ChildDefs() : nullptr;
            TJSONObject sub;
            if (nested) {
                const std::vector<Column> subCols = Columns(*nested, childDefs, {}, {}, ctx);
                sub = FieldEntries(*nested, childDefs, subCols, ctx);
            }
            entries.AddPair(c.Name, sub);
            continue;
        }
        // The index matches the row key: NAME in the third column is described as "NAME[2]" and
        // its values are stored under "2".
        const QString key = ctx.FullFieldNames ? c.Name : c.Name + QStringLiteral("[%1]").arg(i);
        entries.AddPair(key, FieldEntry(c));
    }
    (void)ds;
    return entries;
}

void WriteRows(TDataSet &ds, const TVeskoFieldDefs *defs, const std::vector<Column> &cols, TJSONArray &rows,
               WriteContext &ctx, int topRows, bool top);

// Builds one row from the dataset's current record. Left out keys mean null or, for a nested
// column, no rows.
TJSONObject RowObject(const std::vector<Column> &cols, WriteContext &ctx)
{
    TJSONObject row;
    row.Reserve(int(cols.size()));
    for (const Column &c : cols) {
        if (c.Nested) {
            TClientDataSet *nested = static_cast<TDataSetField *>(c.Field)->NestedDataSet();
            // Empty nested datasets are skipped even when IncludeNull is set.
            if (!nested || nested->IsEmpty())
                continue;
            const TVeskoFieldDefs *childDefs = c.Def ? c.Def->ChildDefs() : nullptr;
            // Include and exclude lists apply to the top level only, so empty ones are passed
            // down. Hidden fields are still dropped.
            const std::vector<Column> subCols = Columns(*nested, childDefs, {}, {}, ctx);
            TJSONArray sub;
            // The 0 means no row limit. With top false there is no cancel or size check inside,
            // but the nested rows still add to ctx.Size for the next check at the top.
            WriteRows(*nested, childDefs, subCols, sub, ctx, 0, false);
            row.AddPair(c.RowKey, sub);
            ctx.Size += c.RowKey.size() + 4;
            continue;
        }
        const QVariant v = c.Field->Value();
        if (VarIsNullOrUnassigned(v) && !ctx.IncludeNull)
            continue;
        TJSONValue jv = DatasetJSONValues::Encode(c.Field->DataType(), v, c.Def, c.Field->FieldName());
        // A 10 character string under the key "0" adds 1 + 4 + 12 = 17. The size has to be taken
        // before jv is moved away.
        ctx.Size += c.RowKey.size() + 4 + EstimateSize(jv);
        row.AddPair(c.RowKey, std::move(jv));
    }
    return row;
}

// Appends records to rows from the first one on, moving the dataset's cursor. A topRows of 0 or
// less writes them all.
void WriteRows(TDataSet &ds, const TVeskoFieldDefs *defs, const std::vector<Column> &cols, TJSONArray &rows,
               WriteContext &ctx, int topRows, bool top)
{
    (void)defs;
    int written = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (topRows > 0 && written >= topRows)
            break;
        // The return value of CheckCancel is not used, so only an exception from it ends the loop.
        if (top) {
            if (ctx.CheckCancel)
                ctx.CheckCancel(0, false, QString());
            // Counts rows already in the array too when DatasetToJSON appends to existing JSON,
            // whereas written and the row limit count this call's rows only.
            const int count = rows.Count();
            // With an array that starts empty, this runs before rows 10001, 20001 and so on. The
            // limit is compared only at these points, so a result can pass it in between.
            if (count > 0 && count % 10000 == 0) {
                Log(QStringLiteral("ChildDatasetToJSONData: Rows so far=%1, size so far=%2").arg(count).arg(ctx.Size), 0);
                if (ctx.Size > TDatasetJSONConverter::MaxResultBytes())
                    throw Exception(QStringLiteral("ChildDatasetToJSONData Error: Result too large. Rows so far=%1, size so far=%2")
                                        .arg(count)
                                        .arg(ctx.Size));
            }
        }
        rows.Add(RowObject(cols, ctx));
        ++written;
    }
}

// The object check, with the value's text put in the message only when it fails
// (a data section can be hundreds of megabytes).
const TJSONObject *ObjectOf(const TJSONValue *v, const QString &method, const QString &prefix)
{
    if (!v || v->IsObject())
        return v ? &v->AsObject() : nullptr;
    // Called for its exception alone: v is known not to be an object at this point.
    return TDatasetJSONConverter::CheckIsJsonObject(v, method, prefix + v->Value());
}

// Returns nullptr when the name is missing and raises an exception when the value is not an
// object. The cast only restores the write access that the caller's non-const object already
// gives.
TJSONObject *FirstObjectOf(TJSONObject &o, const QString &name, const QString &method)
{
    TJSONValue *v = o.Find(name);
    const TJSONObject *checked = ObjectOf(v, method, QStringLiteral("after %1 tag, found ").arg(name));
    return const_cast<TJSONObject *>(checked);
}

// ---------------------------------------------------------------- reading

void BuildDefs(const TJSONObject &entries, TFieldDefs &defs, const QString &suffix)
{
    // Definitions are added in the order of the entries, and that order alone gives the positions
    // used by row keys. The number in "NAME[2]" is cut off and not read.
    for (int i = 0; i < entries.Count(); ++i) {
        const TJSONPair &p = entries.Pairs(i);
        const qsizetype bracket = p.Name.indexOf(QLatin1Char('['));
        const QString name = bracket >= 0 ? p.Name.left(bracket) : p.Name;
        const TJSONObject *entry = ObjectOf(&p.Value, QStringLiteral("JSONObjectToDataset"), QStringLiteral("for field %1, found ").arg(name));
        const TJSONValue *type = entry->Find(QStringLiteral("type"));
        const TJSONValue *size = entry->Find(QStringLiteral("size"));
        // There are two forms of nested field: without a "type" the entry itself is the field
        // list, and with type "dataset" the list is under its "metaData".
        if (!type || SameName(type->AsString(), QStringLiteral("dataset"))) {
            // The suffix removed by the writer is put back, so "ORDERS" becomes "ORDERSquery" when
            // the suffix is "query".
            TFieldDef &d = defs.Add(name + suffix, ftDataSet);
            const TJSONObject *sub = entry;
            if (type) {
                const TJSONValue *meta = entry->Find(QStringLiteral("metaData"));
                sub = meta && meta->IsObject() ? &meta->AsObject() : nullptr;
                // A metaData object with a single object in it is taken as a wrapper, and the
                // field list is read one level further down.
                if (sub && sub->Count() == 1 && sub->Pairs(0).Value.IsObject())
                    sub = &sub->Pairs(0).Value.AsObject();
            }
            if (sub)
                BuildDefs(*sub, d.ChildDefs(), suffix);
            continue;
        }
        const int sizeValue = size ? int(size->AsInt64()) : 0;
        const TFieldType ft = TDatasetJSONConverter::StringToFieldType(type->AsString(), sizeValue);
        // Only ftString keeps the size. For other types it is stored as 0, even if the entry has
        // one.
        defs.Add(name, ft, ft == ftString ? sizeValue : 0);
    }
}

// Finds the field for a row key. A key starting with a digit is a position and is never tried as a
// name; anything else is looked up by name, then by name plus suffix. Keys that match nothing
// raise an exception.
int FieldIndexOf(const TFieldDefs &defs, const QString &key, const QString &suffix)
{
    if (!key.isEmpty() && key.at(0).isDigit()) {
        qint64 pos = 0;
        // Stopping once pos reaches the field count keeps a long run of digits from overflowing.
        // With 12 fields, "15" gives 1, then 15, which is out of range and ends in the exception
        // below.
        for (qsizetype n = 0; n < key.size() && key.at(n).isDigit() && pos < defs.Count(); ++n)
            pos = pos * 10 + key.at(n).digitValue();
        if (pos < defs.Count())
            return int(pos);
    } else {
        int i = defs.IndexOf(key);
        // Nested names arrive without their suffix. If the JSON named none, "query" is tried.
        if (i < 0)
            i = defs.IndexOf(key + (suffix.isEmpty() ? QStringLiteral("query") : suffix));
        if (i >= 0)
            return i;
    }
    throw Exception(QStringLiteral("TDatasetJSONConverter.FindField Error: Field %1 not found").arg(key));
}

// Appends the JSON rows to store, calling itself for nested arrays. Keys may come in any order,
// since each value goes to the slot of its field index.
void LoadRows(TRowStore &store, const TJSONArray &rows, const QString &suffix)
{
    store.Reserve(size_t(store.RowCount()) + size_t(rows.Count()));
    std::vector<QVariant> values(static_cast<size_t>(store.FieldCount));
    for (const TJSONValue &element : rows.Values()) {
        if (!element.IsObject())
            TDatasetJSONConverter::CheckIsJsonObject(&element, QStringLiteral("JSONObjectToDataset"),
                                                     QStringLiteral("for a row, found %1").arg(element.Value()));
        const TJSONObject *row = &element.AsObject();
        for (int i = 0; i < row->Count(); ++i) {
            const TJSONPair &p = row->Pairs(i);
            const int index = FieldIndexOf(*store.Defs, p.Name, suffix);
            const TFieldDef &def = store.Defs->Items(index);
            if (def.DataType == ftDataSet) {
                // A null nested value makes no child store; any other value that is not an array
                // raises an exception.
                if (p.Value.IsNull())
                    continue;
                if (!p.Value.IsArray())
                    TDatasetJSONConverter::CheckIsJsonArray(&p.Value, QStringLiteral("JSONObjectToDataset"),
                                                            QStringLiteral("for %1, found %2").arg(def.Name, p.Value.Value()));
                const TJSONArray *sub = &p.Value.AsArray();
                // The child store has the nested field's own definitions, so positions in the
                // nested rows are counted within that level.
                TRowStorePtr child = store.NewChildStore(index);
                LoadRows(*child, *sub, suffix);
                values[size_t(index)] = QVariant::fromValue(child);
                continue;
            }
            values[size_t(index)] = DatasetJSONValues::Decode(def.DataType, p.Value, def.Name);
        }
        store.AddRowFrom(values);
    }
}

} // namespace

qint64 TDatasetJSONConverter::MaxResultBytes() { return g_maxResultBytes; }
void TDatasetJSONConverter::SetMaxResultBytes(qint64 bytes) { g_maxResultBytes = bytes; }

// Several types share one name, so a round trip can change the type: ftSmallint is written as
// "integer" and read back as ftInteger, and ftOraClob comes back as ftMemo.
QString TDatasetJSONConverter::FieldTypeToString(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftWideString:
        return QStringLiteral("string");
    case ftSmallint:
    case ftInteger:
        return QStringLiteral("integer");
    case ftLargeint:
        return QStringLiteral("largeInt");
    case ftBoolean:
        return QStringLiteral("boolean");
    case ftFloat:
        return QStringLiteral("double");
    case ftCurrency:
        return QStringLiteral("currency");
    case ftDate:
        return QStringLiteral("date");
    case ftTime:
        return QStringLiteral("time");
    case ftDateTime:
        return QStringLiteral("dateTime");
    case ftTimeStamp:
        return QStringLiteral("timeStamp");
    case ftBlob:
        return QStringLiteral("BLOB");
    case ftMemo:
    case ftOraClob:
    case ftWideMemo:
        return QStringLiteral("memo");
    default:
        throw Exception(QStringLiteral("Field Type Not Supported"));
    }
}

// Names are matched without regard to case. The size matters only for "string", where 0 selects
// ftMemo.
TFieldType TDatasetJSONConverter::StringToFieldType(const QString &name, int size)
{
    static const std::pair<const char *, TFieldType> names[] = {
        {"dataset", ftDataSet},   {"integer", ftInteger},   {"largeInt", ftLargeint}, {"boolean", ftBoolean},
        {"currency", ftCurrency}, {"timeStamp", ftTimeStamp}, {"dateTime", ftDateTime}, {"date", ftDate},
        {"time", ftTime},         {"double", ftFloat},       {"BLOB", ftBlob},         {"memo", ftMemo}};
    for (const auto &[text, type] : names)
        if (SameName(name, QLatin1String(text)))
            return type;
    if (SameName(name, QLatin1String("string")))
        return size != 0 ? ftString : ftMemo;
    throw Exception(QStringLiteral("TDatasetJSONConverter.StringToFieldType: Field Type %1 not supported").arg(name));
}

// Null passes through as nullptr, so callers decide whether a missing value is an error. Without
// an ErrMsg the message shows the first 15 characters of the JSON, which means serializing the
// whole value.
const TJSONObject *TDatasetJSONConverter::CheckIsJsonObject(const TJSONValue *JSON, const QString &CallingMethod,
                                                            const QString &ErrMsg)
{
    if (!JSON)
        return nullptr;
    if (!JSON->IsObject())
        throw Exception(CallingMethod + QStringLiteral(" Error: Json Object expected, ")
                        + (ErrMsg.isEmpty() ? QString::fromUtf8(JSON->ToJSON()).left(15) : ErrMsg));
    return &JSON->AsObject();
}

const TJSONArray *TDatasetJSONConverter::CheckIsJsonArray(const TJSONValue *JSON, const QString &CallingMethod,
                                                          const QString &ErrMsg)
{
    if (!JSON)
        return nullptr;
    if (!JSON->IsArray())
        throw Exception(CallingMethod + QStringLiteral(" Error: Json Array expected, ")
                        + (ErrMsg.isEmpty() ? QString::fromUtf8(JSON->ToJSON()).left(15) : ErrMsg));
    return &JSON->AsArray();
}

// Writes a new JSON object or, when JSONDataset is given, appends rows to that one. Errors are
// logged and then raised again.
TJSONObject TDatasetJSONConverter::DatasetToJSON(TDataSet &Dataset, const QString &OverrideDatasetName,
                                                 bool FullFieldNames, bool IncludeNull, const QString &IncludeCols,
                                                 const QString &ExcludeCols, const TVeskoFieldDefs *VeskoFieldDefs,
                                                 TJSONObject *JSONDataset, int TopRows,
                                                 const TCheckCancelMethod &CheckCancel, bool NoMetaData)
{
    QElapsedTimer timer;
    timer.start();
    try {
        const QStringList include = UpperList(IncludeCols);
        const QStringList exclude = include.isEmpty() ? UpperList(ExcludeCols) : QStringList();
        WriteContext ctx;
        ctx.FullFieldNames = FullFieldNames;
        ctx.IncludeNull = IncludeNull;
        ctx.CheckCancel = CheckCancel;
        const std::vector<Column> cols = Columns(Dataset, VeskoFieldDefs, include, exclude, ctx);

        // Rows go into the first array below "data" and the metadata stays as it is, so the
        // columns must be the same and in the same order as those already there. Rows added before
        // an exception remain in the caller's object.
        if (JSONDataset) {
            const QString method = QStringLiteral("DatasetToJson");
            TJSONObject *ds = FirstObjectOf(*JSONDataset, QStringLiteral("dataset"), method);
            TJSONObject *data = ds ? FirstObjectOf(*ds, QStringLiteral("data"), method) : nullptr;
            if (!data || data->Count() == 0)
                throw Exception(method + QStringLiteral(" Error: Json Object expected, data"));
            TJSONArray *rows = const_cast<TJSONArray *>(
                CheckIsJsonArray(&data->Pairs(0).Value, method, QStringLiteral("after %1").arg(data->Pairs(0).Name)));
            WriteRows(Dataset, VeskoFieldDefs, cols, *rows, ctx, TopRows, true);
            LogIfSlow(timer, "DatasetToJSON");
            return *JSONDataset;
        }

        TJSONArray rows;
        WriteRows(Dataset, VeskoFieldDefs, cols, rows, ctx, TopRows, true);
        TJSONObject entries;
        if (!NoMetaData)
            entries = FieldEntries(Dataset, VeskoFieldDefs, cols, ctx);

        // The description's name comes first, then the override, then the dataset's own name. The
        // override is still written separately as "name".
        QString tableName = VeskoFieldDefs ? VeskoFieldDefs->Name() : QString();
        if (tableName.isEmpty())
            tableName = OverrideDatasetName;
        if (tableName.isEmpty())
            tableName = Dataset.Name();
        TJSONObject body;
        if (!OverrideDatasetName.isEmpty())
            body.AddPair(QStringLiteral("name"), OverrideDatasetName);
        if (!tableName.isEmpty())
            body.AddPair(QStringLiteral("tableName"), tableName);
        if (VeskoFieldDefs && !VeskoFieldDefs->Description.isEmpty())
            body.AddPair(QStringLiteral("description"), VeskoFieldDefs->Description);
        if (!NoMetaData && VeskoFieldDefs && !VeskoFieldDefs->Flags.Empty()) {
            static const std::pair<TVeskoDatasetFlags, const char *> flagNames[] = {
                {tdfInsert, "insert"}, {tdfUpdate, "update"}, {tdfDelete, "delete"}, {tdfReadOnly, "readOnly"}};
            TJSONArray flags;
            for (const auto &[flag, name] : flagNames)
                if (VeskoFieldDefs->Flags.Contains(flag))
                    flags.Add(QString::fromLatin1(name));
            body.AddPair(QStringLiteral("flags"), flags);
        }
        if (!NoMetaData) {
            TJSONObject meta;
            // Metadata and data use the same key, but the reader takes the first pair of each
            // without comparing the names.
            meta.AddPair(tableName, entries);
            body.AddPair(QStringLiteral("metaData"), meta);
        }
        TJSONObject data;
        data.AddPair(tableName, rows);
        body.AddPair(QStringLiteral("data"), data);
        // Must come after the columns and entries are built, because they decide the suffix and
        // set SuffixMet.
        if (!NoMetaData && ctx.SuffixMet)
            body.AddPair(QStringLiteral("childDatasetNameAppend"), ctx.Suffix);
        TJSONObject result;
        result.AddPair(QStringLiteral("dataset"), body);
        LogIfSlow(timer, "DatasetToJSON");
        return result;
    } catch (const Exception &e) {
        Log(QStringLiteral("TDatasetJSONConverter.DatasetToJSON Error: ") + e.Message(), 2);
        throw;
    }
}

// Replaces the contents of Dataset. With metadata the structure is rebuilt; without it the dataset
// must be active, and its present fields are used to read the rows.
TClientDataSet &TDatasetJSONConverter::JSONObjectToDataset(const TJSONObject &JSONObject, TClientDataSet &Dataset,
                                                           bool MetaDataOnly)
{
    QElapsedTimer timer;
    timer.start();
    const TJSONValue *dsValue = JSONObject.Find(QStringLiteral("dataset"));
    if (!dsValue)
        throw TJSONObjectToDatasetExceptionNoDatasetOjbect(QStringLiteral("Dataset Object Not Found"));
    const QString method = QStringLiteral("JSONObjectToDataset");
    const TJSONObject *ds = ObjectOf(dsValue, method, QStringLiteral("after dataset tag, found "));
    const TJSONObject *meta = nullptr;
    const TJSONObject *data = nullptr;
    QString suffix;
    // All sections are collected before any is used, since their order is free: DatasetToJSON
    // writes childDatasetNameAppend last, yet BuildDefs needs it first. A metaData or data section
    // of the wrong kind fails here, before Dataset is changed.
    for (int i = 0; i < ds->Count(); ++i) {
        const TJSONPair &p = ds->Pairs(i);
        if (SameName(p.Name, QStringLiteral("metaData")))
            meta = ObjectOf(&p.Value, method, QStringLiteral("after metaData tag, found "));
        else if (SameName(p.Name, QStringLiteral("data")))
            data = ObjectOf(&p.Value, method, QStringLiteral("after data tag, found "));
        else if (SameName(p.Name, QStringLiteral("childDatasetNameAppend")))
            suffix = p.Value.AsString();
    }

    Dataset.DisableControls();
    try {
        TRowStorePtr store;
        if (!meta) {
            if (!Dataset.Active())
                throw TJSONObjectToDatasetExceptionNoMetadata(QStringLiteral("Metadata section not found"));
            // The old rows are gone from here on, even if the data section turns out to be
            // missing.
            Dataset.EmptyDataSet();
            store = Dataset.Store();
        } else {
            Dataset.Close();
            Dataset.SetIndexName(QString());
            auto defs = std::make_shared<TFieldDefs>();
            if (meta->Count() > 0)
                BuildDefs(*ObjectOf(&meta->Pairs(0).Value, method, QStringLiteral("after %1, found ").arg(meta->Pairs(0).Name)),
                          *defs, suffix);
            // The new store is filled apart from the dataset and attached only after loading, so a
            // failed load leaves the dataset closed rather than partly filled.
            store = std::make_shared<TRowStore>(defs);
        }
        if (!MetaDataOnly) {
            if (!data)
                throw TJSONObjectToDatasetExceptionNoData(QStringLiteral("Data section not found"));
            // An empty data object is accepted and gives no rows. Only its first pair is read.
            if (data->Count() > 0) {
                const TJSONPair &first = data->Pairs(0);
                LoadRows(*store, *CheckIsJsonArray(&first.Value, method, QStringLiteral("after ") + first.Name), suffix);
            }
        }
        Dataset.AttachStore(store);
    } catch (...) {
        // Each DisableControls needs its EnableControls, so the failing path has to call it as
        // well, whatever was thrown.
        Dataset.EnableControls();
        throw;
    }
    Dataset.EnableControls();
    LogIfSlow(timer, "JSONObjectToDataset");
    return Dataset;
}

void TDatasetJSONConverter::JSONToDataset(const QString &JSONString, TClientDataSet &Dataset)
{
    // Accepts text without the outer braces: "dataset":{...} is wrapped to become a full object
    // before parsing.
    const QString text = JSONString.trimmed().startsWith(QLatin1Char('{')) ? JSONString
                                                                             : QLatin1Char('{') + JSONString + QLatin1Char('}');
    JSONObjectToDataset(JSONUtils::ParseJSONObject(text), Dataset);
}

// Counts the top level rows without building a dataset. A null object, no "dataset" and missing or
// empty "data" all give 0, while a section of the wrong kind is logged and raises an exception.
int TDatasetJSONConverter::DatasetRowCount(const TJSONObject *JSONObject)
{
    if (!JSONObject)
        return 0;
    try {
        const QString method = QStringLiteral("DatasetRowCount");
        const TJSONValue *dsValue = JSONObject->Find(QStringLiteral("dataset"));
        const TJSONObject *ds = CheckIsJsonObject(dsValue, method);
        if (!ds)
            return 0;
        const TJSONObject *data = CheckIsJsonObject(ds->Find(QStringLiteral("data")), method);
        if (!data || data->Count() == 0)
            return 0;
        return CheckIsJsonArray(&data->Pairs(0).Value, method)->Count();
    } catch (const Exception &e) {
        Log(QStringLiteral("TDatasetJSONConverter.DatasetRowCount Error: ") + e.Message(), 2);
        throw;
    }
}
