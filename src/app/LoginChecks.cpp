/*
 * Compares versions and works out the backup reminder for a login. Both version checks rest on
 * CompareVersions, which takes each dotted part through PartValue, and they raise when a side is
 * too old.
 */
#include "app/LoginChecks.h"

#include "foundation/text/Misc.h"
#include "platform/Exception.h"

#include <QStringList>

namespace
{
// A part's leading digits as a number; anything else counts 0.
qint64 PartValue(const QString &Part)
{
    qint64 v = 0;
    for (QChar c : Part.trimmed()) {
        // Stops at the first other character: "002" gives 2, "10b" gives 10 and "beta" gives 0.
        if (!c.isDigit())
            break;
        v = v * 10 + c.digitValue();
        // Ends a long run of digits before v could overflow.
        if (v > 1'000'000'000)
            break;
    }
    return v;
}
} // namespace

QString LoginChecks::MinAppServerVersion()
{
    return QStringLiteral("4.10.00.002");
}

int LoginChecks::CompareVersions(const QString &A, const QString &B)
{
    const QStringList a = A.split(QLatin1Char('.'));
    const QStringList b = B.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < qMax(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? PartValue(a[i]) : 0;
        const qint64 y = i < b.size() ? PartValue(b[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

void LoginChecks::CheckAppServerVersion(const QString &ServerVersion)
{
    // An empty server version counts as 0 and is refused.
    if (CompareVersions(ServerVersion, MinAppServerVersion()) < 0)
        throw Exception(Misc::FormatTabArgs(QStringLiteral("Wrong App Server Version (%1): Must Be %2 Or Higher"),
                                            ServerVersion + QLatin1Char('\t') + MinAppServerVersion()));
}

void LoginChecks::CheckProgramVersion(const QString &MinVersion, const QString &ProgramVersion)
{
    if (!MinVersion.trimmed().isEmpty() && CompareVersions(MinVersion, ProgramVersion) > 0)
        throw Exception(Misc::FormatTabArgs(
            QStringLiteral("You must upgrade your VESKOWIN program to version %1 before connecting to this database.  "),
            MinVersion));
}

QString LoginChecks::BackupAgeText(qint64 LastBackupDayNo, const QDate &Today)
{
    if (LastBackupDayNo <= 0)
        return {};
    // Day 2 is 1 January 1900. A backup dated after Today gives a negative count, which also shows
    // nothing.
    const qint64 days = QDate(1899, 12, 30).addDays(LastBackupDayNo).daysTo(Today);
    if (days <= 15)
        return {};
    // So 16 days gives "16" and 31 gives "more than 30".
    return days <= 30 ? QString::number(days) : QStringLiteral("more than 30");
}

QString LoginChecks::BackupQuestion(const QString &AgeText)
{
    return Misc::FormatTabArgs(
        QStringLiteral("Your Last Backup Was Done %1 days ago.  Would You Like To Perform A Backup Now?"), AgeText);
}
