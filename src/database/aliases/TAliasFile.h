#pragma once

#include "database/aliases/TExtAlias.h"
#include "platform/Exception.h"

#include <QList>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// One alias INI file: "VESKOALIAS.INI" (InterBase) or "VESKOORACLEALIAS.INI"
// in the local, global or network folder. Section "ALIASES" maps names to
// paths; a section per alias holds "Port" and "IBEventsEnabled". Names are
// found ignoring case, as Windows INI routines do.
class TAliasFile
{
public:
    TAliasFile(bool IsGlobal, TAliasDBType DBType);
    // altUnknown raises "Unknown FAliasLocType".
    TAliasFile(TAliasLocType LocType, TAliasDBType DBType);
    ~TAliasFile();

    TAliasDBType DBType() const { return m_dbType; }
    TAliasLocType LocType() const { return m_locType; }
    // False for a network store whose folder is not named.
    bool IsOpen() const { return m_file != nullptr; }
    QString FileName() const;

    bool AliasExists(const QString &AliasName);
    bool AddAlias(const QString &AliasName, const QString &Path, int Port, bool IBEventsEnabled);
    bool Add(const TExtAlias &E);
    bool ModifyAlias(const QString &TargetAliasName, const QString &AliasName, const QString &Path, int Port,
                     bool IBEventsEnabled);
    bool ModifyByName(const QString &AliasName, const TExtAlias &E);
    bool RenameAlias(const QString &OldAliasName, const QString &NewAliasName);
    bool DeleteByName(const QString &AliasName);
    QString GetAliasPath(const QString &AliasName);
    void ModifyPath(const QString &AliasName, const QString &Path);
    int GetAliasPort(const QString &AliasName);
    void ModifyPort(const QString &AliasName, int Port);
    bool GetAliasIBEventsEnabled(const QString &AliasName);
    void SetAliasIBEventsEnabled(const QString &AliasName, bool Value);
    bool GetAliasInfo(const QString &AliasName, TExtAlias &E);
    // Appends this store's aliases to L (the caller owns them); answers how many.
    int GetAliases(QList<TExtAlias> &L);
    int GetCount();

    static QString FileNameFor(TAliasDBType DBType);
    static QString GetGlobalAliasFileName(TAliasDBType DBType);
    static QString GetLocalAliasFileName(TAliasDBType DBType);
    // Empty when the local file names no network folder.
    static QString GetNetworkAliasFilePath(TAliasDBType DBType);
    static QString GetNetworkAliasFileName(TAliasDBType DBType);
    static bool FileExists(TAliasLocType LocType, TAliasDBType DBType);

private:
    void Open();
    QString FindKey(const QString &Group, const QString &Name);
    QString FindGroup(const QString &Name);
    void Sync();

    std::unique_ptr<QSettings> m_file;
    TAliasLocType m_locType;
    TAliasDBType m_dbType;
    QString m_networkFilePath;
};
