#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// File routines of the password archive. Paths use "/" as separator.
namespace PasswordArchiveFiles
{
// The archive's folder name directly below a drive root.
inline QString FolderName() { return QStringLiteral("VESKOPWDARCHIVE"); }
// Path with a separator appended unless it ends with one; empty stays empty.
QString EnsureTrailingBackslash(const QString &Path);
// The archive folder below Location, with a trailing separator.
QString ArchiveFolder(const QString &Location);
// The file's last-write time (local).
QDateTime GetFileDateTime(const QString &FileName);
// Names of the folder's files, hidden and system files and folders left out;
// true when there is any.
bool ListFolderFiles(const QString &Folder, QStringList &List);
// Of the folder's files, those whose extension is "pwd" in any case.
QStringList ListArchiveFiles(const QString &Folder);
}
