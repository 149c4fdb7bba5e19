/*
 * Runs the opening, use and closing of one archive file and leaves the layout of its values to the
 * descendant. Loading, saving and asking for the version each set up FFile with a reader or writer
 * for the virtual methods, and a scope guard closes them on return or exception. In a load
 * ReadFileData has to come first, because the password and the stored hash are taken from what it
 * read.
 */
#include "database/passwordarchive/TBasePasswordFile.h"

#include "foundation/files/BaseFile.h"
#include "foundation/files/EReadError.h"
#include "foundation/files/TTypedValueReader.h"
#include "foundation/files/TTypedValueWriter.h"

#include <QFile>
#include <QScopeGuard>

TBasePasswordFile::TBasePasswordFile() = default;
TBasePasswordFile::~TBasePasswordFile() = default;

void TBasePasswordFile::Close()
{
    // Reader and writer are built on the file, so they go before it.
    FReader.reset();
    FWriter.reset();
    FFile.reset();
}

void TBasePasswordFile::ReadStartMarker()
{
    // Stays empty when the read fails, so a short file and a foreign one end in the same error
    // below.
    QString marker;
    try {
        marker = FReader->ReadString();
    } catch (const EReadError &) {
        // Any other first value, or too few bytes for one.
    }
    if (marker != StartMarker())
        throw EPasswordFileError(QStringLiteral("Invalid pwd file"));
}

void TBasePasswordFile::OpenForReading(const QString &Fname)
{
    FFileName = Fname;
    FFile = std::make_unique<QFile>(Fname);
    if (!FFile->open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(Fname, FFile->errorString()));
    FReader = std::make_unique<TTypedValueReader>(*FFile);
}

qint32 TBasePasswordFile::GetFileVer(const QString &Fname)
{
    auto done = qScopeGuard([this] { Close(); });
    OpenForReading(Fname);
    ReadStartMarker();
    return FReader->ReadInteger();
}

void TBasePasswordFile::LoadFromFile(const QString &Fname)
{
    // Emptied first, so that a load failing in opening, reading or deciphering does not leave the
    // previous file's password behind.
    FPassword.clear();
    FPasswordHash.clear();
    auto done = qScopeGuard([this] { Close(); });
    OpenForReading(Fname);
    ReadFileData();
    FPassword = DecryptPassword();
    FPasswordHash = GetStoredHash();
}

void TBasePasswordFile::SaveToFile(const QString &Fname, const QString &Password, qint32 DB_ODSVersion,
                                   const QString &IBServerVersion)
{
    FFileName = Fname;
    FFile = std::make_unique<QFile>(Fname);
    auto done = qScopeGuard([this] { Close(); });
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(Fname, FFile->errorString()));
    FWriter = std::make_unique<TTypedValueWriter>(*FFile);
    WriteFileData(Password, DB_ODSVersion, IBServerVersion);
    // QFile buffers its output, so an error such as a full disk may show only here; closing alone
    // would not report it.
    if (!FFile->flush())
        throw EFileError(QStringLiteral("Cannot write file \"%1\". %2").arg(Fname, FFile->errorString()));
}
