/*
 * Builds descriptions of database tables and derives column lists from them. The Add methods fill
 * a list of field definitions, where a dataset field carries a further list for its nested table,
 * so a description is a tree. Flags decide most of the outcome: the setters and Add methods set
 * them, and the GetNon... methods turn them into comma lists of names, in the form
 * GenerateFieldList takes for its include and exclude arguments. A nested list has to be attached
 * to its parent before AddRelation can recognise the link between them.
 */
#include "foundation/dataset/VeskoFieldDefs.h"

#include "foundation/text/ParseStr.h"

namespace {

bool SameName(const QString &a, const QString &b)
{
    // Case folding goes character for character: names of other lengths
    // never match, and most names a search passes differ in length.
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// A comma list split by the program's field splitter; carriage returns do not count.
Misc::ParseStr NameList(const QString &commaList)
{
    QString text = commaList.toUpper();
    text.remove(QLatin1Char('\r'));
    Misc::ParseStr list;
    list.Parse(text, QStringLiteral(","));
    return list;
}

bool Listed(const Misc::ParseStr &list, const QString &name)
{
    QString n = name;
    n.remove(QLatin1Char('\r'));
    return list.FindField(n) > 0;
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// TVeskoFieldDefs at that point, and the unique_ptr to the nested list needs the complete type to
// delete it.
TVeskoFieldDef::TVeskoFieldDef() = default;
TVeskoFieldDef::~TVeskoFieldDef() = default;

void TVeskoFieldDef::SetSQL(const QString &sql)
{
    m_sql = sql;
    // The flag puts the field into both GetNonInsertFields and GetNonUpdateFields, so an
    // expression is read but not offered for writing.
    if (!sql.isEmpty())
        Flags.Include(tffSelectOnly);
}

void TVeskoFieldDef::SetDBFieldName(const QString &name)
{
    m_dbFieldName = name;
    if (!name.isEmpty())
        Flags.Include(tffSelectOnly);
}

void TVeskoFieldDef::SetGeneratorName(const QString &name)
{
    m_generatorName = name;
    if (!name.isEmpty()) {
        // Insert-only places the field in GetNonUpdateFields: a generated value is written with
        // the new row and left out of later updates.
        Flags.Include(tffInsertOnly);
        Flags.Include(tffAutoAssign);
    }
}

void TVeskoFieldDef::SetChildDefs(TVeskoFieldDefs *defs, bool owned)
{
    // A list owned so far is deleted here, so pointers to it, such as one returned by AddChild,
    // must not be used afterwards. With owned false the caller keeps ownership, and the list has
    // to outlive this field.
    m_childOwned.reset(owned ? defs : nullptr);
    m_childDefs = defs;
}

QVariant TVeskoFieldDef::Value(TDataSet &SourceDS) const
{
    if (OnCalcValue)
        return OnCalcValue(SourceDS);
    return SourceDS.FieldByName(Name)->Value();
}

TVeskoFieldDefs::TVeskoFieldDefs() = default;
TVeskoFieldDefs::~TVeskoFieldDefs() = default;

TVeskoFieldDef *TVeskoFieldDefs::Add(const QString &Name, TFieldType DataType, const QString &TableAlias,
                                     const QString &SQL, const QString &DisplayName)
{
    // Names are unique within one list regardless of case: after "Id", adding "ID" throws and
    // leaves the list as it was. A nested list may reuse the names of its parent.
    for (const auto &f : m_items)
        if (SameName(f->Name, Name))
            throw Exception(QStringLiteral("Duplicate Field Def Name: ") + Name);
    auto def = std::make_unique<TVeskoFieldDef>();
    def->Name = Name;
    def->DataType = DataType;
    // The list's alias is copied at this moment, so changing it later does not reach fields that
    // already took a non-empty one.
    def->TableAlias = TableAlias.isEmpty() ? this->TableAlias : TableAlias;
    // A dataset field gets an empty nested list of its own straight away, which is why AddChild
    // can use ChildDefs() without a check.
    if (DataType == ftDataSet) {
        auto child = new TVeskoFieldDefs;
        child->SetName(Name);
        def->SetChildDefs(child, true);
    }
    def->SetSQL(SQL);
    def->DisplayName = DisplayName;
    def->ParentTable = this;
    // The vector holds pointers to the definitions, so the address returned here stays good while
    // the list grows.
    m_items.push_back(std::move(def));
    return m_items.back().get();
}

TVeskoFieldDef *TVeskoFieldDefs::Add(const QString &Name, TFieldType DataType, TVeskoFieldFlagsSet Flags,
                                     const QString &TableAlias, const QString &SQL)
{
    TVeskoFieldDef *def = Add(Name, DataType, TableAlias, SQL, QString());
    // The sets are joined because Add may already have set tffSelectOnly for an expression; plain
    // assignment would lose it.
    def->Flags = def->Flags + Flags;
    return def;
}

static void CheckStringSize(const QString &name, qint32 size)
{
    if (size == 0)
        throw Exception(QStringLiteral("TVeskoFieldDefs.Add Error: Size Must Be non-Zero for String DataType, ") + name);
}

TVeskoFieldDef *TVeskoFieldDefs::AddString(const QString &Name, qint32 Size, const QString &TableAlias,
                                           const QString &SQL, const QString &DisplayName)
{
    // Checked before Add, so a rejected field leaves nothing behind in the list.
    CheckStringSize(Name, Size);
    TVeskoFieldDef *def = Add(Name, ftString, TableAlias, SQL, DisplayName);
    def->Size = Size;
    return def;
}

TVeskoFieldDef *TVeskoFieldDefs::AddString(const QString &Name, qint32 Size, TVeskoFieldFlagsSet Flags,
                                           const QString &TableAlias, const QString &SQL)
{
    CheckStringSize(Name, Size);
    TVeskoFieldDef *def = Add(Name, ftString, TableAlias, SQL, QString());
    def->Size = Size;
    // Replaces what Add set as well, so a caller that passes SQL and wants tffSelectOnly has to
    // include it in Flags.
    def->Flags = Flags;
    return def;
}

TVeskoFieldDef *TVeskoFieldDefs::AddAgencyLinkNo()
{
    return Add(QStringLiteral("agency_LinkNo"), ftInteger, TVeskoFieldFlagsSet{tffInsertOnly, tffHidden});
}

TVeskoFieldDef *TVeskoFieldDefs::AddGeneratorField(const QString &FieldName, const QString &GenName)
{
    TVeskoFieldDef *def = Add(FieldName, ftLargeint, TVeskoFieldFlagsSet{tffPKField});
    def->SetGeneratorName(GenName);
    // The first generator field also names the generator of the whole list; later ones, or a name
    // set beforehand, leave it alone.
    if (GeneratorName.isEmpty())
        GeneratorName = GenName;
    return def;
}

TVeskoFieldDef *TVeskoFieldDefs::AddYNField(const QString &Name, const QString &TableAlias, const QString &SQL)
{
    TVeskoFieldDef *def = AddString(Name, 1, TVeskoFieldFlagsSet{}, TableAlias, SQL);
    def->CheckValueList = QStringLiteral("N,Y");
    def->DefaultValue = QStringLiteral("N");
    return def;
}

TVeskoFieldDef *TVeskoFieldDefs::AddEncryptedField(const QString &Name, const QString &TableAlias, const QString &SQL)
{
    // Hidden only lists the field in GetHiddenFields; GenerateFieldList does not look at that flag
    // and still selects the column.
    return Add(Name, ftBlob, TVeskoFieldFlagsSet{tffHidden, tffEncrypted}, TableAlias, SQL);
}

TVeskoFieldDefs *TVeskoFieldDefs::AddChild(const QString &Name)
{
    TVeskoFieldDef *def = Add(Name, ftDataSet);
    // The nested list starts with a copy of this list's dataset flags, so set them before calling
    // AddChild. LinkChild copies none, and the linked list keeps its own.
    def->ChildDefs()->Flags = Flags;
    return def->ChildDefs();
}

TVeskoFieldDefs *TVeskoFieldDefs::LinkChild(TVeskoFieldDefs *ChildFieldDefs)
{
    TVeskoFieldDef *def = Add(ChildFieldDefs->Name(), ftDataSet);
    // Frees the empty list that Add has just created and puts the caller's list in its place.
    def->SetChildDefs(ChildFieldDefs, false);
    return ChildFieldDefs;
}

TVeskoFieldDef *TVeskoFieldDefs::AddRelation(const QString &Name, TVeskoFieldDef *ParentField)
{
    TVeskoFieldDef *def = Add(Name, ftLargeint, TVeskoFieldFlagsSet{tffRequired, tffInsertOnly, tffFKField});
    def->ParentField = ParentField;
    // The relation counts as nested only if the parent field's table already holds this very list
    // as a child. Attach it with AddChild or LinkChild first; otherwise tffNested stays off.
    if (ParentField && ParentField->ParentTable) {
        const TVeskoFieldDefs *parentList = ParentField->ParentTable;
        for (int i = 0; i < parentList->Count(); ++i)
            if (parentList->Items(i)->DataType == ftDataSet && parentList->Items(i)->ChildDefs() == this) {
                def->Flags.Include(tffNested);
                break;
            }
    }
    return def;
}

TVeskoFieldDef *TVeskoFieldDefs::AddRelation(const QString &Name, const QString &ParentTableName,
                                             const QString &ParentFieldName)
{
    // Without tffInsertOnly, unlike the other overload, this key stays out of GetNonUpdateFields
    // and can be changed by an update.
    TVeskoFieldDef *def = Add(Name, ftLargeint, TVeskoFieldFlagsSet{tffFKField});
    def->ParentTableName = ParentTableName;
    def->ParentFieldName = ParentFieldName.isEmpty() ? Name : ParentFieldName;
    return def;
}

TVeskoFieldDef *TVeskoFieldDefs::FindField(const QString &Name, const QString &ParentName, const QString &ChildName) const
{
    for (const auto &f : m_items)
        if (SameName(f->Name, Name)) {
            // ChildName is the dataset field through which this list was reached, empty at the
            // top. FindField("ID", "Items") therefore passes over a top-level ID, then descends
            // into Items with ChildName "Items" and returns the ID found there.
            if (ParentName.isEmpty() || SameName(ParentName, ChildName))
                return f.get();
            // Names are unique in a list, so no later entry can match; the search goes on in the
            // nested lists, depth first.
            break;
        }
    for (const auto &f : m_items)
        if (f->DataType == ftDataSet && f->ChildDefs())
            if (TVeskoFieldDef *hit = f->ChildDefs()->FindField(Name, ParentName, f->Name))
                return hit;
    return nullptr;
}

QString TVeskoFieldDefs::GetFieldsByFlags(TVeskoFieldFlagsSet Flags) const
{
    QStringList names;
    // One shared flag is enough for a field to be named. Names keep the order of the list, and no
    // match gives an empty string.
    for (const auto &f : m_items)
        if (f->Flags.Intersects(Flags))
            names << f->Name;
    return names.join(QLatin1Char(','));
}

QString TVeskoFieldDefs::GetPrimaryKeyFields() const { return GetFieldsByFlags({tffPKField}); }
QString TVeskoFieldDefs::GetNonSelectFields() const { return GetFieldsByFlags({tffCalculated, tffNoSelect}); }
QString TVeskoFieldDefs::GetHiddenFields() const { return GetFieldsByFlags({tffHidden}); }

QString TVeskoFieldDefs::GetNonInsertFields() const
{
    return GetFieldsByFlags({tffUpdateOnly, tffCalculated, tffSelectOnly, tffCustom});
}

QString TVeskoFieldDefs::GetNonUpdateFields() const
{
    return GetFieldsByFlags({tffInsertOnly, tffPKField, tffCalculated, tffDefault, tffUpdateCustom, tffSelectOnly, tffCustom});
}

void TVeskoFieldDefs::PopulateFieldDefs(const TVeskoFieldDefs &VeskoFieldDefs, TFieldDefs &FieldDefs, bool MapMemoToClob)
{
    for (int i = 0; i < VeskoFieldDefs.Count(); ++i) {
        const TVeskoFieldDef *f = VeskoFieldDefs.Items(i);
        if (f->DataType == ftDataSet) {
            TFieldDef &d = FieldDefs.Add(f->Name, ftDataSet);
            // Nested tables are filled with MapMemoToClob off, so only memo fields of the
            // outermost table become ftOraClob.
            if (f->ChildDefs())
                PopulateFieldDefs(*f->ChildDefs(), d.ChildDefs(), false);
        } else if (MapMemoToClob && (f->DataType == ftMemo || f->DataType == ftWideMemo)) {
            FieldDefs.Add(f->Name, ftOraClob, f->Size);
        } else {
            FieldDefs.Add(f->Name, f->DataType, f->Size);
        }
    }
}

QString TVeskoFieldDefs::GenerateFieldList(const TVeskoFieldDefs &VeskoFieldDefs, const QString &ChildDatasetName,
                                           bool IncludeTableAlias, const QString &Prefix,
                                           const QString &IncludeFieldNames, const QString &ExcludeFieldNames,
                                           TFieldTypeSet ExcludeFieldTypes, bool UseDistinctSQL)
{
    const TVeskoFieldDefs *source = &VeskoFieldDefs;
    if (!ChildDatasetName.isEmpty()) {
        const TVeskoFieldDef *childField = VeskoFieldDefs.FindField(ChildDatasetName);
        if (!childField || !childField->ChildDefs())
            throw Exception(QStringLiteral("TVeskoFieldDefs.GenerateFieldList Error: Child Dataset Not Found, ")
                            + ChildDatasetName);
        source = childField->ChildDefs();
    }
    const Misc::ParseStr include = NameList(IncludeFieldNames);
    const Misc::ParseStr exclude = NameList(ExcludeFieldNames);
    // An absent include list means every field, so it must be told apart from a list that matches
    // nothing; blanks alone count as absent.
    const bool includeGiven = !IncludeFieldNames.trimmed().isEmpty();
    const bool excludeGiven = !ExcludeFieldNames.trimmed().isEmpty();
    QStringList items;
    for (int i = 0; i < source->Count(); ++i) {
        const TVeskoFieldDef *f = source->Items(i);
        if (f->DataType == ftDataSet || ExcludeFieldTypes.Contains(f->DataType))
            continue;
        if (includeGiven && !Listed(include, f->Name))
            continue;
        if (excludeGiven && Listed(exclude, f->Name))
            continue;
        // Applies even to a field the include list names.
        if (f->Flags.Intersects({tffCalculated, tffNoSelect}))
            continue;
        const QString expression = UseDistinctSQL && !f->DistinctSQL.isEmpty() ? f->DistinctSQL : f->SQL();

        QString alias = f->Name;
        if (source->UseUniqueNames && !ChildDatasetName.isEmpty()) {
            const qsizetype n = f->Name.size();
            // Prefixing the child name keeps its columns distinct from the parent's, within 30
            // characters. Qty in Items becomes Items_Qty; a 20-character name leaves room for 8
            // characters of the child name, giving 8 + 1 + 20 = 29. From 30 characters on, the
            // name is cut and stands alone.
            alias = n >= 30 ? f->Name.left(30)
                            : ChildDatasetName.left(qMax<qsizetype>(0, 28 - n)) + QLatin1Char('_') + f->Name.left(28);
        }
        // Expressions belong to a SELECT only; with a prefix the field falls through to its column
        // name.
        if (Prefix.isEmpty() && !expression.isEmpty()) {
            items << expression + QLatin1Char(' ') + alias;
            continue;
        }
        const QString column = f->DBFieldName().isEmpty() ? f->Name : f->DBFieldName();
        QString qualified = column;
        if (IncludeTableAlias) {
            const QString tableAlias = !f->TableAlias.isEmpty() ? f->TableAlias : source->TableAlias;
            if (!tableAlias.isEmpty())
                qualified = tableAlias + QLatin1Char('.') + column;
        }
        // An alias is written only if it differs by more than case: column CUST_NO of field CustNo
        // with table alias C gives "C.CUST_NO CustNo".
        if (!SameName(alias, column))
            items << qualified + QLatin1Char(' ') + alias;
        else if (!Prefix.isEmpty())
            items << Prefix + qualified;
        else
            items << qualified;
    }
    return items.join(QLatin1Char(','));
}
