#include "platform/dataset/DataSet.h"

#include "platform/dataset/ClientDataSet.h"

TDataSet::TDataSet() = default;
TDataSet::~TDataSet() = default;

TField *TDataSet::FindField(const QString &name) const
{
    if (!m_names)
        return nullptr;
    const QHash<QString, int> &positions = m_names->Positions;
    // Keys are upper case and callers mostly pass them so: try as given first.
    auto it = positions.constFind(name);
    if (it != positions.constEnd())
        return m_fields[size_t(*it)].get();
    auto alias = m_aliasIndex.constFind(name);
    if (alias != m_aliasIndex.constEnd())
        return m_fields[size_t(*alias)].get();
    it = positions.constFind(name.toUpper());
    if (it == positions.constEnd())
        return nullptr;
    m_aliasIndex.insert(name, *it);
    return m_fields[size_t(*it)].get();
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(m_name.isEmpty() ? QStringLiteral("Field '%1' not found").arg(name)
                                              : QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
    return f;
}

void TDataSet::ReadOnlyError() const
{
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::Edit() { ReadOnlyError(); }
void TDataSet::Insert() { ReadOnlyError(); }
void TDataSet::Append() { ReadOnlyError(); }
void TDataSet::Post() { ReadOnlyError(); }
void TDataSet::Cancel() {}
void TDataSet::Delete() { ReadOnlyError(); }
void TDataSet::SetFieldData(int, const QVariant &) { ReadOnlyError(); }
TClientDataSet *TDataSet::CreateNestedDataSet(TDataSetField *) { return nullptr; }

void TDataSet::BuildFields(const TFieldDefs &defs)
{
    // Nested datasets are built for every record they are opened on: the
    // name index comes with the definitions, and other spellings found
    // before stay while it is the same.
    std::shared_ptr<const TFieldDefs::TNameIndex> names = defs.NameIndex();
    if (names != m_names)
        ClearFields();
    else
        m_fields.clear();
    m_names = std::move(names);
    m_fields.reserve(size_t(defs.Count()));
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef &d = defs.Items(i);
        if (d.DataType == ftDataSet)
            m_fields.push_back(std::make_unique<TDataSetField>(this, i, d));
        else
            m_fields.push_back(std::make_unique<TField>(this, i, d));
    }
}

void TDataSet::ClearFields()
{
    m_fields.clear();
    m_names.reset();
    m_aliasIndex.clear();
}
