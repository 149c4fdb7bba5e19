#pragma once

#include "database/permissions/BaseUserPermissions.h"
#include "database/permissions/SecurityAccessTypes.h"

#include <QList>
#include <QString>

// What the logged-in user may do on the customer-relationship side. A new
// object has no rights on any profile type until the login fills it.
class TQMUserPermissions : public TBaseUserPermissions
{
public:
    TQMUserPermissions() = default;
    // Profile-type and reservation-card rights keep their values.
    void Reset() override;

    // Profile type codes, exact and case-sensitive: I individual, C company,
    // V vendor, S vendor provider, A agent, O other. Any other code: false.
    bool CheckProfilePermission(const QString &profileTypeCode, TSecAccessType permission) const;
    bool CheckViewOwnProfilePermission(qint64 agentNo) const;
    // 0 reminder, 1 note, 2 mailer; -1..-3 raise Exception; others give false.
    bool CheckPermittedOnActivity(int actTypeNo, TSecAccessType accessRight) const;
    bool IsBranchAllowed(int branchNo) const;
    bool IsAgentInAllowedAgents(int profileNo) const;

    const QList<qint32> &AllowedBranches() const { return m_allowedBranches; }
    void SetAllowedBranches(const QList<qint32> &branches);
    void AddAllowedBranch(qint32 branchNo);
    const QList<qint32> &UserSecurityAgents() const { return m_userSecurityAgents; }
    void SetUserSecurityAgents(const QList<qint32> &agents);
    void AddUserSecurityAgent(qint32 profileNo);

    // True only with the flag set and at least one branch listed.
    bool UseBranchRestrictions() const { return m_useBranchRestrictions && !m_allowedBranches.isEmpty(); }
    void SetUseBranchRestrictions(bool value);
    const QString &AllowedBranchesCommaText() const { return m_allowedBranchesCommaText; }
    const QString &AgentsAllowedCommaText() const { return m_agentsAllowedCommaText; }
    qint32 DefAgentProfile_LinkNo() const { return m_defAgentProfileLinkNo; }
    void SetDefAgentProfile_LinkNo(qint32 value);

    bool ViewOwnResCardsOnly = false;
    bool ViewOwnProfilesOnly = false;
    qint32 ViewOwnActivitiesOnly = 0;
    bool DisableViewProfilesTypeOther = false;
    TSecAccessTypes MailerAccessRights;
    TSecAccessTypes NotesAccessRights;
    TSecAccessTypes ReminderAccessRights;
    TSecAccessTypes IndProfileAccessRights;
    TSecAccessTypes ComProfileAccessRights;
    TSecAccessTypes VenProfileAccessRights;
    TSecAccessTypes VenProvProfileAccessRights;
    TSecAccessTypes AgentProfileAccessRights;
    TSecAccessTypes OthProfileAccessRights;
    TSecAccessTypes ResCardAccessRights;

private:
    void RebuildBranchText();
    void RebuildAgentText();

    QList<qint32> m_allowedBranches;
    QList<qint32> m_userSecurityAgents;
    bool m_useBranchRestrictions = false;
    QString m_allowedBranchesCommaText;
    QString m_agentsAllowedCommaText;
    qint32 m_defAgentProfileLinkNo = 0;
};
