/*
 * Gives a dataset its fields, its lookup by name and its change notices, and refuses edits unless
 * a subclass overrides them. BuildFields constructs the fields in one memory block, in definition
 * order, so a position found in the shared name index is also the position in m_fields. FindField
 * tries its cheapest lookups first and remembers what the slower ones found. Changes reach
 * listeners through NotifyListeners, at once or, while controls are disabled, at the last
 * EnableControls.
 */
#include "platform/dataset/DataSet.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/TRememberedName.h"

#include <cstddef>
#include <map>
#include <new>

// Shared so that NotifyListeners can hold it past the dataset's end. Ids only grow and the map is
// sorted, so listeners are told in the order they registered.
struct TDataSet::TChangeListeners
{
    std::map<int, TChangeListener> Listeners;
    int LastId = 0;
    bool Pending = false;
};

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Goes first, so that DataChanged finds no list and tells nobody while the fields are torn
    // down.
    m_changeListeners.reset();
    DestroyFields();
    ::operator delete(m_fieldBlock);
}

TField *TDataSet::FindField(const QString &name) const
{
    if (!m_names)
        return nullptr;
    // Static text (QStringLiteral; the program makes no other QString over
    // foreign letters) is looked up once per name index.
    const bool literal = !name.data_ptr().isMutable() && !name.isEmpty();
    // Remembered by the address and length of the text, not its letters, so this holds only for
    // text that stays unchanged in place.
    if (literal) {
        const TRememberedName *r = TRememberedName::Find(m_names.get(), name.constData(), name.size(), false);
        if (r && size_t(r->Index) < m_fields.size())
            return m_fields[size_t(r->Index)];
    }
    // Plain ASCII names are found with letter case ignored in one pass.
    const int found = m_names->Find(QStringView(name));
    if (found >= 0) {
        if (literal)
            TRememberedName::Remember({m_names.get(), m_names->Serial, name.constData(), name.size(), found}, false);
        return m_fields[size_t(found)];
    }
    // Undecided sends the name on to the hash lookups; any other negative result means there is no
    // such field.
    if (found != TFieldDefs::TNameIndex::Undecided)
        return nullptr;
    const QHash<QString, int> &positions = m_names->Positions;
    // Keys are upper case and callers mostly pass them so: try as given first.
    auto it = positions.constFind(name);
    if (it != positions.constEnd())
        return m_fields[size_t(*it)];
    auto alias = m_aliasIndex.constFind(name);
    if (alias != m_aliasIndex.constEnd())
        return m_fields[size_t(*alias)];
    it = positions.constFind(name.toUpper());
    if (it == positions.constEnd())
        return nullptr;
    // Stores a position, not a field pointer, so it survives a rebuild on the same index. If
    // "Ärger" gets here, it is found as "ÄRGER", and next time the alias answers without toUpper.
    // Misses are not remembered.
    m_aliasIndex.insert(name, *it);
    return m_fields[size_t(*it)];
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
// Does nothing instead of raising: the base class never enters an edit that could be cancelled.
void TDataSet::Cancel() {}
void TDataSet::Delete() { ReadOnlyError(); }
void TDataSet::SetFieldData(int, QVariant) { ReadOnlyError(); }

// Unassigned comes out as null. With fields {2, -1, 0}, values[0] and values[2] are filled and
// values[1] is untouched.
void TDataSet::GetFieldValues(const std::vector<int> &fields, QVariant *values) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] < 0)
            continue;
        QVariant v = GetFieldData(fields[i]);
        values[i] = VarIsUnassigned(v) ? QVariant() : std::move(v);
    }
}

TClientDataSet *TDataSet::CreateNestedDataSet(TDataSetField *) { return nullptr; }

namespace {
// Rounds up to the strictest standard alignment so that the next field in the block starts
// aligned: with 16, a size of 72 gives 80, and 80 stays 80.
constexpr size_t FieldSlot(size_t size)
{
    return (size + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}
}

void TDataSet::BuildFields(const TFieldDefs &defs)
{
    // Nested datasets are built for every record they are opened on: the
    // name index comes with the definitions, and other spellings found
    // before stay while it is the same.
    std::shared_ptr<const TFieldDefs::TNameIndex> names = defs.NameIndex();
    if (names != m_names)
        ClearFields();
    else
        DestroyFields();
    m_names = std::move(names);
    size_t bytes = 0;
    for (int i = 0; i < defs.Count(); ++i)
        bytes += FieldSlot(defs.Items(i).DataType == ftDataSet ? sizeof(TDataSetField) : sizeof(TField));
    // The block only grows; a smaller set of fields reuses it. Both loops must choose the class by
    // the same test, or the fields would overrun the block.
    if (bytes > m_fieldBlockSize) {
        ::operator delete(m_fieldBlock);
        // Emptied before the allocation, so if new throws, the destructor doesn't free the old
        // block twice.
        m_fieldBlock = nullptr;
        m_fieldBlockSize = 0;
        m_fieldBlock = ::operator new(bytes);
        m_fieldBlockSize = bytes;
    }
    // With room reserved, push_back can't throw after a field is constructed and leave it unlisted
    // and never destroyed.
    m_fields.reserve(size_t(defs.Count()));
    auto *at = static_cast<std::byte *>(m_fieldBlock);
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef &d = defs.Items(i);
        if (d.DataType == ftDataSet) {
            m_fields.push_back(new (at) TDataSetField(this, i, d));
            at += FieldSlot(sizeof(TDataSetField));
        } else {
            m_fields.push_back(new (at) TField(this, i, d));
            at += FieldSlot(sizeof(TField));
        }
    }
}

// Ends the fields but keeps their memory, the names and the aliases for the next BuildFields.
void TDataSet::DestroyFields()
{
    // In field order, as the fields always went.
    for (TField *f : m_fields)
        f->~TField();
    m_fields.clear();
}

void TDataSet::ClearFields()
{
    DestroyFields();
    m_names.reset();
    m_aliasIndex.clear();
}

// Calls nest: after two DisableControls only the second EnableControls tells, once, however many
// changes came between. A surplus call is ignored.
void TDataSet::EnableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0 && m_changeListeners && m_changeListeners->Pending)
        NotifyListeners();
}

std::shared_ptr<void> TDataSet::ListenToChanges(TChangeListener listener)
{
    if (!m_changeListeners)
        m_changeListeners = std::make_shared<TChangeListeners>();
    const int id = ++m_changeListeners->LastId;
    m_changeListeners->Listeners.emplace(id, std::move(listener));
    std::weak_ptr<TChangeListeners> listeners = m_changeListeners;
    // The link exists for its deleter alone and points at null, so it tests false even while the
    // listener is registered. The weak pointer makes a late drop harmless.
    return std::shared_ptr<void>(nullptr, [listeners, id](void *) {
        if (const auto l = listeners.lock())
            l->Listeners.erase(id);
    });
}

// Needs m_changeListeners to be set; both callers test it.
void TDataSet::NotifyListeners()
{
    if (ControlsDisabled()) {
        m_changeListeners->Pending = true;
        return;
    }
    // A listener may drop itself or another one, or the dataset, while being told.
    const std::shared_ptr<TChangeListeners> keep = m_changeListeners;
    // Cleared before the calls, so a change made by a listener while controls are disabled can set
    // it again.
    keep->Pending = false;
    // Looking each id up again skips listeners dropped meanwhile; those added meanwhile wait for
    // the next change.
    std::vector<int> ids;
    for (const auto &entry : keep->Listeners)
        ids.push_back(entry.first);
    for (int id : ids)
        if (const auto it = keep->Listeners.find(id); it != keep->Listeners.end()) {
            // A copy, since a listener that drops its own link would otherwise destroy the
            // function it is running in.
            const TChangeListener tell = it->second;
            tell();
        }
}
