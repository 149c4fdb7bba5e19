#include "database/ciphers/CredentialCipher.h"

#include "database/ciphers/RijndaelCipher.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "platform/crypto/CryptoRandom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace CredentialCipher
{
namespace
{
const QString SharedSetting = QStringLiteral("Software/vesko/security/CredentialPassPhrase");
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
QMutex g_lock;
QString g_file;
// The phrase in use: a process keeps the one it first used until another
// file or phrase is set, whatever becomes of the folders the default file is
// found by (values it enciphered stay readable to it).
QString g_phrase;
QString g_phraseFor;

QString CacheKey()
{
    return g_file;
}

QString FileLocked()
{
    if (!g_file.isEmpty())
        return g_file;
    auto user = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
    return QFileInfo(user->fileName()).absolutePath() + QStringLiteral("/credential-pass-phrase");
}

QString ReadLocked()
{
    QFile f(FileLocked());
    if (!f.exists())
        return QString();
    // A file others could read is no secret: closed to them before it is used again.
    if (f.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
        f.setPermissions(OwnerOnly);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Unable to read the credential pass phrase in ") + f.fileName());
    return QString::fromUtf8(f.readAll()).trimmed();
}

void WriteLocked(const QString &Phrase)
{
    const QString path = FileLocked();
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        // A folder made here holds only this user's secrets.
        if (dir.mkpath(QStringLiteral(".")))
            QFile::setPermissions(dir.absolutePath(), OwnerOnly | QFileDevice::ExeOwner);
    }
    // Written beside and renamed, so a failed write leaves the old phrase whole;
    // made owner-only from its creation, never readable by others in between.
    const QString building = path + QStringLiteral(".new");
    QFile::remove(building);
    QFile f(building);
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly);
    ok = ok && f.write(Phrase.toUtf8() + '\n') > 0 && f.flush();
    f.close();
    ok = ok && std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok) {
        QFile::remove(building);
        // A phrase that is not kept would make every value enciphered now
        // unreadable at the next start.
        throw Exception(QStringLiteral("Unable to store the credential pass phrase in ") + path);
    }
}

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
    if (!g_phrase.isEmpty() && g_phraseFor == CacheKey())
        return g_phrase;
    QString phrase = ReadLocked();
    if (!phrase.isEmpty()) {
        g_phrase = phrase;
        g_phraseFor = CacheKey();
        return phrase;
    }
    // Older set-ups kept it in the machine settings: the values enciphered
    // under it stay readable. Only copied: that file is not this user's.
    phrase = RegistryStore::Open(RegistryStore::TRoot::LocalMachine)->value(SharedSetting).toString();
    if (phrase.isEmpty()) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        for (int i = 0; i < 14; ++i)
            phrase += QLatin1Char(letters[CryptoRandom::Below(sizeof(letters) - 1)]);
    }
    WriteLocked(phrase);
    g_phrase = phrase;
    g_phraseFor = CacheKey();
    return phrase;
}

void SetPassPhrase(const QString &Phrase)
{
    QMutexLocker l(&g_lock);
    g_phrase.clear();
    WriteLocked(Phrase);
}

QString PassPhraseFile()
{
    QMutexLocker l(&g_lock);
    return FileLocked();
}

void SetPassPhraseFile(const QString &Path)
{
    QMutexLocker l(&g_lock);
    g_file = Path;
    g_phrase.clear();
}

bool MoveFromSettings(QSettings &S)
{
    QMutexLocker l(&g_lock);
    const QString shared = S.value(SharedSetting).toString();
    if (shared.isEmpty())
        return true;
    if (!S.isWritable())
        return false;
    const QString kept = ReadLocked();
    if (kept.isEmpty()) {
        g_phrase.clear();
        WriteLocked(shared);
    }
    else if (kept != shared)
        return false;
    S.remove(SharedSetting);
    S.sync();
    return S.status() == QSettings::NoError;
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
