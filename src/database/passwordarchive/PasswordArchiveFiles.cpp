/*
 * Builds the path of the password archive folder and lists the files in it.
 */
#include "database/passwordarchive/PasswordArchiveFiles.h"

#include <QDir>
#include <QFileInfo>

QString PasswordArchiveFiles::EnsureTrailingBackslash(const QString &Path)
{
    // An empty path stays empty; adding a separator would turn it into the root folder.
    if (Path.isEmpty() || Path.endsWith(QLatin1Char('/')) || Path.endsWith(QLatin1Char('\\')))
        return Path;
    return Path + QLatin1Char('/');
}

QString PasswordArchiveFiles::ArchiveFolder(const QString &Location)
{
    return EnsureTrailingBackslash(EnsureTrailingBackslash(Location) + FolderName());
}

QDateTime PasswordArchiveFiles::GetFileDateTime(const QString &FileName)
{
    // A missing file gives an invalid QDateTime.
    return QFileInfo(FileName).lastModified();
}

bool PasswordArchiveFiles::ListFolderFiles(const QString &Folder, QStringList &List)
{
    // Replaces what List held. A missing folder looks like an empty one.
    List = QDir(Folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    return !List.isEmpty();
}

QStringList PasswordArchiveFiles::ListArchiveFiles(const QString &Folder)
{
    QStringList names;
    ListFolderFiles(Folder, names);
    QStringList result;
    // Only the last extension counts, in either case: "a.PWD" is kept, "a.pwd.bak" is not.
    for (const QString &n : names)
        if (QFileInfo(n).suffix().compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
            result << n;
    return result;
}
