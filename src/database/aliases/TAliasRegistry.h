/*
 * Reads and edits the aliases of one database type in whichever store is currently selected.
 * Callers choose the store with SetGlobalAliases, and later calls by name see that store only. The
 * Move methods take their direction from the same flag and put it back afterwards, so a moved
 * alias is no longer visible until the caller switches stores.
 */
#pragma once

#include "database/aliases/TExtAlias.h"
#include "platform/RegistryStore.h"

#include <QStringList>

#include <memory>

// The older alias store: "\Software\VESKO\ALIASES\INTERBASE" (or "...\ORACLE")
// under the user's root (local) or the machine's root (global). Each alias is
// a value (name -> path); its "Port" and "IBEventsEnabled" sit in a subkey
// named after it with "\" turned into "/".
class TAliasRegistry
{
public:
    explicit TAliasRegistry(TAliasDBType DBType);
    ~TAliasRegistry();

    TAliasDBType DBType() const { return m_dbType; }
    bool GlobalAliases() const { return m_globalAliases; }
    // Only redirects later calls; no alias is moved, unlike with MoveAliasGlobal and
    // MoveAliasLocal.
    void SetGlobalAliases(bool Value) { m_globalAliases = Value; }
    int AliasCount();
    bool IsIBExported();
    void SetIBExported(bool Value);

    bool AliasExists(const QString &AliasName);
    bool AddAlias(const QString &AliasName, const QString &Path);
    bool AddAlias(const QString &AliasName, const QString &Path, int Port, bool IBEventsEnabled);
    bool ModifyPath(const QString &AliasName, const QString &Path);
    bool ModifyPort(const QString &AliasName, int Port);
    bool ModifyIBEventsEnabled(const QString &AliasName, bool Value);
    bool ModifyAliasName(const QString &OldName, const QString &NewName);
    bool DeleteAlias(const QString &AliasName);
    // Replaces the contents of L with the stored spellings.
    void GetAliasNames(QStringList &L);
    QString GetAliasPath(const QString &AliasName);
    // Drops the result of ModifyPath; call that directly to learn whether the type's key was
    // there.
    void SetAliasPath(const QString &AliasName, const QString &Path) { ModifyPath(AliasName, Path); }
    int GetAliasPort(const QString &AliasName);
    void SetAliasPort(const QString &AliasName, int Port) { ModifyPort(AliasName, Port); }
    bool GetAliasIBEventsEnabled(const QString &AliasName);
    void SetAliasIBEventsEnabled(const QString &AliasName, bool Value) { ModifyIBEventsEnabled(AliasName, Value); }
    void ToggleGlobalForAlias(const QString &AliasName);
    void MoveAliasGlobal(const QString &AliasName);
    void MoveAliasLocal(const QString &AliasName);

    static QString AliasKey(TAliasDBType DBType);
    static QString SubKeyName(const QString &AliasName);

private:
    QSettings &Reg();
    QString FindValue(const QString &AliasName);
    QString SubKeyPath(const QString &AliasName);
    void Sync();

    TAliasDBType m_dbType;
    bool m_globalAliases = false;
    // Both stores stay open for the object's lifetime, so switching needs no reopening and a move
    // can read one and write the other.
    std::unique_ptr<QSettings> m_user;
    std::unique_ptr<QSettings> m_machine;
};
