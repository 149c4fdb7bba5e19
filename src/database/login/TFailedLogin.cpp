/*
 * Decides from a stored lock date whether a user is still shut out, and words the refusal with the
 * end time and the time left.
 */
#include "database/login/TFailedLogin.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/text/TimeZoneFuncs.h"

bool TFailedLogin::IsLocked(const QDateTime &LockedDateUTC, const QDateTime &NowUTC)
{
    if (!LockedDateUTC.isValid())
        return false;
    // Integer division drops the partial minute: 1799 seconds gives 29 and the lock still holds,
    // 1800 gives 30 and it has ended.
    return LockedDateUTC.secsTo(NowUTC) / 60 < LockMinutes;
}

QString TFailedLogin::LockedUntilMessage(const QString &AliasUser, const QDateTime &LockedDateUTC,
                                              const QDateTime &NowUTC)
{
    const QDateTime untilUTC = LockedDateUTC.addSecs(qint64(LockMinutes) * 60);
    const QDateTime untilLocal = TimeZoneFuncs::UTCToLocal(QDateTime(untilUTC.date(), untilUTC.time(), Qt::UTC));
    // Held at zero once the lock has run out; 1795 seconds left prints as 00:29:55.
    const qint64 left = qMax<qint64>(0, NowUTC.secsTo(untilUTC));
    const QString hms = QStringLiteral("%1:%2:%3")
                            .arg(left / 3600, 2, 10, QLatin1Char('0'))
                            .arg((left / 60) % 60, 2, 10, QLatin1Char('0'))
                            .arg(left % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("User %1 is locked until %2 (%3)")
        .arg(AliasUser, untilLocal.toString(TFormatSettings::Current().ShortDateFormat + QStringLiteral(" h:mm:ss AP")), hms);
}
