/*
 * Stores a password below a given location: it makes the archive folder, asks TPasswordFile1 for
 * the file name and has it write the file.
 */
#include "database/passwordarchive/TPasswordArchive.h"

#include "database/passwordarchive/PasswordArchiveFiles.h"
#include "database/passwordarchive/TPasswordFile1.h"
#include "foundation/files/BaseFile.h"

#include <QDir>

TPasswordArchive::TPasswordArchive(std::shared_ptr<TBaseEncryptorDecryptor> Cryptor, TClock *Clock)
    : FFile(std::make_unique<TPasswordFile1>(std::move(Cryptor), Clock))
{
}

TPasswordArchive::~TPasswordArchive() = default;

void TPasswordArchive::Execute(const QString &Location, const QString &Password, qint32 DB_ODSVersion,
                               const QString &IBServerVersion)
{
    FTargetLocation = PasswordArchiveFiles::ArchiveFolder(Location);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(FTargetLocation))
        throw EFileError(QStringLiteral("Unable to create directory ") + FTargetLocation);
    // The name is made of date and hash, so the same password saved twice in a day overwrites its
    // own file.
    m_fileName = FTargetLocation + FFile->GenFileName(Password);
    FFile->SaveToFile(m_fileName, Password, DB_ODSVersion, IBServerVersion);
}
