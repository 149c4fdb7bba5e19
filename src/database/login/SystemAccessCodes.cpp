/*
 * Reads access codes from the machine-wide settings store, opening it anew for each call, so a
 * changed code counts from the next read.
 */
#include "database/login/SystemAccessCodes.h"

#include "platform/RegistryStore.h"

namespace
{
QString Read(const char *Name, const QString &Default)
{
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString value =
        reg->value(RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\access")) + QLatin1Char('/') +
                   QString::fromLatin1(Name))
            .toString();
    // A value stored empty counts as unset, like a missing one.
    return value.isEmpty() ? Default : value;
}
} // namespace

QString SystemAccessCodes::MultipleBalanceSheets()
{
    return Read("MultipleBalanceSheets", QString());
}

QString SystemAccessCodes::EncryptionKeyDisplay()
{
    return Read("EncryptionKeyDisplay", QString());
}
