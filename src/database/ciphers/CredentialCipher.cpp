#include "database/ciphers/CredentialCipher.h"

#include "database/ciphers/RijndaelCipher.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "platform/crypto/CryptoRandom.h"

#include <QMutex>
#include <QMutexLocker>

namespace CredentialCipher
{
namespace
{
const QString Setting = QStringLiteral("Software/vesko/security/CredentialPassPhrase");
QMutex g_lock;

RijndaelCipher::TKeyBlock Key()
{
    RijndaelCipher::TKeyBlock key{};
    RijndaelCipher::HexKeyToBlock(RijndaelCipher::PassPhraseToHexKey(PassPhrase()), key);
    return key;
}
}

QString PassPhrase()
{
    QMutexLocker l(&g_lock);
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    QString phrase = reg->value(Setting).toString();
    if (phrase.isEmpty()) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        for (int i = 0; i < 14; ++i)
            phrase += QLatin1Char(letters[CryptoRandom::Below(sizeof(letters) - 1)]);
        reg->setValue(Setting, phrase);
        reg->sync();
        // A phrase that is not kept would make every value enciphered now
        // unreadable at the next start.
        if (reg->status() != QSettings::NoError)
            throw Exception(QStringLiteral("Unable to store the credential pass phrase in ") + reg->fileName());
    }
    return phrase;
}

void SetPassPhrase(const QString &Phrase)
{
    QMutexLocker l(&g_lock);
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    reg->setValue(Setting, Phrase);
    reg->sync();
}

QString Encrypt(const QString &Plain)
{
    return Plain.isEmpty() ? QString() : RijndaelCipher::EncryptStrToHex(Plain, Key());
}

QString Decrypt(const QString &Hex)
{
    return Hex.isEmpty() ? QString() : RijndaelCipher::DecryptHexToStr(Hex, Key());
}
}
