#pragma once

#include <QString>

#include "platform/Exception.h"

// Files, versions and outside programs.
namespace Misc
{
// True when a plain file matches (wildcards allowed in the name part).
bool FileFound(const QString &pathOrMask);
// A free random name "<8 hex digits>.<ext>" in the folder of path; path receives it.
void MakeUniqueFileName(QString &path, const QString &ext);
QString GetUniqueFileName(const QString &dirOrPath, const QString &ext);

// The version built into a program of this project (all 0 for any other file).
void GetFileVersion(const QString &fileName, int &major, int &minor, int &release, int &build);
// "Not compiled in" without a version; else template filled with the major
// version, minor and release zero-padded to width and build to 3 digits.
QString FileVersionStr(const QString &fileName, const QString &templ = QStringLiteral("%1.%2.%3.%4"), int width = 2);

// Starts an outside program (command line split like a shell does) in the
// current folder. With wait returns its exit code, else 0. Raises
// "WinExecute32: Error Creating Process: <code>" when it cannot start.
int WinExecute32(const QString &commandLine, bool wait = false, qint64 *processId = nullptr);
// Opens a file or runs a program; false with an error code when it cannot.
// Elevation is not available here: the program runs as the user.
bool ShellExecuteAndWait(const QString &fileName, const QString &params, bool elevated, int &code, bool wait);

QString ComputerName();
QString ExeFileName();
QString LongPathName(const QString &path);
} // namespace Misc
