#pragma once

#include "framework/client/TDMLocalUserProfile.h"

class TDMLocalGroup;
class TKDVUserPermissions;

// The back-office program's user profiles: the agency's users for the user
// editor, and the translation between a user's security items and the
// permission set. Reading replaces the bank, branch and G/L branch lists of
// a user limited to a group by the group's members, as the login does, so
// that the editor shows what the user will get.
class TDMLocalKDVUserProfile : public TDMLocalUserProfile
{
    VESKO_CLIENT_DM("TDMLocalKDVUserProfile", "TdmServerUserProfile")

public:
    // A given connection is used instead of the process's (the user editor
    // passes the one it opened as the database administrator).
    explicit TDMLocalKDVUserProfile(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalKDVUserProfile() override;

    // Every user the session may see, except the synchronisation user.
    void LoadUserProfiles();

    // The permission set from the current row of UserProfileCDS (null: the
    // main dataset). The administrator login gets everything whatever its
    // items hold. Raises the dataset's error when the row has no security
    // items field; the groups module is made and read on the first call.
    void GetPermissions(TKDVUserPermissions &UserPermissions, TClientDataSet *UserProfileCDS = nullptr);
    // Writes the set into the security items of the current row of
    // UserProfileCDS (null: the main dataset). Only local rows change; the
    // caller applies them.
    void SetPermissions(const TKDVUserPermissions &UserPermissions, TClientDataSet *UserProfileCDS = nullptr);

    // The groups module; null until the first GetPermissions.
    TDMLocalGroup *dmGroups() const { return m_groups.get(); }
    TClientDataSet &GroupDetailCDS() { return *m_groupDetail; }

private:
    void EnsureGroups();
    void LoadGroupMembers(qint32 GroupNo, const QString &NestedFieldName, const QString &MemberField, QString &List);

    std::unique_ptr<TDMLocalGroup> m_groups;
    std::unique_ptr<TClientDataSet> m_groupDetail;
};
