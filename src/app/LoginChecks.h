#pragma once

#include <QDate>
#include <QString>

// The checks of a login that need no session: versions compared part by
// part as numbers ("4.10.00.002" is above "4.9.00.001"), and the age of the
// last backup.
namespace LoginChecks
{
// The lowest application server version the program works with.
QString MinAppServerVersion();

// Negative, 0 or positive as A is below, equal to or above B. Parts are
// split at "."; a missing part counts 0, so "4.10" equals "4.10.0.0".
int CompareVersions(const QString &A, const QString &B);

// Raises "Wrong App Server Version (%1): Must Be %2 Or Higher" for a server
// below MinAppServerVersion().
void CheckAppServerVersion(const QString &ServerVersion);
// Raises "You must upgrade your VESKOWIN program to version %1 before
// connecting to this database.  " when the database asks for a newer program.
// An empty minimum asks for nothing.
void CheckProgramVersion(const QString &MinVersion, const QString &ProgramVersion);

// The number of days shown for a last backup on LastBackupDayNo (days since
// 30 December 1899): empty up to 15 days (and without a backup date), the
// number up to 30, else "more than 30".
QString BackupAgeText(qint64 LastBackupDayNo, const QDate &Today);
// "Your Last Backup Was Done %1 days ago.  Would You Like To Perform A Backup Now?"
QString BackupQuestion(const QString &AgeText);
} // namespace LoginChecks
