/*
 * Copies records between datasets, reads old and new values from deltas, and gives keys to
 * inserted rows. Single-record copies share a field map that the caller keeps, so names are looked
 * up once for many rows, and each value passes through CopiedValue. Whole-dataset copies first set
 * up or check the fields and then run CopyRows. Both key assignment and bulk copying write
 * straight to the row store where a post would do nothing more, and otherwise fall back to the
 * dataset's cursor with its edit and post cycle.
 */
#include "foundation/dataset/DatasetProcs.h"
#include "foundation/text/TextMemo.h"

#include "foundation/log/DebugLog.h"
#include "platform/dataset/FieldValue.h"

namespace DatasetProcs {

void LogLine(const QString &line, int priority)
{
    DebugLog().AddPriority(line, priority);
}

// Field lists may be broken over lines, so carriage returns and surrounding white space are
// dropped before names are compared in upper case.
static QString Normal(QString name)
{
    name.remove(QLatin1Char('\r'));
    return name.trimmed().toUpper();
}

// FieldMap[i] becomes the source index for target field i, or -1 where the target field is to be
// left alone. A map that is already filled is reused after a check of its size only, so the caller
// must clear it when the source, the target or the field lists change.
static void BuildFieldMap(TDataSet &Source, TDataSet &Target, const Misc::ParseStr &ExcludeFields,
                          const QString &IncludeFields, const QString &Prefix, IntArray &FieldMap)
{
    if (!FieldMap.empty()) {
        if (FieldMap.size() != size_t(Target.FieldCount()))
            throw Exception(QStringLiteral("CopyDatasetRecord: Invalid FieldMap"));
        return;
    }
    QStringList include;
    for (const QString &n : IncludeFields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        include << Normal(n);
    FieldMap.assign(size_t(Target.FieldCount()), -1);
    for (int i = 0; i < Target.FieldCount(); ++i) {
        TField *t = Target.Fields(i);
        const QString name = Normal(t->FieldName());
        // Nested tables are never mapped. An empty include list admits each other field, and an
        // exclusion wins over an inclusion.
        if (t->DataType() == ftDataSet || (!include.isEmpty() && !include.contains(name)) || ExcludeFields.FindField(name) > 0)
            continue;
        TField *s = nullptr;
        // Tries the longest prefix first: with prefix "AB" and field "Name" the order is AB_Name,
        // A_Name, then plain Name. A wanted field found under none of these is an error.
        for (qsizetype len = Prefix.size(); !s && len > 0; --len)
            s = Source.FindField(Prefix.left(len) + QLatin1Char('_') + t->FieldName());
        if (!s)
            s = Source.FindField(t->FieldName());
        if (!s)
            throw Exception(QStringLiteral("CopyDatasetRecord: Field Not Found: ") + Prefix + QLatin1Char(' ') + t->FieldName());
        FieldMap[size_t(i)] = s->Index();
    }
}

// Returns the value in the form the target field stores, so it can go to SetFieldData directly.
// SourceType is needed because the raw variant alone does not tell how its number or date is to be
// read.
QVariant CopiedValue(TFieldType SourceType, const QVariant &Value, const TField &Target, bool CopyNulls)
{
    const TFieldType type = Target.DataType();
    const bool isNull = VarIsNullOrUnassigned(Value);
    if (IsTextFieldType(type) && type != ftOraClob) {
        // CopyNulls turns a null into an empty string for text fields only; for other types a null
        // stays null.
        if (isNull)
            return CopyNulls ? FieldValue::Coerce(type, QString(), Target.FieldName()) : QVariant();
        // A string read as a string stays itself.
        if (SourceType == type && (type == ftString || type == ftWideString) && Value.typeId() == QMetaType::QString)
            return Value;
        return FieldValue::Coerce(type, FieldValue::ToString(SourceType, Value), Target.FieldName());
    }
    if (isNull)
        return QVariant();
    // A number already held as the field stores it reads as itself.
    if (SourceType == type) {
        // The variant's own type is checked too, as it may differ from what the field type stores;
        // such a value takes the conversion below.
        const int id = Value.typeId();
        if ((id == QMetaType::LongLong && type == ftLargeint) || (id == QMetaType::Double && type == ftFloat)
            || (id == QMetaType::Int && (type == ftInteger || type == ftSmallint)))
            return Value;
    }
    if (type == ftLargeint)
        return FieldValue::ToInt64(SourceType, Value);
    if (type == ftFloat) {
        double d = 0;
        try {
            d = FieldValue::ToDouble(SourceType, Value);
        } catch (const Exception &) {
            d = 0;  // a source that is no number copies as 0
        }
        return d;
    }
    return FieldValue::Coerce(type, Value, Target.FieldName());
}

// Appends the source's current row to Target. The result is true for a skipped row as well, so it
// does not tell whether a row was added.
bool CopyDatasetRecord(TDataSet &Source, TDataSet &Target, const Misc::ParseStr &ExcludeFields, const QString &IncludeFields,
                       const QString &Prefix, bool CopyEmptyRows, bool CopyNulls, IntArray &FieldMap)
{
    BuildFieldMap(Source, Target, ExcludeFields, IncludeFields, Prefix, FieldMap);

    if (!CopyEmptyRows) {
        bool anyMapped = false;
        bool allNull = true;
        for (qint32 s : FieldMap)
            if (s >= 0) {
                anyMapped = true;
                allNull = allNull && Source.Fields(s)->IsNull();
            }
        // With CopyNulls a row is skipped only when no field is mapped. Without it, a row whose
        // mapped fields are all null is skipped, and so is one with nothing mapped.
        if (CopyNulls ? !anyMapped : allNull)
            return true;
    }

    Target.Append();
    for (int i = 0; i < Target.FieldCount(); ++i) {
        const qint32 si = FieldMap[size_t(i)];
        if (si < 0)
            continue;
        // Already in the field's stored form: no second conversion.
        Target.SetFieldData(i, CopiedValue(Source.Fields(si)->DataType(), Source.GetFieldData(si), *Target.Fields(i), CopyNulls));
    }
    Target.Post();
    return true;
}

// Like CopyDatasetRecord, but puts the values into an array indexed by target field and adds no
// row. Slots of unmapped fields are not touched, so a reused array keeps what they held. Nulls
// stay null, for text too.
void ReadDatasetRecord(TDataSet &Source, TDataSet &Target, const Misc::ParseStr &ExcludeFields, const QString &IncludeFields,
                       IntArray &FieldMap, std::vector<QVariant> &Values)
{
    BuildFieldMap(Source, Target, ExcludeFields, IncludeFields, QString(), FieldMap);
    Values.resize(size_t(Target.FieldCount()));
    for (int i = 0; i < Target.FieldCount(); ++i) {
        const qint32 si = FieldMap[size_t(i)];
        if (si < 0)
            continue;
        Values[size_t(i)] = CopiedValue(Source.Fields(si)->DataType(), Source.GetFieldData(si), *Target.Fields(i), false);
    }
}

QString GetDeltaFieldValueAsString(TDataSet &Dataset, const QString &FieldName)
{
    TField *f = Dataset.FieldByName(FieldName);
    const QVariant newValue = f->NewValue();
    const QVariant oldValue = f->OldValue();
    // An unassigned new value means the field was not changed, so the old value still holds. With
    // old "A", an unassigned new value gives "A", while a new null gives an empty string.
    if (VarIsUnassigned(newValue) && !VarIsNullOrUnassigned(oldValue))
        return FieldValue::ToString(f->DataType(), oldValue);
    if (VarIsNullOrUnassigned(newValue))
        return QString();
    return FieldValue::ToString(f->DataType(), newValue);
}

qint64 GetDeltaFieldValueAsInteger(TDataSet &Dataset, const QString &FieldName)
{
    const QString text = GetDeltaFieldValueAsString(Dataset, FieldName);
    if (text.isEmpty())
        return 0;
    TField *f = Dataset.FieldByName(FieldName);
    // Currency and float keep their own type while the text is parsed, so a decimal part is
    // readable; other types are parsed as a large integer. An empty text has already returned 0.
    return FieldValue::ToInt64(f->DataType() == ftCurrency || f->DataType() == ftFloat ? f->DataType() : ftLargeint,
                               FieldValue::Coerce(f->DataType() == ftCurrency || f->DataType() == ftFloat ? f->DataType() : ftLargeint, text));
}

// Unassigned matches only unassigned, and null only null; the typed comparison is reached only
// with two real values.
static bool SameVariant(TFieldType type, const QVariant &a, const QVariant &b)
{
    const bool ua = VarIsUnassigned(a), ub = VarIsUnassigned(b);
    if (ua || ub)
        return ua == ub;
    const bool na = VarIsNullOrUnassigned(a), nb = VarIsNullOrUnassigned(b);
    if (na || nb)
        return na == nb;
    return FieldValue::Compare(type, a, b) == 0;
}

bool DeltaFieldModified(TField &f)
{
    const TFieldType type = f.DataType();
    if (type == ftDataSet)
        return false;
    const QVariant oldValue = f.OldValue();
    const QVariant newValue = f.NewValue();
    // Blob contents are not compared: a blob counts as modified as soon as it has a new value,
    // even an equal one.
    const bool candidate = type == ftBlob ? (!VarIsUnassigned(oldValue) || !VarIsUnassigned(newValue))
                                          : !SameVariant(type, oldValue, newValue);
    if (!candidate || VarIsUnassigned(newValue))
        return false;
    if (IsTextFieldType(type) && type != ftOraClob) {
        auto emptyText = [](const QVariant &v) {
            return VarIsUnassigned(v) || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty());
        };
        // An empty string where there was no old value, as in a new row, is not a change.
        if ((emptyText(oldValue) && VarIsUnassigned(newValue)) || (VarIsUnassigned(oldValue) && emptyText(newValue)))
            return false;
    }
    return true;
}

bool DeltaFieldModified(TDataSet &Dataset, const QString &FieldName)
{
    return DeltaFieldModified(*Dataset.FieldByName(FieldName));
}

namespace {
// A key as SetAsLargeInt stores it.
QVariant StoredKey(TFieldType Type, const QString &Name, qint64 Key)
{
    if (Type == ftLargeint || Type == ftFMTBcd)
        return QVariant(Key);
    // A currency key is passed on multiplied by 100, so key 12 goes in as 1200. Large integer and
    // BCD keys need no conversion.
    return FieldValue::Coerce(Type, Type == ftCurrency ? QVariant(Key * 100) : QVariant(Key), Name);
}

// Key written into a row as Edit, SetAsLargeInt and Post write it, with the
// checks a post makes.
void WriteRowKey(TRowStore &Store, int Row, int KeyField, qint64 Key)
{
    const TFieldDefs &defs = *Store.Defs;
    for (int f = 0; f < defs.Count(); ++f) {
        const TFieldDef &d = defs.Items(f);
        // The key field itself is exempt, since it is about to be filled. The check comes before
        // the write, so a row that fails it keeps its old key.
        if (f != KeyField && d.Required && d.DataType != ftDataSet && VarIsNullOrUnassigned(Store.Cell(Row, f)))
            throw EDatabaseError(QStringLiteral("Field '%1' must have a value").arg(d.Name));
    }
    const TFieldDef &key = defs.Items(KeyField);
    Store.SetDeltaCell(Row, KeyField, StoredKey(key.DataType, key.Name, Key));
}

// A delta keeps no change log and nobody watches its rows being posted: the
// keys go straight into the rows, with the checks a post makes, instead of
// through a cursor per nested table and row.
void AssignInsertedRowKeys(TRowStore &Store, const QString &FieldName, bool Recursive, qint64 Key)
{
    const TFieldDefs &defs = *Store.Defs;
    const std::shared_ptr<const TFieldDefs::TNameIndex> names = defs.NameIndex();
    int keyField = names->Find(QStringView(FieldName));
    // The index could not settle the name by itself, so the exact spelling is tried first and then
    // the upper-cased one. A result of -1 means this table lacks the field; its nested tables are
    // still searched.
    if (keyField == TFieldDefs::TNameIndex::Undecided) {
        auto at = names->Positions.constFind(FieldName);
        if (at == names->Positions.constEnd())
            at = names->Positions.constFind(TextMemo::Upper(FieldName));
        keyField = at == names->Positions.constEnd() ? -1 : *at;
    }
    // Writing a key changes a cell, never which rows there are or their order.
    for (size_t at = 0; at < Store.Order.size(); ++at) {
        const int row = Store.Order[at];
        if (keyField >= 0 && Store.Meta[size_t(row)].Status == usInserted) {
            // Keys of 0 or less count as placeholders: -1 is replaced, 57 stays. Each such row
            // receives the same Key, at every level.
            if (FieldValue::ToInt64(defs.Items(keyField).DataType, Store.Cell(row, keyField)) <= 0)
                WriteRowKey(Store, row, keyField, Key);
        }
        if (!Recursive)
            continue;
        for (int f = 0; f < defs.Count(); ++f) {
            if (defs.Items(f).DataType != ftDataSet)
                continue;
            // Held by the row's cell meanwhile: only the child's own cells change.
            if (TRowStore *child = Store.NestedAt(row, f))
                AssignInsertedRowKeys(*child, FieldName, true, Key);
        }
    }
}

// Whether a post through Dataset only writes its row: a delta in browse mode
// with no events, filter, index or read-only key. Asked after the cursor
// has moved, so a nested cursor's store is the one of its master's row.
bool PlainDeltaCursor(const TClientDataSet &Dataset, const QString &FieldName)
{
    const TRowStorePtr store = Dataset.Store();
    if (Dataset.State() != dsBrowse)
        return false;
    // Each of these would make a post do more than write the cell: call a handler, move or hide
    // the row, or refuse it.
    if (!store || !store->IsDelta || Dataset.ReadOnly || Dataset.Filtered() || !Dataset.IndexFieldNames().isEmpty() ||
        !Dataset.IndexName().isEmpty() || Dataset.BeforeEdit || Dataset.BeforePost || Dataset.AfterPost ||
        Dataset.AfterScroll)
        return false;
    // The fields' own flags are the ones a post checks.
    for (int i = 0; i < Dataset.FieldCount(); ++i) {
        const TField *f = Dataset.Fields(i);
        if (f->Required != store->Defs->Items(i).Required)
            return false;
    }
    const TField *key = Dataset.FindField(FieldName);
    // A missing key field is no obstacle, as nothing is then written at this level.
    return !key || !key->ReadOnly;
}
}

// Sets the key of the current row whatever its status or present key. The in-place write is tried
// only for a field of this very dataset; if it is refused, the normal edit cycle does the work and
// fires its events.
void SetRowKey(TClientDataSet &Dataset, TField &KeyField, qint64 Key)
{
    if (KeyField.DataSet() == &Dataset &&
        Dataset.WriteCellInPlace(KeyField.Index(), StoredKey(KeyField.DataType(), KeyField.FieldName(), Key)))
        return;
    Dataset.Edit();
    KeyField.SetAsLargeInt(Key);
    Dataset.Post();
}

// Tells whether the current row may have nested rows, without opening the nested dataset. False is
// certain; true is also the answer when it cannot be told, as during an edit or with no current
// row.
bool NestedRowsStored(TClientDataSet &Dataset, int Field)
{
    if (Dataset.State() != dsBrowse)
        return true;
    const TClientDataSet::TBookmark row = Dataset.GetBookmark();
    const TRowStorePtr store = Dataset.Store();
    if (row < 0 || !store)
        return true;
    // A row whose nested table was never asked for holds no store yet: its
    // nested dataset would open on a new empty one.
    const TRowStore *child = store->NestedAt(int(row), Field);
    return child && !child->Order.empty();
}

void AssignInsertedRowKeys(TClientDataSet &Dataset, const QString &FieldName, bool Recursive, qint64 Key)
{
    // Must come before the check below, which relies on the cursor having moved.
    Dataset.First();
    if (PlainDeltaCursor(Dataset, FieldName)) {
        AssignInsertedRowKeys(*Dataset.Store(), FieldName, Recursive, Key);
        Dataset.First();
        return;
    }
    // Bookmarks of the rows are collected before anything is posted, because with an index or
    // filter a post can move a row or take it out of view, and a walk by Next could then miss or
    // repeat rows.
    std::vector<TClientDataSet::TBookmark> rows;
    for (; !Dataset.Eof(); Dataset.Next())
        rows.push_back(Dataset.GetBookmark());
    TField *key = Dataset.FindField(FieldName);
    for (TClientDataSet::TBookmark b : rows) {
        Dataset.GotoBookmark(b);
        if (key && Dataset.UpdateStatus() == usInserted && key->AsLargeInt() <= 0) {
            Dataset.Edit();
            key->SetAsLargeInt(Key);
            Dataset.Post();
        }
        // The nested dataset shows the rows of the current master row, so this has to run while
        // the cursor stands on bookmark b.
        if (Recursive)
            for (int i = 0; i < Dataset.FieldCount(); ++i)
                if (Dataset.Fields(i)->DataType() == ftDataSet)
                    if (TClientDataSet *nested = static_cast<TDataSetField *>(Dataset.Fields(i))->NestedDataSet())
                        AssignInsertedRowKeys(*nested, FieldName, true, Key);
    }
    Dataset.First();
}

// Handles only the children of the master's current row, and only one level deep. As elsewhere,
// just inserted rows with a link of 0 or less are given the key.
void AssignInsertedChildKeys(TClientDataSet &Dataset, const QString &ChildDatasetField, const QString &LinkField, qint64 Key)
{
    TField *field = Dataset.FieldByName(ChildDatasetField);
    if (field->DataType() != ftDataSet)
        throw Exception(QStringLiteral("AssignInsertedChildKeys: %1 is not a nested dataset").arg(ChildDatasetField));
    TClientDataSet *nested = static_cast<TDataSetField *>(field)->NestedDataSet();
    std::vector<TClientDataSet::TBookmark> rows;
    // Starts at the nested cursor's present record, not at the first. A record number below 1,
    // with no current row, ends the loop at once.
    for (int r = nested->RecNo(); r >= 1 && r <= nested->RecordCount(); ++r) {
        nested->SetRecNo(r);
        rows.push_back(nested->GetBookmark());
    }
    TField *link = nested->FieldByName(LinkField);
    for (TClientDataSet::TBookmark b : rows) {
        if (b < 0)
            continue;
        nested->GotoBookmark(b);
        if (nested->UpdateStatus() == usInserted && link->AsLargeInt() <= 0) {
            nested->Edit();
            link->SetAsLargeInt(Key);
            nested->Post();
        }
    }
    nested->First();
}

// Copies name, type and size for each field and descends into nested tables, so the target gets
// the same fields at the same positions. The row copying below pairs fields by position and
// depends on that.
static void CopyDefs(TDataSet &source, TFieldDefs &defs)
{
    for (int i = 0; i < source.FieldCount(); ++i) {
        TField *f = source.Fields(i);
        TFieldDef &d = defs.Add(f->FieldName(), f->DataType(), f->Size());
        if (f->DataType() == ftDataSet)
            if (TClientDataSet *nested = static_cast<TDataSetField *>(f)->NestedDataSet())
                CopyDefs(*nested, d.ChildDefs());
    }
}

static void CopyNestedRows(TDataSet &source, TRowStore &store);

// The values of source's current row as a post through target's fields
// would keep them (defs and store are the target's); a nested table with
// rows gets a nested store of store, as the nested cursor's posts would
// make it, and one without rows none.
static void RowValuesOf(TDataSet &source, const TFieldDefs &defs, TRowStore &store, std::vector<QVariant> &values)
{
    for (int i = 0; i < source.FieldCount(); ++i) {
        const TFieldDef &d = defs.Items(i);
        TField *s = source.Fields(i);
        if (s->DataType() != ftDataSet) {
            values[size_t(i)] = FieldValue::Coerce(d.DataType, s->Value(), d.Name);
            continue;
        }
        TClientDataSet *from = static_cast<TDataSetField *>(s)->NestedDataSet();
        if (!from)
            continue;
        from->First();
        // The slot stays unassigned for an empty nested table, so no store is created for it.
        if (from->Eof())
            continue;
        const TRowStorePtr child = store.NewChildStore(i);
        CopyNestedRows(*from, *child);
        // The cell holds the child store through a shared pointer, which keeps it alive with the
        // row.
        values[size_t(i)] = QVariant::fromValue(child);
    }
}

static void CopyNestedRows(TDataSet &source, TRowStore &store)
{
    std::vector<QVariant> values;
    for (source.First(); !source.Eof(); source.Next()) {
        // Starts each row from blank values: the last ones were moved away, and a slot skipped by
        // RowValuesOf must not inherit a nested table from the row before.
        values.assign(size_t(store.FieldCount), QVariant());
        RowValuesOf(source, *store.Defs, store, values);
        store.PostInsert(std::move(values), int(store.Order.size()));
    }
}

// The rows, nested ones under their own row, go in together, each value as
// SetValue would keep it, without a cursor and an edit cycle per nested
// table and row: a module's records are most of what it sends.
static bool CopyStoredRows(TDataSet &source, TClientDataSet &target)
{
    // False means nothing was copied and the caller must use the cursor. A nested target is
    // excluded, since its rows belong under a master row.
    if (!target.BulkAppendable() || target.DataSetField())
        return false;
    source.First();
    if (source.Eof())
        return true;
    // Each call fills one row and moves the source on; returning false ends the append.
    target.AppendStoredRows([&](std::vector<QVariant> &values) {
        if (source.Eof())
            return false;
        TRowStore &store = *target.Store();
        RowValuesOf(source, *store.Defs, store, values);
        source.Next();
        return true;
    });
    return true;
}

static void CopyRows(TDataSet &source, TClientDataSet &target)
{
    if (CopyStoredRows(source, target))
        return;
    for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        for (int i = 0; i < source.FieldCount(); ++i) {
            TField *s = source.Fields(i);
            if (s->DataType() == ftDataSet) {
                TClientDataSet *from = static_cast<TDataSetField *>(s)->NestedDataSet();
                TClientDataSet *to = static_cast<TDataSetField *>(target.Fields(i))->NestedDataSet();
                // Nested rows are added while the master row is still being appended, so they
                // belong to it when it is posted.
                if (from && to)
                    CopyRows(*from, *to);
                continue;
            }
            target.Fields(i)->SetValue(s->Value());
        }
        target.Post();
    }
}

// Rebuilds Target from scratch with the fields and rows of Source. Both cursors end on the first
// row; the position Source had before is not restored.
TClientDataSet &CopyToClientDataset(TDataSet &Source, TClientDataSet &Target)
{
    Source.First();
    Target.Close();
    Target.FieldDefs().Clear();
    CopyDefs(Source, Target.FieldDefs());
    Target.CreateDataSet();
    // With logging off the copied rows count as original data. Otherwise each would appear as an
    // insert in the target's changes.
    Target.SetLogChanges(false);
    CopyRows(Source, Target);
    Target.SetLogChanges(true);
    Target.First();
    Source.First();
    return Target;
}

// Compares by position and includes case, type and size, at each nested level. A nested dataset
// that is missing on either side counts as a difference, because CopyRows would have nowhere to
// put its rows.
static bool SameFields(TDataSet &source, TDataSet &target)
{
    if (source.FieldCount() != target.FieldCount())
        return false;
    for (int i = 0; i < source.FieldCount(); ++i) {
        TField *s = source.Fields(i);
        TField *t = target.Fields(i);
        if (s->FieldName() != t->FieldName() || s->DataType() != t->DataType() || s->Size() != t->Size())
            return false;
        if (s->DataType() == ftDataSet) {
            TClientDataSet *from = static_cast<TDataSetField *>(s)->NestedDataSet();
            TClientDataSet *to = static_cast<TDataSetField *>(t)->NestedDataSet();
            if (!from || !to || !SameFields(*from, *to))
                return false;
        }
    }
    return true;
}

// Replaces the rows but keeps Target open with its existing fields, unlike CopyToClientDataset. On
// false, no row has been changed and neither main cursor moved, so the caller can still choose a
// full rebuild.
bool RefillClientDataset(TDataSet &Source, TClientDataSet &Target)
{
    if (!Target.Active() || !SameFields(Source, Target))
        return false;
    Source.First();
    Target.EmptyDataSet();
    Target.SetLogChanges(false);
    CopyRows(Source, Target);
    Target.SetLogChanges(true);
    Target.First();
    Source.First();
    return true;
}

} // namespace DatasetProcs
