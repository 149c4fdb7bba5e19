#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>

class QIODevice;
class TField;

// Enciphering of short texts, streams and blob values under a 16-byte key,
// in the format the database and the registry already hold: AES-128 on each
// 16-byte block on its own, the last block always carrying 1 to 16 bytes of
// padding whose value is their count. Texts travel as Windows-1252 bytes;
// hexadecimal output is upper case without separators.
namespace RijndaelCipher {

using TKeyBlock = std::array<std::uint8_t, 16>;

VESKO_EXCEPTION(ECipherException, Exception);

// Reads source from its current position (size() bytes in all) and writes
// target. Raises ECipherException "Invalid format." on a short read, and when
// deciphering a stream whose size is 0 or not a multiple of 16.
void CipherStream(QIODevice &source, QIODevice &target, const TKeyBlock &key, bool encrypt);

// Enciphers source from position 0; target is replaced.
void EncryptStream(QIODevice &source, const TKeyBlock &key, QByteArray &target);
// Deciphers source into target (written at its current position).
void DecryptStream(const QByteArray &source, QIODevice &target, const TKeyBlock &key);

// An empty text gives an empty target.
void EncryptStrToStream(const QString &s, const TKeyBlock &key, QByteArray &target);
// An empty source gives an empty text.
QString DecryptStreamToStr(const QByteArray &source, const TKeyBlock &key);
// A null blob gives an empty text.
QString DecryptBlobToStr(const TField &field, const TKeyBlock &key);
QString DecryptBlobToStr(const QVariant &blobValue, const TKeyBlock &key);

QString EncryptStrToHex(const QString &s, const TKeyBlock &key);
// Cut into 32-digit blocks, a short last block filled with zero bytes; an
// empty text still forms one block (and so raises nothing but gives garbage).
QString DecryptHexToStr(const QString &hex, const TKeyBlock &key);
// Older values: at most 64 digits (two blocks); digits past that are ignored.
QString LegacyDecryptHexToStr(const QString &hex, const TKeyBlock &key);

QString KeyBlockToHex(const TKeyBlock &key);
// Exactly 32 characters, else Exception "Invalid Key Length -- must be 32 bytes".
// Digit pairs are read as the number routines read hexadecimal: upper-case
// digits only, other characters skipped.
void HexKeyToBlock(const QString &text, TKeyBlock &key);
// "{00112233-4455-...}": braces and dashes removed, then HexKeyToBlock.
void GUIDToKeyBlock(const QString &guidText, TKeyBlock &key);
QString DecryptHexWithHexKey(const QString &hex, const QString &hexKey);
// The phrase cut or blank-filled to 16 characters, each as two digits.
QString PassPhraseToHexKey(const QString &phrase);
// The legacy password hash: MD5 of the Windows-1252 bytes, 32 upper-case digits.
QString MD5Hex(const QString &s);

// The card-data key of an agency: its GUID as a key enciphers a fixed
// 16-byte constant. An empty text leaves key untouched.
void KeyFromGUID(const QString &guidText, TKeyBlock &key);
// The constant is a setting; data enciphered under keys derived with one
// constant can only be read with the same constant.
TKeyBlock KeyFromGUIDConstant();
TKeyBlock DefaultKeyFromGUIDConstant();
void SetKeyFromGUIDConstant(const TKeyBlock &constant);

} // namespace RijndaelCipher
