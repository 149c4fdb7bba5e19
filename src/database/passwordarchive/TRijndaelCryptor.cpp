/*
 * Passes texts to RijndaelCipher's hexadecimal routines, using for both directions the key that
 * was set at construction.
 */
#include "database/passwordarchive/TRijndaelCryptor.h"

#include "database/passwordarchive/PasswordArchiveKey.h"

TRijndaelCryptor::TRijndaelCryptor() : m_key(PasswordArchiveKey::Key())
{
}

QString TRijndaelCryptor::Encrypt(const QString &S)
{
    return RijndaelCipher::EncryptStrToHex(S, m_key);
}

QString TRijndaelCryptor::Decrypt(const QString &S)
{
    return RijndaelCipher::DecryptHexToStr(S, m_key);
}
