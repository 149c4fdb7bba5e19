#pragma once
// The programs and pages the main window starts outside itself: the desktop calculator, the
// download and backup programs named in the machine's settings, the help and release-notes
// addresses. Each is absent (its menu item hidden) while nothing is found or set.

#include <QString>
#include <QStringList>

namespace OutsidePrograms
{
// Setting names (machine scope).
QString DownloadProgramSetting();     // "DownloadProgram"
QString BackupProgramSetting();       // "BackupProgram"
QString ReleaseNotesURLSetting();     // "ReleaseNotesURL"

// The first desktop calculator found on the path; empty when none.
QString CalculatorPath();
QString DownloadProgram();
QString BackupProgram();
// The release-notes address with %1 the product code, %2 the major and %3 the minor
// version in two digits put in; empty while the setting is unset.
QString ReleaseNotesURL(int Major, int Minor);

// Starts Program with Arguments without waiting. A password never goes on the command
// line (other users of the machine can read it): when Password is not empty it is written
// to the program's standard input, followed by a line end. False when it could not start.
bool Start(const QString &Program, const QStringList &Arguments, const QString &Password = {});

// The download program's arguments: the alias and the user; the password goes to its input.
QStringList DownloadArguments(const QString &AliasName, const QString &LoginName);
QStringList BackupArguments(const QString &AliasName);
} // namespace OutsidePrograms
