/*
 * Keeps aliases in two settings stores, the user's and the machine's, with m_globalAliases
 * choosing which one Reg() hands to the other methods. A lookup first goes through FindValue,
 * which ignores case and returns the stored spelling, and SubKeyPath builds on that to reach an
 * alias's port and events settings. Each change ends in Sync(), so it is on disk before the method
 * returns. Moving an alias between the stores is a copy under the flipped flag followed by a
 * delete under the original one.
 */
#include "database/aliases/TAliasRegistry.h"

#include "platform/Exception.h"

namespace
{
// Both database types share this root and the flag sits directly under it, so one flag per store
// covers InterBase and Oracle alike.
const QString AliasesRoot = QStringLiteral("Software/VESKO/ALIASES");
const QString ExportedFlag = QStringLiteral("IBEXPORTED");
}

TAliasRegistry::TAliasRegistry(TAliasDBType DBType)
    : m_dbType(DBType)
    , m_user(RegistryStore::Open(RegistryStore::TRoot::CurrentUser))
    , m_machine(RegistryStore::Open(RegistryStore::TRoot::LocalMachine))
{
}

TAliasRegistry::~TAliasRegistry()
{
    Sync();
}

QString TAliasRegistry::AliasKey(TAliasDBType DBType)
{
    return AliasesRoot + (DBType == adtORACLE ? QStringLiteral("/ORACLE") : QStringLiteral("/INTERBASE"));
}

// QSettings separates groups with "/", so an alias named srv\main keeps its settings in the nested
// groups srv/main.
QString TAliasRegistry::SubKeyName(const QString &AliasName)
{
    QString s = AliasName;
    return s.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// The settings subkey of an alias, spelt as the stored name is: keys here
// are case-sensitive, the names users type are not.
QString TAliasRegistry::SubKeyPath(const QString &AliasName)
{
    // With "Main" stored, asking for "MAIN" gives ".../INTERBASE/Main". A name not found is used
    // as given, so the result depends on whether the alias value exists at the time of the call.
    const QString existing = FindValue(AliasName);
    return AliasKey(m_dbType) + QLatin1Char('/') + SubKeyName(existing.isEmpty() ? AliasName : existing);
}

QSettings &TAliasRegistry::Reg()
{
    return m_globalAliases ? *m_machine : *m_user;
}

// QSettings::sync() writes pending changes and also picks up those made by other processes. Both
// stores are synced, whichever is selected.
void TAliasRegistry::Sync()
{
    m_user->sync();
    m_machine->sync();
}

int TAliasRegistry::AliasCount()
{
    QStringList l;
    GetAliasNames(l);
    return static_cast<int>(l.size());
}

bool TAliasRegistry::IsIBExported()
{
    // Read where SetIBExported wrote it, so each root is imported once.
    return Reg().value(AliasesRoot + QLatin1Char('/') + ExportedFlag, false).toBool();
}

void TAliasRegistry::SetIBExported(bool Value)
{
    Reg().setValue(AliasesRoot + QLatin1Char('/') + ExportedFlag, Value);
    Sync();
}

// Returns the stored spelling, or an empty string when nothing matches. If two names differ only
// in case, the first one listed wins.
QString TAliasRegistry::FindValue(const QString &AliasName)
{
    QStringList names;
    GetAliasNames(names);
    for (const QString &n : names)
        if (n.compare(AliasName, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

bool TAliasRegistry::AliasExists(const QString &AliasName)
{
    return !FindValue(AliasName).isEmpty();
}

// Writes the path alone and takes the name's case literally, without FindValue. The overload with
// a port clears a differently spelt entry before calling this.
bool TAliasRegistry::AddAlias(const QString &AliasName, const QString &Path)
{
    if (AliasName.isEmpty())
        return false;
    Reg().setValue(AliasKey(m_dbType) + QLatin1Char('/') + AliasName, Path);
    Sync();
    return Reg().status() == QSettings::NoError;
}

bool TAliasRegistry::AddAlias(const QString &AliasName, const QString &Path, int Port, bool IBEventsEnabled)
{
    if (AliasName.isEmpty())
        return false;
    // Adding "MAIN" over a stored "Main" would otherwise leave two values, and FindValue could
    // return the old one. QSettings::remove also drops whatever lies beneath the key.
    const QString existing = FindValue(AliasName);
    if (!existing.isEmpty())
        Reg().remove(AliasKey(m_dbType) + QLatin1Char('/') + existing);
    if (!AddAlias(AliasName, Path))
        return false;
    // Worked out after the value is written, so that SubKeyPath finds the new spelling.
    const QString sub = SubKeyPath(AliasName) + QLatin1Char('/');
    Reg().setValue(sub + QStringLiteral("Port"), Port);
    Reg().setValue(sub + QStringLiteral("IBEventsEnabled"), IBEventsEnabled);
    Sync();
    return Reg().status() == QSettings::NoError;
}

// False only means that the type's key is absent from the selected store. An unknown alias is
// created rather than refused, and a known one keeps its stored spelling.
bool TAliasRegistry::ModifyPath(const QString &AliasName, const QString &Path)
{
    if (!RegistryStore::KeyExists(Reg(), AliasKey(m_dbType)))
        return false;
    const QString existing = FindValue(AliasName);
    Reg().setValue(AliasKey(m_dbType) + QLatin1Char('/') + (existing.isEmpty() ? AliasName : existing), Path);
    Sync();
    return true;
}

bool TAliasRegistry::ModifyPort(const QString &AliasName, int Port)
{
    Reg().setValue(SubKeyPath(AliasName) + QStringLiteral("/Port"), Port);
    Sync();
    return true;
}

bool TAliasRegistry::ModifyIBEventsEnabled(const QString &AliasName, bool Value)
{
    Reg().setValue(SubKeyPath(AliasName) + QStringLiteral("/IBEventsEnabled"),
                   Value);
    Sync();
    return true;
}

bool TAliasRegistry::ModifyAliasName(const QString &OldName, const QString &NewName)
{
    const QString existing = FindValue(OldName);
    if (existing.isEmpty())
        return false;
    const QString key = AliasKey(m_dbType) + QLatin1Char('/');
    const QString path = Reg().value(key + existing).toString();
    Reg().remove(key + existing);
    Reg().setValue(key + NewName, path);
    Sync();
    return true;
}

bool TAliasRegistry::DeleteAlias(const QString &AliasName)
{
    if (!RegistryStore::KeyExists(Reg(), AliasKey(m_dbType)))
        return false;
    // Must come before the value is removed: afterwards FindValue finds nothing, and deleting
    // "MAIN" would miss the settings stored under "Main".
    const QString sub = SubKeyPath(AliasName);
    const QString existing = FindValue(AliasName);
    if (!existing.isEmpty())
        Reg().remove(AliasKey(m_dbType) + QLatin1Char('/') + existing);
    // The settings subkey, under the name with "/" for "\".
    Reg().remove(sub + QStringLiteral("/Port"));
    Reg().remove(sub + QStringLiteral("/IBEventsEnabled"));
    Sync();
    return true;
}

void TAliasRegistry::GetAliasNames(QStringList &L)
{
    L.clear();
    // childKeys() lists values and not groups, so the settings subkeys don't show up as aliases.
    // The group must be closed again because the other methods pass full paths.
    Reg().beginGroup(AliasKey(m_dbType));
    L = Reg().childKeys();
    Reg().endGroup();
}

QString TAliasRegistry::GetAliasPath(const QString &AliasName)
{
    const QString existing = FindValue(AliasName);
    return existing.isEmpty() ? QString() : Reg().value(AliasKey(m_dbType) + QLatin1Char('/') + existing).toString();
}

int TAliasRegistry::GetAliasPort(const QString &AliasName)
{
    bool ok = false;
    const int n = Reg()
                      .value(SubKeyPath(AliasName) + QStringLiteral("/Port"))
                      .toInt(&ok);
    // A missing or non-numeric port falls back to 8090, the same default as in TExtAlias.
    return ok ? n : 8090;
}

bool TAliasRegistry::GetAliasIBEventsEnabled(const QString &AliasName)
{
    return Reg()
        .value(SubKeyPath(AliasName) + QStringLiteral("/IBEventsEnabled"), true)
        .toBool();
}

void TAliasRegistry::ToggleGlobalForAlias(const QString &AliasName)
{
    const bool wasGlobal = m_globalAliases;
    // All three settings are read before the flag flips, since afterwards Reg() points at the
    // destination store.
    const QString path = GetAliasPath(AliasName);
    const int port = GetAliasPort(AliasName);
    const bool events = GetAliasIBEventsEnabled(AliasName);
    m_globalAliases = !wasGlobal;
    const bool written = AddAlias(AliasName, path, port, events);
    // Restored before the check, so a failed write leaves the object on its original store with
    // the source alias still in place. DeleteAlias below relies on this too, or it would remove
    // the new copy.
    m_globalAliases = wasGlobal;
    if (!written)
        throw Exception(QStringLiteral("Alias move failed"));
    DeleteAlias(AliasName);
}

void TAliasRegistry::MoveAliasGlobal(const QString &AliasName)
{
    if (m_globalAliases)
        throw Exception(AliasName + QStringLiteral(" is already a global alias."));
    ToggleGlobalForAlias(AliasName);
}

void TAliasRegistry::MoveAliasLocal(const QString &AliasName)
{
    if (!m_globalAliases)
        throw Exception(AliasName + QStringLiteral(" is already a local alias."));
    ToggleGlobalForAlias(AliasName);
}
