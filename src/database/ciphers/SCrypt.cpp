/*
 * Makes and checks scrypt password hashes that carry their own cost settings, and gives raw scrypt
 * output. Hashing, checking and GetBytes meet in Derive, which refuses bad mixing parameters
 * before it calls the crypto library. A new hash draws a random salt and packs the factors, salt
 * and key into one string; a check unpacks that string and derives again with the same factors.
 * The cost of new hashes is the one piece of shared state, an atomic that a later check does not
 * consult. UTF-8 passwords and derived keys are wiped after use, on the error paths as well.
 */
#include "database/ciphers/SCrypt.h"

#include "platform/crypto/CryptoHash.h"
#include "platform/crypto/CryptoRandom.h"

#include <QStringList>
#include <openssl/crypto.h>

#include <atomic>

namespace {

constexpr char Alphabet[] = "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 64;

std::atomic<unsigned> g_newHashCostFactor{TScrypt::DefaultCostFactor};

// Overwrites the bytes before letting go of them, with a call that the optimiser may not drop as
// it could a plain memset. The buffer should not be shared: data() on a shared QByteArray
// detaches, and the wipe would then reach just the new copy.
void Wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// The inverse of Alphabet, whose order the offsets must follow: 2 punctuation signs, 26 capitals
// from 2, 26 small letters from 28 and 10 digits from 54. Gives -1 for other characters.
int AlphabetValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'.')
        return 0;
    if (u == u'/')
        return 1;
    if (u >= u'A' && u <= u'Z')
        return 2 + (u - u'A');
    if (u >= u'a' && u <= u'z')
        return 28 + (u - u'a');
    if (u >= u'0' && u <= u'9')
        return 54 + (u - u'0');
    return -1;
}

QString ParseFailure()
{
    return QStringLiteral("Could not parse expected password hash");
}

} // namespace

// Packs 3 bytes into 4 characters, high bits first. A rest of 1 byte gives 2 characters and a rest
// of 2 gives 3, so the 16-byte salt takes 22 characters and the 64-byte key 86.
QString TScrypt::Base64Encode(const QByteArray &bytes)
{
    QString out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; i += 3) {
        const qsizetype left = std::min<qsizetype>(3, n - i);
        quint32 v = quint32(b[i]) << 16;
        if (left > 1)
            v |= quint32(b[i + 1]) << 8;
        if (left > 2)
            v |= b[i + 2];
        out.append(QLatin1Char(Alphabet[(v >> 18) & 63]));
        out.append(QLatin1Char(Alphabet[(v >> 12) & 63]));
        if (left > 1)
            out.append(QLatin1Char(Alphabet[(v >> 6) & 63]));
        if (left > 2)
            out.append(QLatin1Char(Alphabet[v & 63]));
    }
    return out;
}

QByteArray TScrypt::Base64Decode(const QString &text)
{
    // One leftover character holds 6 bits, too few for a byte, so no encoder output has such a
    // length.
    if (text.size() % 4 == 1)
        throw EScryptException(QStringLiteral("Invalid base64 hash string"));
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const qsizetype left = std::min<qsizetype>(4, text.size() - i);
        quint32 v = 0;
        for (qsizetype j = 0; j < 4; ++j) {
            // Places past the end count as zero bits. A last group of 2 characters gives 1 byte
            // and one of 3 gives 2; the spare low bits are dropped unchecked.
            int d = 0;
            if (j < left) {
                d = AlphabetValue(text.at(i + j));
                if (d < 0)
                    throw EScryptException(QStringLiteral("Invalid base64 hash string"));
            }
            v = (v << 6) | quint32(d);
        }
        out.append(char(v >> 16));
        if (left > 2)
            out.append(char((v >> 8) & 0xFF));
        if (left > 3)
            out.append(char(v & 0xFF));
    }
    return out;
}

// Refuses a cost of 0, a cost of 16r or more, and a table of N * r * 128 bytes above the limit.
// The defaults 14 and 8 give 16384 * 8 * 128 = 16,777,216 bytes. With r = 8, cost 20 needs 2^30
// bytes and passes, while cost 21 needs 2^31 and is refused.
void TScrypt::CheckMixingParameters(unsigned costFactor, unsigned blockSizeFactor)
{
    const quint64 r = blockSizeFactor;
    if (costFactor == 0)
        throw EScryptException(QStringLiteral("CostFactor %1 must be greater than zero").arg(costFactor));
    if (quint64(costFactor) >= 16 * r)
        throw EScryptException(
            QStringLiteral("CostFactor %1 must be less than 16r (%2)").arg(costFactor).arg(16 * r));
    // A shift of 64 or more would be undefined, so large costs take the highest value instead; N
    // serves the message as well as the product.
    const quint64 n = costFactor < 63 ? quint64(1) << costFactor : ~quint64(0);
    // Both bounds keep the product inside 64 bits; anything larger fails the limit anyway.
    const quint64 memory = costFactor < 31 && r <= (quint64(1) << 24) ? n * r * 128 : ~quint64(0);
    if (memory > 2147483646ull)
        throw EScryptException(
            QStringLiteral("Parameters N (%1) and r (%2) use exceed available memory usage (%3 bytes)")
                .arg(n)
                .arg(r)
                .arg(memory));
}

QByteArray TScrypt::Derive(const QByteArray &password, const QByteArray &salt, unsigned costFactor,
                           unsigned blockSizeFactor, unsigned parallelizationFactor, int desiredBytes)
{
    // The library has no form without blocks to mix.
    if (parallelizationFactor == 0)
        throw EScryptException(QStringLiteral("Invalid ParallelizationFactor %1").arg(parallelizationFactor));
    CheckMixingParameters(costFactor, blockSizeFactor);
    // Comes after the checks, so bad factors raise even when no bytes are asked for.
    if (desiredBytes <= 0)
        return {};
    return CryptoHash::Scrypt(password, salt, costFactor, std::uint32_t(blockSizeFactor),
                              std::uint32_t(parallelizationFactor), desiredBytes);
}

QString TScrypt::HashPassword(const QString &passphrase)
{
    return HashPassword(passphrase, NewHashCostFactor(), DefaultBlockSizeFactor, DefaultParallelizationFactor);
}

unsigned TScrypt::NewHashCostFactor()
{
    return g_newHashCostFactor.load(std::memory_order_relaxed);
}

void TScrypt::SetNewHashCostFactor(unsigned costFactor)
{
    // Checked before the store, so a refused cost raises here and the earlier one stays in force.
    // With the default r this admits costs 1 to 20.
    CheckMixingParameters(costFactor, DefaultBlockSizeFactor);
    g_newHashCostFactor.store(costFactor, std::memory_order_relaxed);
}

QString TScrypt::HashPassword(const QString &passphrase, unsigned costFactor, unsigned blockSizeFactor,
                              unsigned parallelizationFactor)
{
    // Deriving precedes formatting, so the mixing refusals win over the
    // 1..255 checks of the string; checking them first spares a derivation
    // that would be thrown away. With no blocks to mix (p = 0) there are none.
    if (parallelizationFactor > 0)
        CheckMixingParameters(costFactor, blockSizeFactor);
    // Each factor gets one byte of the parameter field; a larger value would spill into its
    // neighbour.
    if (costFactor < 1 || costFactor > 255)
        throw EScryptException(QStringLiteral("Invalid CostFactor %1").arg(costFactor));
    if (blockSizeFactor < 1 || blockSizeFactor > 255)
        throw EScryptException(QStringLiteral("Invalid BlockSizeFactor %1").arg(blockSizeFactor));
    if (parallelizationFactor < 1 || parallelizationFactor > 255)
        throw EScryptException(QStringLiteral("Invalid ParallelizationFactor %1").arg(parallelizationFactor));
    QByteArray password = passphrase.toUtf8();
    const QByteArray salt = CryptoRandom::Bytes(SaltBytes);
    QByteArray key;
    try {
        key = Derive(password, salt, costFactor, blockSizeFactor, parallelizationFactor, KeyBytes);
    } catch (...) {
        Wipe(password);
        throw;
    }
    // The defaults 14, 8 and 1 pack to 0E0801; the leading zero keeps the field at 6 digits.
    const quint32 params = (costFactor << 16) | (blockSizeFactor << 8) | parallelizationFactor;
    const QString paramText = QStringLiteral("%1").arg(params, 6, 16, QLatin1Char('0')).toUpper();
    QString result = QStringLiteral("$s1$%1$%2$%3").arg(paramText, Base64Encode(salt), Base64Encode(key));
    Wipe(password);
    Wipe(key);
    return result;
}

bool TScrypt::CheckPassword(const QString &passphrase, const QString &expectedHashString)
{
    if (!expectedHashString.startsWith(u'$'))
        throw EScryptException(ParseFailure());
    // The leading "$" makes part 0 empty, so the version, parameters, salt and key are parts 1 to
    // 4. Further parts are ignored.
    const QStringList parts = expectedHashString.split(u'$');
    if (parts.size() < 5)
        throw EScryptException(ParseFailure());
    const QString version = parts.at(1).toLower();
    // Both versions are read by the same steps below, in either letter case.
    if (version != QLatin1String("s1") && version != QLatin1String("s0"))
        throw EScryptException(ParseFailure());
    bool ok = false;
    const uint v = parts.at(2).toUInt(&ok, 16);
    // toUInt by itself accepts a sign, which the format does not have.
    if (!ok || parts.at(2).startsWith(u'+') || parts.at(2).startsWith(u'-'))
        throw EScryptException(ParseFailure());
    const QByteArray salt = Base64Decode(parts.at(3));
    QByteArray expected = Base64Decode(parts.at(4));
    // A string without a key would otherwise accept every password.
    if (expected.isEmpty())
        throw EScryptException(ParseFailure());

    QByteArray password = passphrase.toUtf8();
    QByteArray actual;
    try {
        // The key is derived to the stored key's length, so hashes with keys of other lengths can
        // be checked too. The factors come from the string and pass through Derive's refusals,
        // which reach the caller as EScryptException.
        actual = Derive(password, salt, v >> 16, (v >> 8) & 0xFF, v & 0xFF, int(expected.size()));
    } catch (...) {
        Wipe(password);
        Wipe(expected);
        throw;
    }
    // CRYPTO_memcmp takes the same time wherever the first difference lies, so timing does not
    // tell how much of the key matched.
    const bool match = actual.size() == expected.size()
                       && CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(actual.size())) == 0;
    Wipe(password);
    Wipe(actual);
    Wipe(expected);
    return match;
}

QByteArray TScrypt::GetBytes(const QString &passphrase, const QString &salt, int desiredBytes)
{
    return GetBytes(passphrase, salt, DefaultCostFactor, DefaultBlockSizeFactor, DefaultParallelizationFactor,
                    desiredBytes);
}

QByteArray TScrypt::GetBytes(const QString &passphrase, const QString &salt, unsigned costFactor,
                             unsigned blockSizeFactor, unsigned parallelizationFactor, int desiredBytes)
{
    QByteArray password = passphrase.toUtf8();
    QByteArray result;
    try {
        result = Derive(password, salt.toUtf8(), costFactor, blockSizeFactor, parallelizationFactor, desiredBytes);
    } catch (...) {
        Wipe(password);
        throw;
    }
    // The result belongs to the caller and is not wiped here; just the UTF-8 copy of the
    // passphrase is.
    Wipe(password);
    return result;
}
