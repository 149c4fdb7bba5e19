#pragma once

#include <QDateTime>
#include <QString>

// How an archived password's hash and cipher text were made. The numbers
// are stored in the files; never change them.
enum THashTypes : qint32 { htMD5 = 0 };
enum TEncryptTypes : qint32 { etRijndael = 0 };

// The values of one password archive file of data version 1.
struct PasswordFileRecV1
{
    qint32 DataVersion = 1;
    qint32 DB_ODSVersion = 0;
    QString IBServerVersion;
    QString PasswordHash;
    THashTypes HashType = htMD5;
    quint16 PasswordLength = 0;
    QString PasswordEncrypted;
    TEncryptTypes EncryptType = etRijndael;
    QDateTime DateStored;
};
