/*
 * Enciphers and deciphers strings, blobs and streams with AES-128 in ECB mode, and makes the
 * 16-byte keys from hex text, GUIDs or pass phrases. The current format passes through
 * CipherStream: a string becomes Windows-1252 bytes, is padded and enciphered, and may then be
 * written as upper-case hex, while reading runs the other way. LegacyDecryptHexToStr stands apart,
 * with its own digit and padding rules for older values. Ciphers are kept per thread, and the
 * constant behind GUID keys is shared by all threads under a mutex.
 */
#include "database/ciphers/RijndaelCipher.h"

#include "platform/crypto/Aes128Ecb.h"
#include "platform/crypto/CryptoHash.h"
#include "platform/dataset/Field.h"
#include "foundation/text/AnsiCodec.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"

#include <QBuffer>
#include <QIODevice>
#include <memory>
#include <mutex>

namespace RijndaelCipher {

namespace {

// Serves as both the cipher's block size and the key length, which are each 16 bytes in AES-128.
constexpr int Block = 16;

// A key byte from a digit pair, read as the number routines read
// hexadecimal (upper-case digits only); the low eight bits.
std::uint8_t HexPair(QStringView pair)
{
    return std::uint8_t(Misc::HexStrToInt(pair.toString()) & 0xFF);
}

int HexDigitAnyCase(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

const QString &InvalidFormat()
{
    static const QString s = QStringLiteral("Invalid format.");
    return s;
}

// Guards g_constant, which is copied in and out under the lock and never handed out by reference.
std::mutex g_constantLock;
TKeyBlock g_constant = DefaultKeyFromGUIDConstant();

// Setting a key up costs more than the few blocks of a card number or a
// password: each thread keeps the last cipher made for each direction.
TAes128Ecb &CipherFor(const TKeyBlock &key, bool encrypt)
{
    struct TSlot
    {
        TKeyBlock Key{};
        std::unique_ptr<TAes128Ecb> Cipher;
    };
    // One slot per direction, so alternating between enciphering and deciphering under one key
    // does not rebuild either. The returned reference lasts until this thread asks for the same
    // direction with another key.
    thread_local TSlot kept[2];
    TSlot &slot = kept[encrypt ? 1 : 0];
    if (!slot.Cipher || slot.Key != key) {
        // The key is recorded only once its cipher exists. If construction throws, the slot stays
        // empty and the next call builds anew instead of using a cipher that doesn't match the
        // key.
        slot.Cipher.reset();
        slot.Cipher = std::make_unique<TAes128Ecb>(key, encrypt);
        slot.Key = key;
    }
    return *slot.Cipher;
}

QByteArray CipherBytes(const QByteArray &bytes, const TKeyBlock &key, bool encrypt)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    CipherStream(in, target, key, encrypt);
    return out;
}

} // namespace

void CipherStream(QIODevice &source, QIODevice &target, const TKeyBlock &key, bool encrypt)
{
    // The size covers the whole device but reading starts at its current position, so the source
    // must stand at its beginning.
    const qint64 size = source.size();
    if (!encrypt && (size == 0 || size % Block != 0))
        throw ECipherException(InvalidFormat());
    TAes128Ecb &cipher = CipherFor(key, encrypt);
    // When deciphering, the last block is held back because its final byte tells how much of it to
    // keep. For 32 bytes, one block is copied here and the second is handled below.
    const qint64 whole = encrypt ? size / Block : size / Block - 1;
    std::uint8_t buf[Block];
    for (qint64 i = 0; i < whole; ++i) {
        if (source.read(reinterpret_cast<char *>(buf), Block) != Block)
            throw ECipherException(InvalidFormat());
        cipher.Process(buf, buf, 1);
        target.write(reinterpret_cast<const char *>(buf), Block);
    }
    if (encrypt) {
        const int n = int(size % Block);
        // Padding bytes hold their own count. For 20 bytes, n is 4 and the last block is 4 data
        // bytes followed by twelve 12s. For 16 bytes, n is 0 and a full block of 16s is added, so
        // output is always longer than input.
        std::fill(buf, buf + Block, std::uint8_t(Block - n));
        if (n > 0 && source.read(reinterpret_cast<char *>(buf), n) != n)
            throw ECipherException(InvalidFormat());
        cipher.Process(buf, buf, 1);
        target.write(reinterpret_cast<const char *>(buf), Block);
    } else {
        if (source.read(reinterpret_cast<char *>(buf), Block) != Block)
            throw ECipherException(InvalidFormat());
        cipher.Process(buf, buf, 1);
        // The padding value is trusted as stored: 0 keeps the whole block,
        // above 16 drops it.
        const int p = buf[Block - 1];
        if (p < Block)
            target.write(reinterpret_cast<const char *>(buf), Block - p);
    }
}

void EncryptStream(QIODevice &source, const TKeyBlock &key, QByteArray &target)
{
    target.clear();
    // CipherStream reads from the current position; without the rewind a partly read source would
    // run short and throw.
    source.seek(0);
    QBuffer out(&target);
    out.open(QIODevice::WriteOnly);
    CipherStream(source, out, key, true);
}

void DecryptStream(const QByteArray &source, QIODevice &target, const TKeyBlock &key)
{
    QBuffer in;
    in.setData(source);
    in.open(QIODevice::ReadOnly);
    CipherStream(in, target, key, false);
}

void EncryptStrToStream(const QString &s, const TKeyBlock &key, QByteArray &target)
{
    target.clear();
    // Empty text stays empty instead of becoming a lone padding block. DecryptStreamToStr mirrors
    // this, since CipherStream rejects empty input when deciphering.
    if (!s.isEmpty())
        target = CipherBytes(AnsiCodec::ToAnsi(s), key, true);
}

QString DecryptStreamToStr(const QByteArray &source, const TKeyBlock &key)
{
    if (source.isEmpty())
        return {};
    return AnsiCodec::FromAnsi(CipherBytes(source, key, false));
}

QString DecryptBlobToStr(const TField &field, const TKeyBlock &key)
{
    if (field.IsNull())
        return {};
    return DecryptStreamToStr(field.AsBytes(), key);
}

QString DecryptBlobToStr(const QVariant &blobValue, const TKeyBlock &key)
{
    if (blobValue.isNull())
        return {};
    return DecryptStreamToStr(blobValue.toByteArray(), key);
}

QString EncryptStrToHex(const QString &s, const TKeyBlock &key)
{
    QByteArray bytes;
    EncryptStrToStream(s, key, bytes);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString DecryptHexToStr(const QString &hex, const TKeyBlock &key)
{
    // Digits are taken 32 to a block and a short last piece is filled with zero bytes: 40 digits
    // give 2 blocks, the second with 4 given bytes and 12 zeros. Empty text still makes one block,
    // so callers test for it first, as CredentialCipher::Decrypt does.
    const qsizetype blocks = std::max<qsizetype>(1, (hex.size() + 31) / 32);
    QByteArray bytes(blocks * Block, '\0');
    for (qsizetype b = 0; b < blocks; ++b) {
        QStringView piece = QStringView(hex).mid(b * 32, 32);
        for (qsizetype i = 0; i * 2 < piece.size(); ++i)
            bytes[b * Block + i] = char(HexPair(piece.mid(i * 2, 2)));
    }
    return DecryptStreamToStr(bytes, key);
}

QString LegacyDecryptHexToStr(const QString &hex, const TKeyBlock &key)
{
    if (hex.isEmpty())
        return {};
    // Works on a fixed 32 bytes: shorter input is zero-filled and digits past the 64th are
    // ignored. Unlike HexPair, this accepts lower-case digits and throws on anything that is not
    // hexadecimal.
    QByteArray bytes(2 * Block, '\0');
    const qsizetype digits = std::min<qsizetype>(hex.size(), 4 * Block);
    for (qsizetype i = 0; i < digits; i += 2) {
        int v = 0;
        for (qsizetype j = i; j < std::min(i + 2, digits); ++j) {
            int d = HexDigitAnyCase(hex.at(j));
            if (d < 0)
                throw ECipherException(InvalidFormat());
            v = v * 16 + d;
        }
        bytes[i / 2] = char(v);
    }
    TAes128Ecb cipher(key, false);
    QByteArray plain = cipher.Process(bytes);
    // Older values were either zero-filled or padded like the current form.
    const int p = std::uint8_t(plain.back());
    if (p >= 1 && p <= Block && plain.endsWith(QByteArray(p, char(p))))
        plain.chop(p);
    // Text ends at the first zero byte, which strips the fill of zero-filled values.
    const qsizetype nul = plain.indexOf('\0');
    if (nul >= 0)
        plain.truncate(nul);
    return AnsiCodec::FromAnsi(plain);
}

QString KeyBlockToHex(const TKeyBlock &key)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(key.data()), Block).toHex().toUpper());
}

// Expects exactly 32 digits, two per key byte in text order; KeyBlockToHex is the reverse.
void HexKeyToBlock(const QString &text, TKeyBlock &key)
{
    if (text.size() != 32)
        throw Exception(QStringLiteral("Invalid Key Length -- must be 32 bytes"));
    for (int i = 0; i < Block; ++i)
        key[i] = HexPair(QStringView(text).mid(i * 2, 2));
}

void GUIDToKeyBlock(const QString &guidText, TKeyBlock &key)
{
    // Drops the enclosing braces unchecked, then the dashes: 38 characters become 36, then the 32
    // digits HexKeyToBlock demands. A GUID without braces would lose two digits and throw there.
    QString s = guidText.mid(1, guidText.size() - 2);
    s.remove(u'-');
    HexKeyToBlock(s, key);
}

QString DecryptHexWithHexKey(const QString &hex, const QString &hexKey)
{
    TKeyBlock key{};
    HexKeyToBlock(hexKey, key);
    return DecryptHexToStr(hex, key);
}

QString PassPhraseToHexKey(const QString &phrase)
{
    // The 14-letter phrase CredentialCipher generates is filled up to 16 characters, giving 32
    // digits.
    const QString padded = Misc::PadRight(phrase, Block);
    // Each character as its Windows-1252 byte, so the key text always has 32 digits.
    return QString::fromLatin1(AnsiCodec::ToAnsi(padded).toHex().toUpper());
}

// Empty text gives an empty result, not the digest of zero bytes.
QString MD5Hex(const QString &s)
{
    if (s.isEmpty())
        return {};
    return QString::fromLatin1(CryptoHash::Md5(AnsiCodec::ToAnsi(s)).toHex().toUpper());
}

// The key is the shared constant enciphered under the GUID's own bytes, so the same GUID and
// constant always give the same key. An empty GUID leaves the caller's key as it was.
void KeyFromGUID(const QString &guidText, TKeyBlock &key)
{
    if (guidText.isEmpty())
        return;
    TKeyBlock guidKey{};
    GUIDToKeyBlock(guidText, guidKey);
    TKeyBlock block = KeyFromGUIDConstant();
    TAes128Ecb cipher(guidKey, true);
    cipher.Process(block.data(), block.data(), 1);
    key = block;
}

TKeyBlock DefaultKeyFromGUIDConstant()
{
    return {0x56, 0x45, 0x53, 0x4B, 0x4F, 0x2D, 0x43, 0x41, 0x52, 0x44, 0x2D, 0x4B, 0x45, 0x59, 0x2D, 0x31};
}

TKeyBlock KeyFromGUIDConstant()
{
    std::lock_guard<std::mutex> lock(g_constantLock);
    return g_constant;
}

// Affects only keys derived afterwards. Data enciphered under a GUID key can be read back only
// with the constant that was set when that key was made.
void SetKeyFromGUIDConstant(const TKeyBlock &constant)
{
    std::lock_guard<std::mutex> lock(g_constantLock);
    g_constant = constant;
}

} // namespace RijndaelCipher
