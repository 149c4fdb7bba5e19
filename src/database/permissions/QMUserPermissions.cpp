/*
 * Answers whether a user may touch a profile, activity, branch or agent, and keeps the allowed
 * branches and agents both as lists and as comma-separated texts. The setters for the lists, the
 * restriction switch and the default agent rebuild the text that depends on them, so a change that
 * goes round them would leave it stale. CheckViewOwnProfilePermission reads the agent text, while
 * IsBranchAllowed and IsAgentInAllowedAgents read the lists.
 */
#include "database/permissions/QMUserPermissions.h"

#include <QStringList>

void TQMUserPermissions::Reset()
{
    TBaseUserPermissions::Reset();
    m_allowedBranches.clear();
    m_userSecurityAgents.clear();
    m_useBranchRestrictions = false;
    m_defAgentProfileLinkNo = 0;
    // Both texts are emptied, not rebuilt: an unfilled set names no agent, not agent 0.
    m_allowedBranchesCommaText.clear();
    m_agentsAllowedCommaText.clear();
    ViewOwnResCardsOnly = false;
    ViewOwnProfilesOnly = false;
    ViewOwnActivitiesOnly = 0;
    DisableViewProfilesTypeOther = false;
    MailerAccessRights = NotesAccessRights = ReminderAccessRights = SecurityAccessTypes::AllAccessTypes;
}

bool TQMUserPermissions::CheckProfilePermission(const QString &profileTypeCode, TSecAccessType permission) const
{
    // Stays null for a code not listed below, lower-case letters and an empty code included, and
    // the permission is then refused.
    const TSecAccessTypes *rights = nullptr;
    if (profileTypeCode == u"I")
        rights = &IndProfileAccessRights;
    else if (profileTypeCode == u"C")
        rights = &ComProfileAccessRights;
    else if (profileTypeCode == u"V")
        rights = &VenProfileAccessRights;
    else if (profileTypeCode == u"S")
        rights = &VenProvProfileAccessRights;
    else if (profileTypeCode == u"A")
        rights = &AgentProfileAccessRights;
    else if (profileTypeCode == u"O")
        rights = &OthProfileAccessRights;
    return rights && rights->testFlag(permission);
}

bool TQMUserPermissions::CheckViewOwnProfilePermission(qint64 agentNo) const
{
    // Agent number 0 passes even while the limit is on.
    if (!ViewOwnProfilesOnly || agentNo == 0)
        return true;
    const QStringList pieces = m_agentsAllowedCommaText.split(u',');
    for (const QString &piece : pieces) {
        // An emptied text splits into one empty piece, which is no number, so after a Reset no
        // agent matches here.
        bool ok = false;
        const qint64 n = piece.trimmed().toLongLong(&ok);
        if (ok && n == agentNo)
            return true;
    }
    return false;
}

bool TQMUserPermissions::CheckPermittedOnActivity(int actTypeNo, TSecAccessType accessRight) const
{
    // Types 0 to 2 have rights of their own, -1 to -3 raise, and any other number is refused.
    switch (actTypeNo) {
    case 0:
        return ReminderAccessRights.testFlag(accessRight);
    case 1:
        return NotesAccessRights.testFlag(accessRight);
    case 2:
        return MailerAccessRights.testFlag(accessRight);
    case -1:
    case -2:
    case -3:
        throw Exception(QStringLiteral("TQMUserPermissions.CheckPermittedOnActivity unknown value ActTypeNo=%1")
                            .arg(actTypeNo));
    default:
        return false;
    }
}

bool TQMUserPermissions::IsBranchAllowed(int branchNo) const
{
    // With restrictions on, an empty list allows no branch; with them off, the list is not looked
    // at.
    return !m_useBranchRestrictions || m_allowedBranches.contains(branchNo);
}

bool TQMUserPermissions::IsAgentInAllowedAgents(int profileNo) const
{
    // The default agent counts even when the list does not name it.
    return profileNo == m_defAgentProfileLinkNo || m_userSecurityAgents.contains(profileNo);
}

void TQMUserPermissions::SetAllowedBranches(const QList<qint32> &branches)
{
    m_allowedBranches = branches;
    RebuildBranchText();
}

void TQMUserPermissions::AddAllowedBranch(qint32 branchNo)
{
    m_allowedBranches.append(branchNo);
    RebuildBranchText();
}

void TQMUserPermissions::SetUserSecurityAgents(const QList<qint32> &agents)
{
    m_userSecurityAgents = agents;
    RebuildAgentText();
}

void TQMUserPermissions::AddUserSecurityAgent(qint32 profileNo)
{
    m_userSecurityAgents.append(profileNo);
    RebuildAgentText();
}

void TQMUserPermissions::SetUseBranchRestrictions(bool value)
{
    // The switch decides whether the text names any branch, so the text is rebuilt although the
    // list is unchanged.
    m_useBranchRestrictions = value;
    RebuildBranchText();
}

void TQMUserPermissions::SetDefAgentProfile_LinkNo(qint32 value)
{
    m_defAgentProfileLinkNo = value;
    RebuildAgentText();
}

void TQMUserPermissions::RebuildBranchText()
{
    // The text is empty without restrictions, but also with restrictions and no branch; only the
    // switch tells the two apart.
    QStringList parts;
    if (m_useBranchRestrictions)
        for (qint32 b : m_allowedBranches)
            parts.append(QString::number(b));
    m_allowedBranchesCommaText = parts.join(u',');
}

void TQMUserPermissions::RebuildAgentText()
{
    // The default agent leads and is not repeated: default 5 with agents 7, 5 and 9 gives "5,7,9".
    QString text = QString::number(m_defAgentProfileLinkNo);
    for (qint32 a : m_userSecurityAgents)
        if (a != m_defAgentProfileLinkNo)
            text += u',' + QString::number(a);
    // A default of 0 is dropped when other agents follow: "0,7,9" becomes "7,9". Without others
    // the text stays "0".
    if (text.startsWith(u"0,"))
        text.remove(0, 2);
    m_agentsAllowedCommaText = text;
}
