/*
 * Finds an alias's path through a file-based TAliasList built anew for each call, and finds the
 * application server's key by trying two places in the machine's store.
 */
#include "database/aliases/DatabaseAliases.h"

#include "database/aliases/TAliasList.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"

namespace DatabaseAliases
{
QString FindAliasPath(const QString &AliasName)
{
    TAliasList list(true, adtIB);
    // A new list is empty until this call, so without it each look-up would fail.
    list.RefreshList();
    int i = list.IndexOfAliasNameGlobal(AliasName, altLocal);
    if (i < 0)
        i = list.IndexOfAliasNameGlobal(AliasName, altGlobal);
    if (i < 0)
        throw Exception(QStringLiteral("Alias Not Found: ") + AliasName);
    return list.GetAliasPath(i);
}

std::unique_ptr<QSettings> OpenAppServerRegKey(const QString &SubKey)
{
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    for (const QString &base : {QStringLiteral("\\Software\\vesko\\appserver"),
                                QStringLiteral("\\Software\\Wow6432Node\\vesko\\appserver")}) {
        // SubKey is part of the test: a first base that lacks the sub-key does not stop the search
        // in the second.
        const QString key = SubKey.isEmpty() ? base : base + QLatin1Char('\\') + SubKey;
        if (RegistryStore::KeyExists(*reg, key)) {
            reg->beginGroup(RegistryStore::KeyPath(key));
            return reg;
        }
    }
    return nullptr;
}
}
