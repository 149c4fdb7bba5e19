#pragma once

#include "database/aliases/TExtAlias.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

// All alias definitions of one database type, merged and sorted by name. A
// file-based list reads the global, local and network INI files (importing
// the registry into a missing file once); a registry-based list reads the
// user's and the machine's registry roots. The list is a snapshot rebuilt by
// RefreshList() and by every per-entry write.
class TAliasList
{
public:
    TAliasList(bool UseFile, TAliasDBType AliasDBType);
    virtual ~TAliasList();

    int Count() const { return static_cast<int>(m_list.size()); }
    bool IsFileBased() const { return m_isFileBased; }
    TAliasDBType DBType() const { return m_dbType; }

    void RefreshList();
    // Names for the login form; equal names get " (global)", " (local)" or
    // " (network)". Objects, when given, receive each line's entry.
    void GetAliasDisplayNames(QStringList &L, QList<const TExtAlias *> *Objects = nullptr);
    const TExtAlias *Entry(int Index) const;

    int IndexOfAliasName(const QString &AliasName) const;
    int IndexOfAliasNameGlobal(const QString &AliasName, TAliasLocType LocType) const;
    int IndexOfAliasNameGlobal(const QString &AliasName, bool IsGlobal) const;
    QString GetPathForAliasName(const QString &AliasName);
    QString GetPathForAliasNameGlobal(const QString &AliasName, TAliasLocType LocType);
    QString GetPathForExtAlias(const TExtAlias &E);

    virtual int AddAlias(bool IsGlobal, const QString &Alias, const QString &Path, int Port = 8090,
                         bool IBEventsEnabled = true);
    virtual int AddAlias(int LocTypeID, const QString &Alias, const QString &Path, int Port = 8090,
                         bool IBEventsEnabled = true);
    virtual bool DeleteAlias(const QString &Alias, bool IsGlobal);
    bool RemoveGlobal(const QString &AliasName);
    bool RemoveAllLocal(const QString &AliasName);
    bool RemoveNetwork(const QString &AliasName);
    bool AnyLocalAliasExist(const QString &AliasName);

    QString GetAliasName(int Index) const;
    QString GetAliasPath(int Index);
    void SetAliasPath(int Index, const QString &Path);
    int GetAliasPort(int Index);
    void SetAliasPort(int Index, int Port);
    bool GetAliasIBEventsEnabled(int Index);
    void SetAliasIBEventsEnabled(int Index, bool Value);
    TAliasLocType GetAliasLocType(int Index) const;
    void SetAliasLocType(int Index, TAliasLocType Value);
    bool GetAliasIsGlobal(int Index) const;
    void SetAliasIsGlobal(int Index, bool Value);

    QString GetGlobalAliasFileName() const;
    QString GetLocalAliasFileName() const;
    QString GetNetworkAliasFileName() const;
    QString GetNetworkAliasFilePath() const;

protected:
    virtual void ClearList();
    virtual bool DeleteFromFile(const QString &AliasName, bool IsGlobal);
    virtual bool DeleteFromLocation(const QString &AliasName, int Which);
    virtual bool DeleteFromRegistry(const QString &AliasName, bool IsGlobal);

private:
    void ImportFromRegistry(TAliasLocType LocType);
    void Append(const TExtAlias &E);
    TExtAlias &At(int Index);

    bool m_isFileBased;
    TAliasDBType m_dbType;
    std::vector<std::unique_ptr<TExtAlias>> m_list;
};
