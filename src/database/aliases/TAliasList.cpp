/*
 * Holds a snapshot of the aliases found in the INI files or in the registry, as UseFile decides,
 * and edits those stores. RefreshList fills the snapshot, after importing registry aliases where a
 * file-based list still needs it, and sorts it by name; an index or entry pointer should not be
 * kept across a refresh or deletion. An entry supplies the name and location, while the getters
 * for path, port and events flag go back to the store through ReadSetting. Their setters write
 * through WriteSetting and then refresh.
 */
#include "database/aliases/TAliasList.h"

#include "database/aliases/TAliasFile.h"
#include "database/aliases/TAliasRegistry.h"
#include "platform/Exception.h"

#include <algorithm>

// The list starts empty; RefreshList must run before aliases are looked up.
TAliasList::TAliasList(bool UseFile, TAliasDBType AliasDBType)
    : m_isFileBased(UseFile)
    , m_dbType(AliasDBType)
{
}

TAliasList::~TAliasList() = default;

void TAliasList::ClearList()
{
    m_list.clear();
}

void TAliasList::Append(const TExtAlias &E)
{
    // Allocated one by one, so a pointer from Entry survives growth and sorting of m_list, though
    // not ClearList.
    m_list.push_back(std::make_unique<TExtAlias>(E));
}

// Raises on a bad index, for callers about to use the entry; Entry answers null instead.
TExtAlias &TAliasList::At(int Index)
{
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return *m_list[static_cast<size_t>(Index)];
}

const TExtAlias *TAliasList::Entry(int Index) const
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return m_list[static_cast<size_t>(Index)].get();
}

// Copies registry aliases into the file of one location. An existing file ends it at once, so the
// registry does not overwrite later edits; the exported mark ends it too when the file is gone, so
// deleted aliases do not come back.
void TAliasList::ImportFromRegistry(TAliasLocType LocType)
{
    if (TAliasFile::FileExists(LocType, m_dbType))
        return;
    TAliasRegistry reg(m_dbType);
    reg.SetGlobalAliases(LocType == altGlobal);
    if (reg.IsIBExported())
        return;
    QStringList names;
    reg.GetAliasNames(names);
    std::sort(names.begin(), names.end());
    if (!names.isEmpty()) {
        TAliasFile file(LocType, m_dbType);
        for (const QString &n : names)
            file.AddAlias(n, reg.GetAliasPath(n), reg.GetAliasPort(n), reg.GetAliasIBEventsEnabled(n));
    } else if (LocType == altGlobal) {
        // Nothing to import: the machine's settings are left as they are (a
        // desktop user writes only to the user's own).
        return;
    }
    // For the user's own aliases the mark is set even when there were none to copy.
    reg.SetIBExported(true);
}

void TAliasList::RefreshList()
{
    if (m_isFileBased) {
        // Both imports come before the reading loop, so freshly imported aliases are part of this
        // same snapshot.
        ImportFromRegistry(altLocal);
        ImportFromRegistry(altGlobal);
        ClearList();
        // Equal names keep this order after the sort, so in a file-based list IndexOfAliasName
        // meets a global alias before its local twin.
        for (TAliasLocType loc : {altGlobal, altLocal, altNetwork}) {
            TAliasFile file(loc, m_dbType);
            QList<TExtAlias> l;
            file.GetAliases(l);
            for (const TExtAlias &e : l)
                Append(e);
        }
    } else {
        ClearList();
        // Local comes first here, so a registry list puts the local twin ahead of the global one.
        for (bool global : {false, true}) {
            TAliasRegistry reg(m_dbType);
            reg.SetGlobalAliases(global);
            QStringList names;
            reg.GetAliasNames(names);
            for (const QString &n : names) {
                TExtAlias e;
                e.AliasName = n;
                e.Path = reg.GetAliasPath(n);
                e.Port = reg.GetAliasPort(n);
                e.IBEventsEnabled = reg.GetAliasIBEventsEnabled(n);
                e.AliasLocType = global ? altGlobal : altLocal;
                Append(e);
            }
        }
    }
    // Case is ignored, so Demo and DEMO end up side by side, which GetAliasDisplayNames needs to
    // spot twins. The sort must be stable to keep twins in the order in which their stores were
    // read.
    std::stable_sort(m_list.begin(), m_list.end(), [](const auto &a, const auto &b) {
        return a->AliasName.compare(b->AliasName, Qt::CaseInsensitive) < 0;
    });
}

// Objects, when given, runs parallel to L: the same position in both is the same alias. Its
// pointers belong to this list and are dead after the next refresh.
void TAliasList::GetAliasDisplayNames(QStringList &L, QList<const TExtAlias *> *Objects)
{
    RefreshList();
    L.clear();
    if (Objects)
        Objects->clear();
    for (int i = 0; i < Count(); ++i) {
        const TExtAlias &e = *m_list[static_cast<size_t>(i)];
        // In a sorted list the two neighbours are enough to find a twin: Demo in both the global
        // and the local file is shown as Demo (global) and Demo (local), while a name held once
        // stays bare.
        const bool twin =
            (i > 0 && m_list[static_cast<size_t>(i - 1)]->AliasName.compare(e.AliasName, Qt::CaseInsensitive) == 0)
            || (i + 1 < Count()
                && m_list[static_cast<size_t>(i + 1)]->AliasName.compare(e.AliasName, Qt::CaseInsensitive) == 0);
        QString name = e.AliasName;
        if (twin) {
            switch (e.AliasLocType) {
            case altGlobal: name += QStringLiteral(" (global)"); break;
            case altLocal: name += QStringLiteral(" (local)"); break;
            case altNetwork: name += QStringLiteral(" (network)"); break;
            default: break;
            }
        }
        L.append(name);
        if (Objects)
            Objects->append(&e);
    }
}

// Of several entries with the same name, the first in list order is answered.
int TAliasList::IndexOfAliasName(const QString &AliasName) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_list[static_cast<size_t>(i)]->AliasName.compare(AliasName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The same name in another location is no match; the -1 lets a caller try the next location, as
// FindAliasPath does with local and then global.
int TAliasList::IndexOfAliasNameGlobal(const QString &AliasName, TAliasLocType LocType) const
{
    for (int i = 0; i < Count(); ++i) {
        const TExtAlias &e = *m_list[static_cast<size_t>(i)];
        if (e.AliasLocType == LocType && e.AliasName.compare(AliasName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TAliasList::IndexOfAliasNameGlobal(const QString &AliasName, bool IsGlobal) const
{
    return IndexOfAliasNameGlobal(AliasName, IsGlobal ? altGlobal : altLocal);
}

// An unknown name gives an empty path, whereas GetAliasPath raises on a bad index.
QString TAliasList::GetPathForAliasName(const QString &AliasName)
{
    const int i = IndexOfAliasName(AliasName);
    return i < 0 ? QString() : GetAliasPath(i);
}

QString TAliasList::GetPathForAliasNameGlobal(const QString &AliasName, TAliasLocType LocType)
{
    const int i = IndexOfAliasNameGlobal(AliasName, LocType);
    return i < 0 ? QString() : GetAliasPath(i);
}

QString TAliasList::GetPathForExtAlias(const TExtAlias &E)
{
    return GetPathForAliasNameGlobal(E.AliasName, E.AliasLocType);
}

int TAliasList::AddAlias(bool IsGlobal, const QString &Alias, const QString &Path, int Port, bool IBEventsEnabled)
{
    if (!m_isFileBased)
        return -1;
    // DeleteFromLocation counts 0 as local and 1 as global, so a new global alias removes its
    // local namesake and a local one the global. A network namesake stays.
    DeleteFromLocation(Alias, IsGlobal ? 0 : 1);
    TAliasFile file(IsGlobal, m_dbType);
    if (!file.AddAlias(Alias, Path, Port, IBEventsEnabled))
        return -1;
    TExtAlias e{Alias, Path, Port, IBEventsEnabled, IsGlobal ? altGlobal : altLocal};
    Append(e);
    // The entry was appended without a new sort, so this index holds only until the list is
    // refreshed or an entry is deleted.
    return Count() - 1;
}

// LocTypeID is 0 for local, 1 for global and 2 for network. The argument's type picks the
// overload: true and 1 both mean global, but only 1 also removes a network namesake.
int TAliasList::AddAlias(int LocTypeID, const QString &Alias, const QString &Path, int Port, bool IBEventsEnabled)
{
    if (!m_isFileBased)
        return -1;
    static const TAliasLocType byId[] = {altLocal, altGlobal, altNetwork};
    // Checked before the deletions below, so a bad id changes nothing.
    if (LocTypeID < 0 || LocTypeID > 2)
        throw Exception(QStringLiteral("Unknown FAliasLocType"));
    for (int other = 0; other < 3; ++other)
        if (other != LocTypeID)
            DeleteFromLocation(Alias, other);
    TAliasFile file(byId[LocTypeID], m_dbType);
    if (!file.AddAlias(Alias, Path, Port, IBEventsEnabled))
        return -1;
    TExtAlias e{Alias, Path, Port, IBEventsEnabled, byId[LocTypeID]};
    Append(e);
    return Count() - 1;
}

// Removes the alias from the store's file and from the snapshot, and answers true when either held
// it.
bool TAliasList::DeleteFromLocation(const QString &AliasName, int Which)
{
    static const TAliasLocType byId[] = {altLocal, altGlobal, altNetwork};
    if (Which < 0 || Which > 2)
        return false;
    const TAliasLocType loc = byId[Which];
    // The file may hold it though the snapshot is older.
    TAliasFile file(loc, m_dbType);
    const bool inFile = file.AliasExists(AliasName);
    if (inFile)
        file.DeleteByName(AliasName);
    const int i = IndexOfAliasNameGlobal(AliasName, loc);
    // Later entries move down by one, so indexes taken before this call may point to another
    // alias.
    if (i >= 0)
        m_list.erase(m_list.begin() + i);
    return inFile || i >= 0;
}

bool TAliasList::DeleteFromFile(const QString &AliasName, bool IsGlobal)
{
    return DeleteFromLocation(AliasName, IsGlobal ? 1 : 0);
}

// Works on the registry alone; the snapshot keeps its entry until RefreshList.
bool TAliasList::DeleteFromRegistry(const QString &AliasName, bool IsGlobal)
{
    TAliasRegistry reg(m_dbType);
    reg.SetGlobalAliases(IsGlobal);
    return reg.DeleteAlias(AliasName);
}

bool TAliasList::DeleteAlias(const QString &Alias, bool IsGlobal)
{
    if (!m_isFileBased)
        return false;
    return DeleteFromFile(Alias, IsGlobal);
}

bool TAliasList::RemoveGlobal(const QString &AliasName)
{
    return m_isFileBased && DeleteFromLocation(AliasName, 1);
}

bool TAliasList::RemoveAllLocal(const QString &AliasName)
{
    return m_isFileBased && DeleteFromLocation(AliasName, 0);
}

bool TAliasList::RemoveNetwork(const QString &AliasName)
{
    return m_isFileBased && DeleteFromLocation(AliasName, 2);
}

bool TAliasList::AnyLocalAliasExist(const QString &AliasName)
{
    // The store itself is asked, so the answer does not depend on an earlier RefreshList.
    if (m_isFileBased)
        return TAliasFile(altLocal, m_dbType).AliasExists(AliasName);
    // Only the current user's hive is reachable here.
    TAliasRegistry reg(m_dbType);
    return reg.AliasExists(AliasName);
}

QString TAliasList::GetAliasName(int Index) const
{
    const TExtAlias *e = Entry(Index);
    return e ? e->AliasName : QString();
}

namespace
{
void RefuseNetworkInRegistry(const TExtAlias &E, const char *Routine)
{
    // The registry side knows only local and global, so altUnknown is refused here with the same
    // text as a network alias.
    if (E.AliasLocType != altLocal && E.AliasLocType != altGlobal)
        throw Exception(QStringLiteral("Invalid call to %1 for Alias NETWORK type").arg(QLatin1String(Routine)));
}

// Reads one setting of an entry from the store the list is built on.
template <class R>
R ReadSetting(const TExtAlias &E, bool FileBased, TAliasDBType DBType, const char *Routine,
              R (TAliasFile::*FromFile)(const QString &), R (TAliasRegistry::*FromReg)(const QString &))
{
    // FromFile and FromReg point to the matching getter of each class. The file object lives for
    // this one call, so the value is what the store holds now, not what the snapshot remembers.
    if (FileBased)
        return (TAliasFile(E.AliasLocType, DBType).*FromFile)(E.AliasName);
    RefuseNetworkInRegistry(E, Routine);
    TAliasRegistry reg(DBType);
    reg.SetGlobalAliases(E.AliasLocType == altGlobal);
    return (reg.*FromReg)(E.AliasName);
}

// Writes one setting: the registry first (a refusal there is ignored), then
// the file of a file-based list.
template <class V, class RR, class FR>
void WriteSetting(const TExtAlias &E, bool FileBased, TAliasDBType DBType, const char *Routine, const V &Value,
                  RR (TAliasRegistry::*ToReg)(const QString &, V), FR (TAliasFile::*ToFile)(const QString &, V))
{
    // The refusal of a network alias is raised inside the try as well, so for such an alias the
    // registry is left out and the file step still runs.
    try {
        RefuseNetworkInRegistry(E, Routine);
        TAliasRegistry reg(DBType);
        reg.SetGlobalAliases(E.AliasLocType == altGlobal);
        (reg.*ToReg)(E.AliasName, Value);
    } catch (const Exception &) {
    }
    if (FileBased && ToFile)
        (TAliasFile(E.AliasLocType, DBType).*ToFile)(E.AliasName, Value);
}
}

QString TAliasList::GetAliasPath(int Index)
{
    return ReadSetting(At(Index), m_isFileBased, m_dbType, "GetAliasPathFromReg", &TAliasFile::GetAliasPath,
                       &TAliasRegistry::GetAliasPath);
}

int TAliasList::GetAliasPort(int Index)
{
    return ReadSetting(At(Index), m_isFileBased, m_dbType, "GetAliasPortFromReg", &TAliasFile::GetAliasPort,
                       &TAliasRegistry::GetAliasPort);
}

bool TAliasList::GetAliasIBEventsEnabled(int Index)
{
    return ReadSetting(At(Index), m_isFileBased, m_dbType, "GetAliasIBEventsEnabledFromReg",
                       &TAliasFile::GetAliasIBEventsEnabled, &TAliasRegistry::GetAliasIBEventsEnabled);
}

void TAliasList::SetAliasPath(int Index, const QString &Path)
{
    // V is named because it cannot be deduced: the text argument would make it QString, the member
    // pointers const QString &.
    WriteSetting<const QString &>(At(Index), m_isFileBased, m_dbType, "SetAliasPathFromReg", Path,
                                  &TAliasRegistry::ModifyPath, &TAliasFile::ModifyPath);
    // Until this refresh the snapshot still holds the old path.
    RefreshList();
}

void TAliasList::SetAliasPort(int Index, int Port)
{
    const TExtAlias e = At(Index);
    // A network file keeps no port of its own.
    const bool toFile = e.AliasLocType == altLocal || e.AliasLocType == altGlobal;
    // For a network alias toFile is false and the registry step refuses it, so nothing is written
    // and no exception reaches the caller.
    WriteSetting<int>(e, m_isFileBased && toFile, m_dbType, "SetAliasPortFromReg", Port, &TAliasRegistry::ModifyPort,
                      &TAliasFile::ModifyPort);
    RefreshList();
}

void TAliasList::SetAliasIBEventsEnabled(int Index, bool Value)
{
    WriteSetting<bool>(At(Index), m_isFileBased, m_dbType, "SetAliasIBEventsEnabledFromReg", Value,
                       &TAliasRegistry::ModifyIBEventsEnabled, &TAliasFile::SetAliasIBEventsEnabled);
    RefreshList();
}

// A bad index gives altUnknown, so GetAliasIsGlobal answers false for it.
TAliasLocType TAliasList::GetAliasLocType(int Index) const
{
    const TExtAlias *e = Entry(Index);
    return e ? e->AliasLocType : altUnknown;
}

// Changes the snapshot only: no store is written, and the next RefreshList brings back the stored
// location.
void TAliasList::SetAliasLocType(int Index, TAliasLocType Value)
{
    At(Index).AliasLocType = Value;
}

bool TAliasList::GetAliasIsGlobal(int Index) const
{
    return GetAliasLocType(Index) == altGlobal;
}

void TAliasList::SetAliasIsGlobal(int Index, bool Value)
{
    const TExtAlias e = At(Index);
    if (e.AliasLocType != altLocal && e.AliasLocType != altGlobal)
        throw Exception(QStringLiteral("Invalid call to SetAliasIsGlobal for Alias NETWORK type"));
    if (Value != (e.AliasLocType == altGlobal)) {
        if (m_isFileBased) {
            // Moved between the files, so the definition is never lost.
            TAliasFile from(e.AliasLocType, m_dbType);
            TExtAlias def;
            // The definition is read from the file, so port and flag move along with the path. If
            // the file no longer has the alias, nothing is moved and the refresh below drops the
            // entry.
            if (from.GetAliasInfo(e.AliasName, def)) {
                TAliasFile to(Value ? altGlobal : altLocal, m_dbType);
                // Added to the new file before it leaves the old one; a failed write raises here
                // with the old definition still in place.
                if (!to.Add(def))
                    throw Exception(QStringLiteral("Alias move failed"));
                from.DeleteByName(e.AliasName);
            }
        } else {
            TAliasRegistry reg(m_dbType);
            reg.SetGlobalAliases(e.AliasLocType == altGlobal);
            reg.ToggleGlobalForAlias(e.AliasName);
        }
    }
    RefreshList();
}

// Depends only on the database type: a registry-based list answers too, and the file need not
// exist.
QString TAliasList::GetGlobalAliasFileName() const
{
    return TAliasFile::GetGlobalAliasFileName(m_dbType);
}

QString TAliasList::GetLocalAliasFileName() const
{
    return TAliasFile::GetLocalAliasFileName(m_dbType);
}

QString TAliasList::GetNetworkAliasFileName() const
{
    return TAliasFile::GetNetworkAliasFileName(m_dbType);
}

QString TAliasList::GetNetworkAliasFilePath() const
{
    return TAliasFile::GetNetworkAliasFilePath(m_dbType);
}
