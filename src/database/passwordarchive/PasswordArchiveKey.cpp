/*
 * Hands out the archive key kept in the machine settings, first making and storing one when the
 * kept text has not 32 characters. The mutex is held from reading to storing, so two threads of
 * the process cannot each make a key on first use.
 */
#include "database/passwordarchive/PasswordArchiveKey.h"

#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "platform/crypto/CryptoRandom.h"

#include <QMutex>
#include <QMutexLocker>

namespace
{
const QString kSetting = QStringLiteral("Software/vesko/security/PasswordArchiveKey");
QMutex g_lock;
}

RijndaelCipher::TKeyBlock PasswordArchiveKey::Key()
{
    QMutexLocker l(&g_lock);
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    QString hex = reg->value(kSetting).toString();
    // Sixteen bytes give 32 digits; a missing value has length 0 and leads to a new key.
    if (hex.size() != 32) {
        hex = QString::fromLatin1(CryptoRandom::Bytes(16).toHex().toUpper());
        reg->setValue(kSetting, hex);
        reg->sync();
        // A key that is not kept would leave every file written now unreadable.
        if (reg->status() != QSettings::NoError)
            throw Exception(QStringLiteral("Unable to store the password archive key in ") + reg->fileName());
    }
    RijndaelCipher::TKeyBlock key{};
    RijndaelCipher::HexKeyToBlock(hex, key);
    return key;
}
