/*
 * Keeps aliases in one INI file through QSettings, with the path in the section ALIASES and the
 * port and events flag in a section named after the alias. The constructor picks the file by
 * location; a network file is found through the folder named in the local file, and m_file stays
 * null when none is named. FindKey and FindGroup turn a name in whatever case into its stored
 * spelling before a value is read. Methods that change the file sync at once, and the destructor
 * syncs again.
 */
#include "database/aliases/TAliasFile.h"

#include "database/aliases/AliasLocations.h"

#include <QDir>
#include <QFileInfo>

namespace
{
const QString Aliases = QStringLiteral("ALIASES");
const QString OtherSettings = QStringLiteral("ALIASES OTHER SETTINGS");
const QString NetworkPathKey = QStringLiteral("NETWORKPATH");
const QString PortKey = QStringLiteral("Port");
const QString EventsKey = QStringLiteral("IBEventsEnabled");
const int DefaultPort = 8090;

// Numbers count as well as the word true: 1 and 2 give true, 0 gives false. A missing value gives
// Default.
bool ReadBool(const QVariant &V, bool Default)
{
    if (!V.isValid())
        return Default;
    const QString s = V.toString().trimmed();
    if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const int n = s.toInt(&ok);
    return ok ? n != 0 : Default;
}

// Spaces around the number are dropped, so " 8091 " gives 8091; a missing value or text such as
// abc gives Default.
int ReadInt(const QVariant &V, int Default)
{
    bool ok = false;
    const int n = V.toString().trimmed().toInt(&ok);
    return V.isValid() && ok ? n : Default;
}
}

TAliasFile::TAliasFile(bool IsGlobal, TAliasDBType DBType)
    : m_locType(IsGlobal ? altGlobal : altLocal)
    , m_dbType(DBType)
{
    Open();
}

TAliasFile::TAliasFile(TAliasLocType LocType, TAliasDBType DBType)
    : m_locType(LocType)
    , m_dbType(DBType)
{
    // Checked before Open, whose switch would leave the store closed without an error.
    if (LocType != altLocal && LocType != altGlobal && LocType != altNetwork)
        throw Exception(QStringLiteral("Unknown FAliasLocType"));
    Open();
}

TAliasFile::~TAliasFile()
{
    Sync();
}

QString TAliasFile::FileNameFor(TAliasDBType DBType)
{
    return DBType == adtORACLE ? QStringLiteral("VESKOORACLEALIAS.INI") : QStringLiteral("VESKOALIAS.INI");
}

QString TAliasFile::GetLocalAliasFileName(TAliasDBType DBType)
{
    return AliasLocations::LocalFolder() + QLatin1Char('/') + FileNameFor(DBType);
}

QString TAliasFile::GetGlobalAliasFileName(TAliasDBType DBType)
{
    return AliasLocations::GlobalFolder() + QLatin1Char('/') + FileNameFor(DBType);
}

QString TAliasFile::GetNetworkAliasFilePath(TAliasDBType DBType)
{
    const QString local = GetLocalAliasFileName(DBType);
    // The network folder is named in the local file of the same database type, so without that
    // file there is no network store.
    if (!QFileInfo::exists(local))
        return QString();
    QSettings s(local, QSettings::IniFormat);
    s.beginGroup(OtherSettings);
    QString path;
    // The keys are compared one by one so that NetworkPath is found too; on some platforms
    // QSettings itself tells upper from lower case in INI files.
    for (const QString &k : s.childKeys())
        if (k.compare(NetworkPathKey, Qt::CaseInsensitive) == 0)
            path = s.value(k).toString().trimmed();
    if (path.isEmpty())
        return path;
    // The file name is appended directly, so the folder must end in a separator: /srv/alias
    // becomes /srv/alias/, while a closing backslash is kept as it is.
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    return path;
}

QString TAliasFile::GetNetworkAliasFileName(TAliasDBType DBType)
{
    const QString path = GetNetworkAliasFilePath(DBType);
    return path.isEmpty() ? QString() : path + FileNameFor(DBType);
}

bool TAliasFile::FileExists(TAliasLocType LocType, TAliasDBType DBType)
{
    QString name;
    switch (LocType) {
    case altLocal: name = GetLocalAliasFileName(DBType); break;
    case altGlobal: name = GetGlobalAliasFileName(DBType); break;
    case altNetwork: name = GetNetworkAliasFileName(DBType); break;
    default: break;
    }
    // The name stays empty for altUnknown and for a network store without a folder, and both
    // answer false.
    return !name.isEmpty() && QFileInfo::exists(name);
}

QString TAliasFile::FileName() const
{
    return m_file ? m_file->fileName() : QString();
}

// Creates the local or global folder when it is missing, but not the network one. A null m_file
// afterwards tells the other methods that there is no store to work on.
void TAliasFile::Open()
{
    QString name;
    switch (m_locType) {
    case altLocal:
        QDir().mkpath(AliasLocations::LocalFolder());
        name = GetLocalAliasFileName(m_dbType);
        break;
    case altGlobal:
        QDir().mkpath(AliasLocations::GlobalFolder());
        name = GetGlobalAliasFileName(m_dbType);
        break;
    case altNetwork:
        m_networkFilePath = GetNetworkAliasFilePath(m_dbType);
        if (!m_networkFilePath.isEmpty())
            name = m_networkFilePath + FileNameFor(m_dbType);
        break;
    default: break;
    }
    if (!name.isEmpty())
        m_file = std::make_unique<QSettings>(name, QSettings::IniFormat);
}

void TAliasFile::Sync()
{
    if (m_file)
        m_file->sync();
}

// Answers the key as the file spells it, or an empty string when the key or the store is missing.
// The group is closed again before returning because callers build full paths such as
// ALIASES/Demo, to which an open group would be prefixed.
QString TAliasFile::FindKey(const QString &Group, const QString &Name)
{
    if (!m_file)
        return QString();
    m_file->beginGroup(Group);
    const QStringList keys = m_file->childKeys();
    m_file->endGroup();
    for (const QString &k : keys)
        if (k.compare(Name, Qt::CaseInsensitive) == 0)
            return k;
    return QString();
}

// An alias may stand in ALIASES without a section of its own; readers then use the defaults, and
// writers start a section under the alias name.
QString TAliasFile::FindGroup(const QString &Name)
{
    if (!m_file)
        return QString();
    for (const QString &g : m_file->childGroups())
        if (g.compare(Name, Qt::CaseInsensitive) == 0)
            return g;
    return QString();
}

bool TAliasFile::AliasExists(const QString &AliasName)
{
    return !FindKey(Aliases, AliasName).isEmpty();
}

bool TAliasFile::AddAlias(const QString &AliasName, const QString &Path, int Port, bool IBEventsEnabled)
{
    if (!m_file || AliasName.isEmpty())
        return false;
    // An entry in another spelling is removed first, so adding Demo over DEMO leaves one entry in
    // ALIASES; an exact match is simply overwritten.
    const QString existing = FindKey(Aliases, AliasName);
    if (!existing.isEmpty() && existing != AliasName)
        m_file->remove(Aliases + QLatin1Char('/') + existing);
    m_file->setValue(Aliases + QLatin1Char('/') + AliasName, Path);
    // An existing section keeps its spelling, so the new port and flag land where FindGroup finds
    // them.
    QString group = FindGroup(AliasName);
    if (group.isEmpty())
        group = AliasName;
    m_file->setValue(group + QLatin1Char('/') + PortKey, Port);
    m_file->setValue(group + QLatin1Char('/') + EventsKey, IBEventsEnabled ? 1 : 0);
    Sync();
    // Read after the sync, which is when a failed write shows.
    return m_file->status() == QSettings::NoError;
}

bool TAliasFile::Add(const TExtAlias &E)
{
    return AddAlias(E.AliasName, E.Path, E.Port, E.IBEventsEnabled);
}

// Answers true for an open store even when it did not hold the name.
bool TAliasFile::DeleteByName(const QString &AliasName)
{
    if (!m_file)
        return false;
    const QString key = FindKey(Aliases, AliasName);
    if (!key.isEmpty())
        m_file->remove(Aliases + QLatin1Char('/') + key);
    const QString group = FindGroup(AliasName);
    if (!group.isEmpty()) {
        m_file->remove(group + QLatin1Char('/') + PortKey);
        m_file->remove(group + QLatin1Char('/') + EventsKey);
        // Other keys a user put there keep the section alive.
    }
    Sync();
    return true;
}

// The old definition is removed before the new one is written, so a changed name leaves nothing in
// ALIASES under the old one. An unknown TargetAliasName is no error: the call then only adds.
bool TAliasFile::ModifyAlias(const QString &TargetAliasName, const QString &AliasName, const QString &Path, int Port,
                             bool IBEventsEnabled)
{
    DeleteByName(TargetAliasName);
    return AddAlias(AliasName, Path, Port, IBEventsEnabled);
}

bool TAliasFile::ModifyByName(const QString &AliasName, const TExtAlias &E)
{
    return ModifyAlias(AliasName, E.AliasName, E.Path, E.Port, E.IBEventsEnabled);
}

bool TAliasFile::RenameAlias(const QString &OldAliasName, const QString &NewAliasName)
{
    TExtAlias e;
    // Read before ModifyAlias deletes it, so that path, port and flag reach the new name; an
    // unknown old name answers false and changes nothing.
    if (!GetAliasInfo(OldAliasName, e))
        return false;
    return ModifyAlias(OldAliasName, NewAliasName, e.Path, e.Port, e.IBEventsEnabled);
}

QString TAliasFile::GetAliasPath(const QString &AliasName)
{
    const QString key = FindKey(Aliases, AliasName);
    // The key is also empty when there is no store, so m_file is not used while null.
    return key.isEmpty() ? QString() : m_file->value(Aliases + QLatin1Char('/') + key).toString();
}

void TAliasFile::ModifyPath(const QString &AliasName, const QString &Path)
{
    if (!m_file)
        return;
    QString key = FindKey(Aliases, AliasName);
    // An unknown alias is created with its path alone; as long as it has no section, it reads as
    // port 8090 with events enabled.
    m_file->setValue(Aliases + QLatin1Char('/') + (key.isEmpty() ? AliasName : key), Path);
    Sync();
}

// DefaultPort stands in for a missing section, a missing Port and a value that is no number.
int TAliasFile::GetAliasPort(const QString &AliasName)
{
    const QString group = FindGroup(AliasName);
    if (group.isEmpty())
        return DefaultPort;
    const QString key = FindKey(group, PortKey);
    return key.isEmpty() ? DefaultPort : ReadInt(m_file->value(group + QLatin1Char('/') + key), DefaultPort);
}

void TAliasFile::ModifyPort(const QString &AliasName, int Port)
{
    if (!m_file)
        return;
    QString group = FindGroup(AliasName);
    m_file->setValue((group.isEmpty() ? AliasName : group) + QLatin1Char('/') + PortKey, Port);
    Sync();
}

bool TAliasFile::GetAliasIBEventsEnabled(const QString &AliasName)
{
    const QString group = FindGroup(AliasName);
    if (group.isEmpty())
        return true;
    const QString key = FindKey(group, EventsKey);
    return key.isEmpty() || ReadBool(m_file->value(group + QLatin1Char('/') + key), true);
}

void TAliasFile::SetAliasIBEventsEnabled(const QString &AliasName, bool Value)
{
    if (!m_file)
        return;
    QString group = FindGroup(AliasName);
    m_file->setValue((group.isEmpty() ? AliasName : group) + QLatin1Char('/') + EventsKey, Value ? 1 : 0);
    Sync();
}

bool TAliasFile::GetAliasInfo(const QString &AliasName, TExtAlias &E)
{
    const QString key = FindKey(Aliases, AliasName);
    if (key.isEmpty())
        return false;
    // The stored spelling goes into E, not the caller's: asking for demo where the file has Demo
    // gives Demo. An unknown name leaves E untouched.
    E.AliasName = key;
    E.Path = GetAliasPath(key);
    E.Port = GetAliasPort(key);
    E.IBEventsEnabled = GetAliasIBEventsEnabled(key);
    E.AliasLocType = m_locType;
    return true;
}

int TAliasFile::GetAliases(QList<TExtAlias> &L)
{
    if (!m_file)
        return 0;
    // The names are collected and the group closed before GetAliasInfo runs, since it opens
    // ALIASES from the root itself.
    m_file->beginGroup(Aliases);
    const QStringList names = m_file->childKeys();
    m_file->endGroup();
    for (const QString &name : names) {
        TExtAlias e;
        GetAliasInfo(name, e);
        L.append(e);
    }
    return static_cast<int>(names.size());
}

int TAliasFile::GetCount()
{
    if (!m_file)
        return 0;
    m_file->beginGroup(Aliases);
    const int n = static_cast<int>(m_file->childKeys().size());
    m_file->endGroup();
    return n;
}
