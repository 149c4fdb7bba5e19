#include "database/login/TFailedLogin.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/text/TimeZoneFuncs.h"

#include <QMutexLocker>

QString TFailedLoginTable::Key(const QString &Alias, const QString &Username)
{
    return Alias.toUpper() + QLatin1Char('/') + Username.toUpper();
}

int TFailedLoginTable::AddFailure(const QString &Alias, const QString &Username)
{
    QMutexLocker lock(&m_lock);
    TFailedLogin &entry = m_entries[Key(Alias, Username)];
    if (entry.FailCount == 0) {
        entry.Alias = Alias;
        entry.Username = Username;
    }
    return ++entry.FailCount;
}

void TFailedLoginTable::Remove(const QString &Alias, const QString &Username)
{
    QMutexLocker lock(&m_lock);
    m_entries.remove(Key(Alias, Username));
}

int TFailedLoginTable::FailCount(const QString &Alias, const QString &Username) const
{
    QMutexLocker lock(&m_lock);
    const auto it = m_entries.constFind(Key(Alias, Username));
    return it == m_entries.constEnd() ? 0 : it->FailCount;
}

void TFailedLoginTable::Clear()
{
    QMutexLocker lock(&m_lock);
    m_entries.clear();
}

TFailedLoginTable &TFailedLoginTable::Instance()
{
    static TFailedLoginTable table;
    return table;
}

bool TFailedLoginTable::IsLocked(const QDateTime &LockedDateUTC, const QDateTime &NowUTC)
{
    if (!LockedDateUTC.isValid())
        return false;
    return LockedDateUTC.secsTo(NowUTC) / 60 < LockMinutes;
}

QString TFailedLoginTable::LockedUntilMessage(const QString &AliasUser, const QDateTime &LockedDateUTC,
                                              const QDateTime &NowUTC)
{
    const QDateTime untilUTC = LockedDateUTC.addSecs(qint64(LockMinutes) * 60);
    const QDateTime untilLocal = TimeZoneFuncs::UTCToLocal(QDateTime(untilUTC.date(), untilUTC.time(), Qt::UTC));
    const qint64 left = qMax<qint64>(0, NowUTC.secsTo(untilUTC));
    const QString hms = QStringLiteral("%1:%2:%3")
                            .arg(left / 3600, 2, 10, QLatin1Char('0'))
                            .arg((left / 60) % 60, 2, 10, QLatin1Char('0'))
                            .arg(left % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("User %1 is locked until %2 (%3)")
        .arg(AliasUser, untilLocal.toString(TFormatSettings::Current().ShortDateFormat + QStringLiteral(" h:mm:ss AP")), hms);
}
