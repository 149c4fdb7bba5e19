/*
 * Guards a member's text and time fields with the member's own lock, so that the pool can read
 * them while the holder changes them. The setters act only on a Locked member and otherwise just
 * log.
 */
#include "database/pools/TPoolMember.h"

#include "database/session/DatabaseLog.h"
#include "platform/TClock.h"

#include <QMutexLocker>

TPoolMemberBase::TPoolMemberBase(TClock &Clock)
    : m_clock(Clock)
{
}

TPoolMemberBase::~TPoolMemberBase() = default;

QString TPoolMemberBase::Tag() const
{
    QMutexLocker l(&m_fieldLock);
    return m_tag;
}

QString TPoolMemberBase::CurrentAction() const
{
    QMutexLocker l(&m_fieldLock);
    return Action;
}

QString TPoolMemberBase::CurrentLastUser() const
{
    QMutexLocker l(&m_fieldLock);
    return LastUser;
}

QDateTime TPoolMemberBase::CurrentLastAccessed() const
{
    QMutexLocker l(&m_fieldLock);
    return LastAccessed;
}

void TPoolMemberBase::SetTag(const QString &Value)
{
    // CurrentLastUser takes m_fieldLock, which is not recursive, so this check must come before
    // the lock below.
    if (!Locked) {
        DatabaseLog::Add(1, QStringLiteral("Tag Unlocked Item ") + CurrentLastUser());
        return;
    }
    QMutexLocker l(&m_fieldLock);
    m_tag = Value;
}

void TPoolMemberBase::SetAction(const QString &Value, const QString &Username)
{
    if (!Locked) {
        DatabaseLog::Add(1, QStringLiteral("Action Unlocked Item ") + CurrentLastUser());
        return;
    }
    QMutexLocker l(&m_fieldLock);
    Action = Value;
    // Restarts the idle time that garbage collection measures.
    LastAccessed = m_clock.NowUtc();
    if (!Username.isEmpty())
        LastUser = Username;
}
