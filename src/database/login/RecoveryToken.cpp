/*
 * Makes, hashes and compares one-time recovery passwords. Generate draws a token, Hash gives the
 * form that is stored, and Matches hashes what the user typed and compares it with the stored
 * form.
 */
#include "database/login/RecoveryToken.h"

#include "platform/crypto/CryptoRandom.h"

#include <QCryptographicHash>

namespace
{
const QString kAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
constexpr int kLength = 24;
} // namespace

QString RecoveryToken::Generate()
{
    QString token;
    // 32 characters give 5 bits each, so 24 independent draws make 120 bits; a character may
    // repeat.
    for (int i = 0; i < kLength; ++i)
        token += kAlphabet.at(int(CryptoRandom::Below(std::uint32_t(kAlphabet.size()))));
    return token;
}

QString RecoveryToken::Hash(const QString &Token)
{
    // Trimmed and upper-cased first, so " abcd " and "ABCD" give one hash.
    return QString::fromLatin1(
        QCryptographicHash::hash(Token.trimmed().toUpper().toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool RecoveryToken::Matches(const QString &Token, const QString &StoredHash)
{
    if (StoredHash.isEmpty() || Token.trimmed().isEmpty())
        return false;
    const QString mine = Hash(Token);
    if (mine.size() != StoredHash.size())
        return false;
    // Every character compared, so the time tells nothing of where they differ.
    ushort diff = 0;
    for (int i = 0; i < mine.size(); ++i)
        diff |= mine.at(i).unicode() ^ StoredHash.at(i).unicode();
    return diff == 0;
}
