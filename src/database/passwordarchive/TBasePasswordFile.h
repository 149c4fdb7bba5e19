#pragma once

#include "platform/Exception.h"

#include <QString>

#include <memory>

class QFile;
class TTypedValueReader;
class TTypedValueWriter;

// A password archive file that cannot be read: a wrong start or end
// marker, an unknown data version or cipher.
VESKO_EXCEPTION(EPasswordFileError, Exception);

// One password archive file: a start marker, the data version and the
// version's values as typed values. Descendants write and read one data
// version. The file is open only during one load or save.
class TBasePasswordFile
{
public:
    TBasePasswordFile();
    virtual ~TBasePasswordFile();
    TBasePasswordFile(const TBasePasswordFile &) = delete;
    TBasePasswordFile &operator=(const TBasePasswordFile &) = delete;

    QString Password() const { return FPassword; }
    QString PasswordHash() const { return FPasswordHash; }

    virtual QString HashPassword(const QString &Password) = 0;
    virtual QString EncryptPassword(const QString &Password) = 0;
    virtual void ReadFileData() = 0;
    virtual void WriteFileData(const QString &Password, qint32 DB_ODSVersion, const QString &IBServerVersion) = 0;
    virtual QString DecryptPassword() = 0;
    virtual QString GetStoredHash() = 0;
    // Opens the file, checks the start marker ("Invalid pwd file") and
    // returns the data version that follows it.
    virtual qint32 GetFileVer(const QString &Fname);
    virtual void LoadFromFile(const QString &Fname);
    // Creates or overwrites the file.
    virtual void SaveToFile(const QString &Fname, const QString &Password, qint32 DB_ODSVersion,
                            const QString &IBServerVersion);
    virtual QString GenFileName(const QString &Password) = 0;

    static QString StartMarker() { return QStringLiteral("STARTOFPWDFILE"); }
    static QString EndMarker() { return QStringLiteral("ENDOFPWDFILE"); }

protected:
    // Reads the start marker; raises "Invalid pwd file" when it is not there.
    void ReadStartMarker();

    QString FPassword;
    QString FPasswordHash;
    std::unique_ptr<QFile> FFile;
    std::unique_ptr<TTypedValueReader> FReader;
    std::unique_ptr<TTypedValueWriter> FWriter;
    QString FFileName;

private:
    void OpenForReading(const QString &Fname);
    void Close();
};
