#pragma once

#include <QString>

// Enciphers an archived password into text and back.
class TBaseEncryptorDecryptor
{
public:
    virtual ~TBaseEncryptorDecryptor() = default;
    virtual QString Encrypt(const QString &S) = 0;
    // Raises when S cannot be deciphered under the cryptor's key.
    virtual QString Decrypt(const QString &S) = 0;
};
