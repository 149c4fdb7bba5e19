/*
 * Builds a tree of query parameter definitions and the parameter values that go with them. The Add
 * methods all end in Add, which appends one definition to the list; AddChild hangs a further list
 * below a definition. CreateParams must run after the definitions are added, because it is what
 * turns them into entries in Params, level by level. Lookups walk the same tree of definitions,
 * while HasValues and ResetValues pair each definition with its parameter by name.
 */
#include "foundation/dataset/VeskoParamDefs.h"

// Defined here and not in the header, where TVeskoParamDefs is only forward declared: the
// unique_ptr member needs the complete type to delete it.
TVeskoParamDef::TVeskoParamDef() = default;
TVeskoParamDef::~TVeskoParamDef() = default;

// Replaces the nested list. An owned list is deleted with this definition or by the next call; one
// that is not owned must outlive its use here. Do not pass the list already owned, since the reset
// below deletes it first.
void TVeskoParamDef::SetChildDefs(TVeskoParamDefs *defs, bool owned)
{
    m_childOwned.reset(owned ? defs : nullptr);
    m_childDefs = defs;
}

TVeskoParamDefs::TVeskoParamDefs() = default;
TVeskoParamDefs::~TVeskoParamDefs() = default;

// Names are unique without regard to case, but only within this list; a nested list may reuse
// them. The returned pointer stays valid as the list grows, because each definition is a separate
// heap object.
TVeskoParamDef *TVeskoParamDefs::Add(const QString &Name, TFieldType FieldType, const QVariantList &CheckValueList,
                                     bool IsValueList, const QString &DefaultValue)
{
    for (const auto &p : m_items)
        if (p->Name.compare(Name, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Duplicate Parameter Name: ") + Name);
    auto def = std::make_unique<TVeskoParamDef>();
    def->Name = Name;
    def->FieldType = FieldType;
    if (IsValueList)
        def->Flags = {tpfValueList};
    QStringList texts;
    // For ftInteger the values 1, 2 and 3 end up as the text "1,2,3".
    for (const QVariant &v : CheckValueList)
        texts << (FieldType == ftInteger ? QString::number(v.toLongLong()) : v.toString().left(1));
    def->CheckValueList = texts.join(QLatin1Char(','));
    def->DefaultValue = DefaultValue;
    m_items.push_back(std::move(def));
    return m_items.back().get();
}

TVeskoParamDef *TVeskoParamDefs::AddString(const QString &Name, bool IsValueList, const QString &DefaultValue)
{
    return Add(Name, ftString, {}, IsValueList, DefaultValue);
}

TVeskoParamDef *TVeskoParamDefs::AddBoolean(const QString &Name, bool IsValueList, const QString &DefaultValue)
{
    return Add(Name, ftBoolean, {}, IsValueList, DefaultValue);
}

TVeskoParamDef *TVeskoParamDefs::AddDate(const QString &Name, bool IsValueList)
{
    return Add(Name, ftDateTime, {}, IsValueList);
}

TVeskoParamDef *TVeskoParamDefs::AddInteger(const QString &Name, const QString &Min, const QString &Max,
                                            bool IsValueList, const QString &DefaultValue)
{
    // The limits are kept as text and are not compared with DefaultValue here.
    TVeskoParamDef *def = Add(Name, ftInteger, {}, IsValueList, DefaultValue);
    def->MinValue = Min;
    def->MaxValue = Max;
    return def;
}

TVeskoParamDef *TVeskoParamDefs::AddLargeInt(const QString &Name, const QString &Min, const QString &Max,
                                             bool IsValueList, const QString &DefaultValue)
{
    TVeskoParamDef *def = Add(Name, ftLargeint, {}, IsValueList, DefaultValue);
    def->MinValue = Min;
    def->MaxValue = Max;
    return def;
}

TVeskoParamDef *TVeskoParamDefs::AddStringCompare(const QString &Name, const QString &DefaultValue)
{
    // The range travels in the definition only; codes 9 and 10 are still used.
    TVeskoParamDef *def = AddInteger(Name, QStringLiteral("0"), QStringLiteral("8"), false, DefaultValue);
    def->Description = QStringLiteral("0=Ignore, 1=Equal, 2=Not Equal, 3=Blank, 4=Not Blank, 5=Starting With, "
                                      "6=Contains, 7=In, 8=Not In, 9=Not Starting With, 10=Not Containing");
    return def;
}

TVeskoParamDef *TVeskoParamDefs::CreateParam(TFieldType FieldType, const QString &Name, TParamType)
{
    return Add(Name, FieldType);
}

TVeskoParamDef *TVeskoParamDefs::AddChild(const QString &Name, TVeskoParamDefs *ChildParamDefs)
{
    TVeskoParamDef *def = Add(Name, ftDataSet);
    if (ChildParamDefs)
        def->SetChildDefs(ChildParamDefs, false);
    else
        def->SetChildDefs(new TVeskoParamDefs, true);
    return def;
}

// Can be called again after more definitions are added: existing parameters are kept, though their
// values are cleared at the end.
void TVeskoParamDefs::CreateParams()
{
    for (const auto &def : m_items) {
        if (def->ChildDefs()) {
            // A nested list creates its parameters in its own Params, so nothing is added to this
            // one for it.
            def->ChildDefs()->CreateParams();
            continue;
        }
        if (Params.FindParam(def->Name))
            continue;
        // A value list becomes ftString whatever its FieldType, so an ftInteger list is not held
        // to a single number.
        Params.CreateParam(def->Flags.Contains(tpfValueList) ? ftString : def->FieldType, def->Name, ptInput);
    }
    // No cascade is needed, as each nested CreateParams has already reset its own level.
    ResetValues(false);
}

// Searches this level first, then the nested lists depth first. ChildName is the name of the
// definition that led to this list. With ParentName "Orders", an "ID" at the top is passed over,
// and the "ID" in the list below "Orders" is returned.
TVeskoParamDef *TVeskoParamDefs::Lookup(const QString &Name, const QString &ParentName, bool IncludeChildren,
                                        const QString &ChildName) const
{
    for (const auto &p : m_items)
        if (p->Name.size() == Name.size() && p->Name.compare(Name, Qt::CaseInsensitive) == 0) {
            if (ParentName.isEmpty() || ParentName.compare(ChildName, Qt::CaseInsensitive) == 0)
                return p.get();
            // Names are unique in a list, so no later item can match; the search goes on below.
            break;
        }
    if (!IncludeChildren)
        return nullptr;
    for (const auto &p : m_items)
        if (p->FieldType == ftDataSet && p->ChildDefs())
            if (TVeskoParamDef *hit = p->ChildDefs()->Lookup(Name, ParentName, IncludeChildren, p->Name))
                return hit;
    return nullptr;
}

TVeskoParamDef *TVeskoParamDefs::ParamDefByName(const QString &Name, const QString &ParentName, bool IncludeChildren,
                                                const QString &ChildName) const
{
    TVeskoParamDef *def = Lookup(Name, ParentName, IncludeChildren, ChildName);
    if (!def)
        throw Exception(QStringLiteral("Param Not Found: ") + Name);
    return def;
}

TVeskoParamDef *TVeskoParamDefs::FindParam(const TVeskoParamDefs *ParamDefs, const QString &Name,
                                           const QString &ParentName, bool IncludeChildren, const QString &ChildName)
{
    return ParamDefs ? ParamDefs->Lookup(Name, ParentName, IncludeChildren, ChildName) : nullptr;
}

// Looks at this level only. A parameter that was not created yet counts as having no value, and a
// DefaultValue does not count either.
bool TVeskoParamDefs::HasValues() const
{
    for (const auto &def : m_items) {
        if (def->FieldType == ftDataSet)
            continue;
        const TParam *p = Params.FindParam(def->Name);
        if (p && !p->IsNull())
            return true;
    }
    return false;
}

// Clears values without putting DefaultValue in their place. Nested lists are touched only with
// Cascade.
void TVeskoParamDefs::ResetValues(bool Cascade)
{
    // The parameters were made in the order of the definitions.
    int next = 0;
    for (const auto &def : m_items) {
        if (def->FieldType == ftDataSet) {
            if (Cascade && def->ChildDefs())
                def->ChildDefs()->ResetValues(true);
            continue;
        }
        if (TParam *p = Params.FindParamFrom(def->Name, next))
            p->Clear();
    }
}
