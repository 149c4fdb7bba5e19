/*
 * Guards the changes to a pool member: SetTag and SetAction take effect only while it is locked,
 * and otherwise log the last user and leave it as it was.
 */
#include "database/TPoolMember.h"

#include "database/DatabaseLog.h"
#include "platform/TClock.h"

TPoolMemberBase::TPoolMemberBase(TClock &Clock)
    : m_clock(Clock)
{
}

TPoolMemberBase::~TPoolMemberBase() = default;

void TPoolMemberBase::SetTag(const QString &Value)
{
    if (!Locked) {
        DatabaseLog::Add(1, QStringLiteral("Tag Unlocked Item ") + LastUser);
        return;
    }
    m_tag = Value;
}

void TPoolMemberBase::SetAction(const QString &Value, const QString &Username)
{
    if (!Locked) {
        DatabaseLog::Add(1, QStringLiteral("Action Unlocked Item ") + LastUser);
        return;
    }
    Action = Value;
    // Moves only with an accepted action; an empty Username keeps the previous LastUser.
    LastAccessed = m_clock.Now();
    if (!Username.isEmpty())
        LastUser = Username;
}
