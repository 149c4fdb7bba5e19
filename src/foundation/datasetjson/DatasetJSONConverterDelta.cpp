// Change-delta JSON of TDatasetJSONConverter.
#include "foundation/datasetjson/DatasetJSONConverter.h"

#include "foundation/datasetjson/DatasetJSONValues.h"
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/datasetjson/JSONUtils.h"
#include "platform/dataset/FieldValue.h"

namespace {

// Turns the change log of a client dataset into JSON entries and rebuilds such a log from the
// JSON. The writer walks the delta rows in order, joins an unmodified row and the modified row
// right behind it into one "update", and descends into nested datasets. The reader goes over the
// same entries twice. The first pass appends the rows as they were before the change, with logging
// off. The second finds those rows again by value and inserts, edits or deletes with logging on,
// so that the dataset itself records the changes.
bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Declared ahead because AddNested and DeltaEntries call each other, one level of nesting per
// round.
TJSONArray DeltaEntries(const TRowStore &delta);

// Adds the entries of each nested dataset of this row under the field's name, as an array. A child
// without rows leaves no pair.
void AddNested(const TRowStore &delta, int row, TJSONObject &out)
{
    for (int f = 0; f < delta.FieldCount; ++f) {
        if (delta.Defs->Items(f).DataType != ftDataSet)
            continue;
        const TRowStore *child = delta.NestedAt(row, f);
        if (child && !child->Order.empty())
            out.AddPair(delta.Defs->Items(f).Name, DeltaEntries(*child));
    }
}

// One row as name and value pairs. Null and unassigned fields are left out, so a reader takes a
// missing name as a field that is not set.
TJSONObject PlainFields(const TRowStore &delta, int row, bool nested)
{
    TJSONObject o;
    for (int f = 0; f < delta.FieldCount; ++f) {
        const TFieldDef &d = delta.Defs->Items(f);
        if (d.DataType == ftDataSet)
            continue;
        const QVariant &v = delta.Cell(row, f);
        if (!VarIsNullOrUnassigned(v))
            o.AddPair(d.Name, DatasetJSONValues::Encode(d.DataType, v, nullptr, d.Name));
    }
    // The caller passes false for a deleted row, whose nested rows are not written.
    if (nested)
        AddNested(delta, row, o);
    return o;
}

// Joins the before and after rows of one change. Each plain field gets its oldValue, null or not,
// because the reader finds the row by these values and CheckOldValues asks for them. A quantity
// going from 5 to 7 gives {"oldValue": 5, "newValue": 7}; an untouched one gives {"oldValue": 5}.
TJSONObject UpdateFields(const TRowStore &delta, int oldRow, int newRow)
{
    TJSONObject o;
    for (int f = 0; f < delta.FieldCount; ++f) {
        const TFieldDef &d = delta.Defs->Items(f);
        if (d.DataType == ftDataSet)
            continue;
        const QVariant &oldValue = delta.Cell(oldRow, f);
        // In the modified row an unassigned cell means "not changed", while a null cell means "set
        // to null". Going from 5 to null therefore still writes a newValue, but null to null does
        // not.
        const QVariant &newValue = delta.Cell(newRow, f);
        TJSONObject pair;
        pair.AddPair(QStringLiteral("oldValue"), DatasetJSONValues::Encode(d.DataType, oldValue, nullptr, d.Name));
        // Only the fields the change set carry a new value.
        if (!VarIsUnassigned(newValue) && !(VarIsNullOrUnassigned(oldValue) && VarIsNullOrUnassigned(newValue)))
            pair.AddPair(QStringLiteral("newValue"), DatasetJSONValues::Encode(d.DataType, newValue, nullptr, d.Name));
        o.AddPair(d.Name, pair);
    }
    // The nested changes are taken from the unmodified row of the pair. They are arrays where
    // plain fields are objects, which is how ApplyNested tells them apart.
    AddNested(delta, oldRow, o);
    return o;
}

// Gives one object per change, whose single pair is named after the kind of change. Rows with the
// statuses unmodified, modified, unmodified, inserted become three entries: update, none, insert.
TJSONArray DeltaEntries(const TRowStore &delta)
{
    TJSONArray entries;
    const std::vector<int> &rows = delta.Order;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        TJSONObject entry;
        switch (delta.Meta[size_t(row)].Status) {
        case usInserted:
            entry.AddPair(QStringLiteral("insert"), PlainFields(delta, row, true));
            break;
        case usDeleted:
            entry.AddPair(QStringLiteral("delete"), PlainFields(delta, row, false));
            break;
        case usUnmodified:
            // An unmodified row is the before image of a change only if a modified row follows
            // directly. The size check comes first so that the last row does not look past the
            // end.
            if (i + 1 < rows.size() && delta.Meta[size_t(rows[i + 1])].Status == usModified) {
                entry.AddPair(QStringLiteral("update"), UpdateFields(delta, row, rows[i + 1]));
                // The modified row has just been written as part of this update, so the loop must
                // step over it.
                ++i;
            } else {
                // The row has no change of its own. Its fields are written so that the reader can
                // find it again as the parent of nested changes.
                entry.AddPair(QStringLiteral("none"), PlainFields(delta, row, true));
            }
            break;
        case usModified:
            // Goes on with the loop itself, past the Add below, so that no empty entry is written.
            continue;
        }
        entries.Add(entry);
    }
    return entries;
}

// ---------------------------------------------------------------- reading

struct Applier {
    void Log(const QString &line, int priority) { DatasetProcs::LogLine(line, priority); }

    static QString TableNameOf(const TVeskoFieldDefs *defs, TClientDataSet &ds)
    {
        return defs ? defs->TableName : ds.Name();
    }

    // Without definitions, or with an empty flag set, nothing is restricted. Once a flag is set,
    // the operation needs its own flag.
    static bool Allows(const TVeskoFieldDefs *defs, TVeskoDatasetFlags flag)
    {
        return !defs || defs->Flags.Empty() || defs->Flags.Contains(flag);
    }

    static TField *FieldOf(TClientDataSet &ds, const QString &name)
    {
        // The exact name wins; otherwise the name with "query" added is tried, so "Owner" can
        // reach a field "Ownerquery". Callers get a field or an exception, so they need no null
        // check.
        TField *f = ds.FindField(name);
        if (!f)
            f = ds.FindField(name + QStringLiteral("query"));
        if (!f)
            throw Exception(QStringLiteral("TDatasetJSONConverter.FindField Error: Field %1 not found").arg(name));
        return f;
    }

    // The fields of the pair names of one array's rows, which come in the
    // same order row after row: found by name once, then by place.
    struct TFieldMemo {
        // Name and field index by place in the row. The indexes belong to one dataset, so each
        // call working on a dataset makes its own memo.
        std::vector<std::pair<QString, int>> Names;
        TField *Of(TClientDataSet &ds, int pair, const QString &name)
        {
            // Both place and name must agree. A row with another order or with missing pairs
            // therefore still gets the right field; it just goes through the search by name and
            // overwrites the slot.
            if (size_t(pair) < Names.size() && Names[size_t(pair)].first == name)
                return ds.Fields(Names[size_t(pair)].second);
            TField *f = FieldOf(ds, name);
            if (size_t(pair) >= Names.size())
                Names.resize(size_t(pair) + 1);
            Names[size_t(pair)] = {name, f->Index()};
            return f;
        }
    };

    // Returns nullptr when there are no definitions for the child. Its rows are then applied
    // without the flag and old value checks.
    static const TVeskoFieldDefs *ChildDefsOf(const TVeskoFieldDefs *defs, const QString &name)
    {
        if (!defs)
            return nullptr;
        for (int i = 0; i < defs->Count(); ++i)
            if (SameName(defs->Items(i)->Name, name) && defs->Items(i)->DataType == ftDataSet)
                return defs->Items(i)->ChildDefs();
        return nullptr;
    }

    static QVariant Decode(TField &f, const TJSONValue &v)
    {
        return DatasetJSONValues::Decode(f.DataType(), v, f.FieldName());
    }

    static bool IsBlobOrMemo(TFieldType t) { return IsBlobFieldType(t); }

    // The value of a pair in the base row: the old value of an update.
    static const TJSONValue *BaseValue(const TJSONValue &v, bool update, bool &nullText)
    {
        // Tells the caller that an update has no oldValue but a newValue of null. For blobs and
        // memos the base row then gets the text NULL, so that the later change to null differs
        // from what the row holds.
        nullText = false;
        if (!update)
            return &v;
        if (!v.IsObject())
            return &v;
        const TJSONObject &o = v.AsObject();
        const TJSONValue *old = o.Find(QStringLiteral("oldValue"));
        if (!old) {
            const TJSONValue *nv = o.Find(QStringLiteral("newValue"));
            nullText = nv && nv->IsNull();
        }
        // Null here means that the base row leaves the field unset.
        return old;
    }

    // First pass: appends the row of each update, none and delete as it was before the change.
    // Inserted rows do not exist yet at that point and are skipped. Unknown kinds are skipped too,
    // since Apply raises on them.
    void AddBaseRows(const TJSONArray &entries, TClientDataSet &ds)
    {
        TFieldMemo fieldsOf;
        for (const TJSONValue &e : entries.Values()) {
            const TJSONObject *entry = TDatasetJSONConverter::CheckIsJsonObject(&e, QStringLiteral("JSONObjectToDeltaDataset"));
            if (!entry || entry->Count() == 0)
                continue;
            const QString kind = entry->Pairs(0).Name;
            const bool update = SameName(kind, QStringLiteral("update"));
            if (!update && !SameName(kind, QStringLiteral("none")) && !SameName(kind, QStringLiteral("delete")))
                continue;
            const TJSONObject *fields = TDatasetJSONConverter::CheckIsJsonObject(&entry->Pairs(0).Value,
                                                                                QStringLiteral("JSONObjectToDeltaDataset"));
            ds.Append();
            // Nested arrays are put aside until the plain fields of the parent are set, wherever
            // they stand among the pairs, and are filled before the parent is posted.
            std::vector<std::pair<TClientDataSet *, const TJSONArray *>> nested;
            for (int i = 0; i < fields->Count(); ++i) {
                const TJSONPair &p = fields->Pairs(i);
                TField *f = fieldsOf.Of(ds, i, p.Name);
                if (f->DataType() == ftDataSet) {
                    if (p.Value.IsArray())
                        nested.emplace_back(static_cast<TDataSetField *>(f)->NestedDataSet(), &p.Value.AsArray());
                    continue;
                }
                bool nullText = false;
                const TJSONValue *v = BaseValue(p.Value, update, nullText);
                if (nullText && IsBlobOrMemo(f->DataType()))
                    f->SetValue(f->DataType() == ftBlob ? QVariant(QByteArray("NULL")) : QVariant(QStringLiteral("NULL")));
                else if (v)
                    f->SetValue(Decode(*f, *v));
            }
            for (auto &[child, array] : nested)
                AddBaseRows(*array, *child);
            ds.Post();
        }
    }

    // Moves ds to the first row whose fields equal the key and leaves it there for the caller to
    // edit or delete. The search goes by value, not by place, so among equal rows the first one is
    // taken. Nested datasets, blobs and memos do not count. No match raises, with the key in the
    // message.
    void FindRecord(TClientDataSet &ds, const TJSONObject &key)
    {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            bool match = true;
            for (int i = 0; match && i < key.Count(); ++i) {
                const TJSONPair &p = key.Pairs(i);
                TField *f = FieldOf(ds, p.Name);
                if (f->DataType() == ftDataSet || IsBlobOrMemo(f->DataType()))
                    continue;
                // The JSON value is brought to the field's own type first, so that both sides are
                // compared in the same form.
                const QVariant wanted = FieldValue::Coerce(f->DataType(), Decode(*f, p.Value), f->FieldName());
                const QVariant have = f->Value();
                // A null matches only a null, whatever Compare would make of null against, say, 0.
                match = VarIsNullOrUnassigned(wanted) == VarIsNullOrUnassigned(have)
                    && FieldValue::Compare(f->DataType(), have, wanted) == 0;
            }
            if (match)
                return;
        }
        throw Exception(QStringLiteral("TDatasetJSONConverter.JSONObjectToDeltaDataset.FindRecord: Record Not Found, ")
                        + QString::fromUtf8(TJSONValue(key).ToJSON()));
    }

    // Applies the nested arrays of one entry to the children of the current row, so ds must
    // already stand on the parent.
    void ApplyNested(TClientDataSet &ds, const TJSONObject &fields, const TVeskoFieldDefs *defs)
    {
        for (int i = 0; i < fields.Count(); ++i) {
            const TJSONPair &p = fields.Pairs(i);
            if (!p.Value.IsArray())
                continue;
            TField *f = FieldOf(ds, p.Name);
            if (f->DataType() != ftDataSet)
                continue;
            // The cast relies on the ftDataSet check above.
            Apply(p.Value.AsArray(), *static_cast<TDataSetField *>(f)->NestedDataSet(), ChildDefsOf(defs, f->FieldName()));
        }
    }

    // FindRecord compares just the columns it is given, so a missing old value would loosen the
    // match. With definitions present, each column that can be compared must bring one, even a
    // null. Blobs and memos are exempt, as FindRecord ignores them, and so are columns with one of
    // the listed flags. For columns Id, Name and a blob Photo, an update with the old value of Id
    // alone is refused naming "Name".
    void CheckOldValues(const TJSONObject &fields, const TVeskoFieldDefs *defs)
    {
        if (!defs)
            return;
        QStringList missing;
        for (int i = 0; i < defs->Count(); ++i) {
            const TVeskoFieldDef *d = defs->Items(i);
            if (d->DataType == ftDataSet || d->DataType == ftBlob || d->DataType == ftMemo || d->DataType == ftOraClob
                || d->DataType == ftWideMemo
                || d->Flags.Intersects({tffHidden, tffInsertOnly, tffSelectOnly, tffCalculated, tffDefault}))
                continue;
            const TJSONValue *v = fields.Find(d->Name);
            if (!v || !v->IsObject() || !v->AsObject().Find(QStringLiteral("oldValue")))
                missing << d->Name;
        }
        // Raised after the loop so that one message lists all the missing columns.
        if (!missing.isEmpty())
            throw Exception(QStringLiteral("Error applying updates for %1. The following columns oldvalues need to be "
                                           "included even if the values have not changed: %2")
                                .arg(defs->Name(), missing.join(QLatin1Char(','))));
    }

    // Second pass: carries out each entry with the dataset's own Append, Edit and Delete. It needs
    // the rows of AddBaseRows in place and logging switched on, as the log is what the caller
    // wants.
    void Apply(const TJSONArray &entries, TClientDataSet &ds, const TVeskoFieldDefs *defs)
    {
        TFieldMemo fieldsOf;
        for (const TJSONValue &e : entries.Values()) {
            const TJSONObject *entry = TDatasetJSONConverter::CheckIsJsonObject(&e, QStringLiteral("JSONObjectToDeltaDataset"));
            if (!entry || entry->Count() == 0)
                continue;
            const QString kind = entry->Pairs(0).Name;
            const TJSONObject *fields = TDatasetJSONConverter::CheckIsJsonObject(&entry->Pairs(0).Value,
                                                                                QStringLiteral("JSONObjectToDeltaDataset"));
            if (SameName(kind, QStringLiteral("insert"))) {
                if (!Allows(defs, tdfInsert)) {
                    Log(QStringLiteral("Attempt to insert row in non-insertable table; TableName=%1").arg(TableNameOf(defs, ds)), 2);
                    // A forbidden insert is logged and passed over along with its nested rows,
                    // while a forbidden update or delete raises and ends the whole run.
                    continue;
                }
                ds.Append();
                for (int i = 0; i < fields->Count(); ++i) {
                    const TJSONPair &p = fields->Pairs(i);
                    TField *f = fieldsOf.Of(ds, i, p.Name);
                    if (f->DataType() != ftDataSet)
                        f->SetValue(Decode(*f, p.Value));
                }
                // The nested rows go in while the new row is still being appended, before its
                // Post.
                ApplyNested(ds, *fields, defs);
                ds.Post();
            } else if (SameName(kind, QStringLiteral("update"))) {
                if (!Allows(defs, tdfUpdate))
                    throw Exception(QStringLiteral("Attempt to update row in non-updateable table; TableName=%1").arg(TableNameOf(defs, ds)));
                CheckOldValues(*fields, defs);
                // The search key holds the old values alone. A field that came without one takes
                // no part in the search.
                TJSONObject key;
                for (int i = 0; i < fields->Count(); ++i) {
                    const TJSONPair &p = fields->Pairs(i);
                    if (p.Value.IsObject())
                        if (const TJSONValue *old = p.Value.AsObject().Find(QStringLiteral("oldValue")))
                            key.AddPair(p.Name, *old);
                }
                FindRecord(ds, key);
                bool edited = false;
                for (int i = 0; i < fields->Count(); ++i) {
                    const TJSONPair &p = fields->Pairs(i);
                    if (!p.Value.IsObject())
                        continue;
                    const TJSONValue *nv = p.Value.AsObject().Find(QStringLiteral("newValue"));
                    if (!nv)
                        continue;
                    // Edit waits for the first newValue. An update that has none, for instance
                    // with nested changes alone, does not touch the parent row.
                    if (!edited)
                        ds.Edit();
                    edited = true;
                    TField *f = FieldOf(ds, p.Name);
                    f->SetValue(Decode(*f, *nv));
                }
                if (edited)
                    ds.Post();
                ApplyNested(ds, *fields, defs);
            } else if (SameName(kind, QStringLiteral("delete"))) {
                if (!Allows(defs, tdfDelete))
                    throw Exception(QStringLiteral("Attempt to delete row in non-deleteable table; TableName=%1").arg(TableNameOf(defs, ds)));
                // The fields of a delete or none entry serve as the key directly. A field that was
                // null is not in the entry, so it is not compared.
                FindRecord(ds, *fields);
                ds.Delete();
            } else if (SameName(kind, QStringLiteral("none"))) {
                FindRecord(ds, *fields);
                ApplyNested(ds, *fields, defs);
            } else {
                throw Exception(QStringLiteral("TDatasetJSONConverter.JSONObjectToDeltaDataset error: Expected none, insert, "
                                               "update or delete; found: ")
                                + kind);
            }
        }
    }
};

} // namespace

std::optional<TJSONPair> TDatasetJSONConverter::DeltaDatasetToJSON(TClientDataSet &Dataset, const QString &DatasetName)
{
    Dataset.CheckBrowseMode();
    if (Dataset.ChangeCount() == 0)
        return std::nullopt;
    const TRowStorePtr delta = Dataset.Delta()->Store();
    TJSONObject body;
    // An inserted row with Id 7 in "Orders" gives {"Orders": [{"insert": {"Id": 7}}]} as the body.
    body.AddPair(DatasetName, DeltaEntries(*delta));
    return TJSONPair{QStringLiteral("deltaDataset"), body};
}

TClientDataSet *TDatasetJSONConverter::JSONObjectToDeltaDataset(const TJSONObject &JSONObject, TClientDataSet &Dataset,
                                                                const TVeskoFieldDefs *VeskoFieldDefs)
{
    // Takes the object with or without the outer "deltaDataset" pair.
    const TJSONObject *body = &JSONObject;
    if (const TJSONValue *inner = JSONObject.Find(QStringLiteral("deltaDataset")))
        body = CheckIsJsonObject(inner, QStringLiteral("JSONObjectToDeltaDataset"));
    if (!body || body->Count() == 0)
        return nullptr;
    // The first pair holds the entries. Its name is not compared with Dataset; it just appears in
    // the error text.
    const TJSONArray *entries = CheckIsJsonArray(&body->Pairs(0).Value, QStringLiteral("JSONObjectToDeltaDataset"),
                                                 QStringLiteral("after ") + body->Pairs(0).Name);
    // Rows already in Dataset are dropped. An empty object has returned before this point and
    // leaves them alone.
    Dataset.EmptyDataSet();
    // A row (and a change) per entry at most: room at once for a large request.
    if (const TRowStorePtr store = Dataset.Store())
        store->ReserveLogged(size_t(entries->Count()));
    Applier applier;
    // The base rows must not be logged, or they would count as changes themselves. If they fail,
    // the caller's setting is put back and the exception goes on.
    const bool logging = Dataset.LogChanges();
    Dataset.SetLogChanges(false);
    try {
        applier.AddBaseRows(*entries, Dataset);
    } catch (...) {
        Dataset.SetLogChanges(logging);
        throw;
    }
    // Logging is on from here and stays on after the return, whatever the setting was before.
    Dataset.SetLogChanges(true);
    applier.Apply(*entries, Dataset, VeskoFieldDefs);
    // Apply leaves the cursor wherever the last entry took it.
    Dataset.First();
    return &Dataset;
}

bool TDatasetJSONConverter::DatasetFieldsModified(TDataSet &Dataset)
{
    // Stops at the first field reported as modified; a dataset without fields gives false.
    for (int i = 0; i < Dataset.FieldCount(); ++i)
        if (DatasetProcs::DeltaFieldModified(*Dataset.Fields(i)))
            return true;
    return false;
}
