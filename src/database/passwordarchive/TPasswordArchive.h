#pragma once

#include "database/passwordarchive/PasswordFileRecV1.h"

#include <QString>

#include <memory>

class TBaseEncryptorDecryptor;
class TClock;
class TPasswordFile1;

// Writes a password into the archive folder of a drive, one file per
// password and day.
class TPasswordArchive
{
public:
    // Null cryptor: the installation's key; null clock: the system clock.
    explicit TPasswordArchive(std::shared_ptr<TBaseEncryptorDecryptor> Cryptor = {}, TClock *Clock = nullptr);
    ~TPasswordArchive();

    // Creates the folder (with missing parents) below Location and writes
    // the file; the platform's file errors pass through.
    void Execute(const QString &Location, const QString &Password, qint32 DB_ODSVersion,
                 const QString &IBServerVersion);

    // The folder of the last Execute.
    QString TargetLocation() const { return FTargetLocation; }
    // The file written by the last Execute.
    QString FileName() const { return m_fileName; }

private:
    std::unique_ptr<TPasswordFile1> FFile;
    THashTypes FHashType = htMD5;
    TEncryptTypes FEncryptType = etRijndael;
    QString FTargetLocation;
    QString m_fileName;
};
