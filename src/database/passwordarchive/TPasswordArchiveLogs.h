#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TBaseEncryptorDecryptor;

// Reads the passwords back from the archive folder of a drive, newest file
// first or by hash. A file whose password does not fit its stored hash (one
// written under another installation's key, or altered) is passed over; a
// file that cannot be read at all ends the scan with its error.
class TPasswordArchiveLogs
{
public:
    // Null cryptor: the installation's key.
    explicit TPasswordArchiveLogs(std::shared_ptr<TBaseEncryptorDecryptor> Cryptor = {});
    ~TPasswordArchiveLogs();

    QString TargetLocation() const { return m_targetLocation; }
    QString TargetHash() const { return m_targetHash; }
    const QStringList &PasswordListByHash() const { return m_byHash; }
    const QStringList &PasswordListByDateTime() const { return m_byDateTime; }

    // Every archived password, the file written last first.
    void ScanLocationByDateTimeOnly(const QString &DriveLocation);
    // The passwords of the files whose stored hash is Hash (letter case aside).
    void ScanLocationByHashOnly(const QString &Location, const QString &Hash);

    // The sort key of a file's last-write time: yyyymmddhhnnss and the
    // milliseconds' last two digits.
    static QString DateTimeKey(const QDateTime &T);

private:
    void Begin(const QString &Location, const QString &Hash);

    std::shared_ptr<TBaseEncryptorDecryptor> m_cryptor;
    QString m_targetLocation;
    QString m_targetHash;
    QStringList m_byHash;
    QStringList m_byDateTime;
};
