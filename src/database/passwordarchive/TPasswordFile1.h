#pragma once

#include "database/passwordarchive/PasswordFileRecV1.h"
#include "database/passwordarchive/TBasePasswordFile.h"

#include <memory>

class TBaseEncryptorDecryptor;
class TClock;

// An archive file of data version 1: the MD5 hash of the password, its
// length and its Rijndael cipher text under the installation's archive key,
// the database's version values and the time of writing.
class TPasswordFile1 : public TBasePasswordFile
{
public:
    // Null cryptor: Rijndael under the installation's key; null clock: the
    // system clock (the date of the file name and of DateStored).
    explicit TPasswordFile1(std::shared_ptr<TBaseEncryptorDecryptor> Cryptor = {}, TClock *Clock = nullptr);
    ~TPasswordFile1() override;

    QString HashPassword(const QString &Password) override;
    QString EncryptPassword(const QString &Password) override;
    void ReadFileData() override;
    void WriteFileData(const QString &Password, qint32 DB_ODSVersion, const QString &IBServerVersion) override;
    // "Cannot recognize encryption type in <file> (value <n>)" for a cipher
    // other than Rijndael.
    QString DecryptPassword() override;
    QString GetStoredHash() override;
    // yyyymmdd{HASH}1.pwd
    QString GenFileName(const QString &Password) override;

    // Whether the deciphered password has the stored hash: false for a file
    // written under another key or altered since.
    bool PasswordMatchesHash() const;

    const PasswordFileRecV1 &FileV1() const { return FFileV1; }

    static constexpr qint32 DataVersion = 1;

private:
    PasswordFileRecV1 FFileV1;
    std::shared_ptr<TBaseEncryptorDecryptor> m_cryptor;
    TClock *m_clock;
};
