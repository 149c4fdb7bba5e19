#pragma once

#include "database/ciphers/RijndaelCipher.h"
#include "database/passwordarchive/TBaseEncryptorDecryptor.h"

// Archived passwords as upper-case hexadecimal Rijndael cipher text.
class TRijndaelCryptor : public TBaseEncryptorDecryptor
{
public:
    // The installation's archive key.
    TRijndaelCryptor();
    explicit TRijndaelCryptor(const RijndaelCipher::TKeyBlock &Key) : m_key(Key) {}

    QString Encrypt(const QString &S) override;
    QString Decrypt(const QString &S) override;

private:
    RijndaelCipher::TKeyBlock m_key;
};
