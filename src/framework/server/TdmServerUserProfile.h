#pragma once

#include "framework/server/TdmServerBaseUpdateDataset.h"

class TClientDataSet;
class TKDVUserPermissions;
class TQMUserPermissions;
struct TUserProfileRow;

// The program's users: the table UserProfile with its security items, for
// the user maintenance screens, and the password operations.
//
// Reading: a manager or administrator session (authorization 0 or 2) reads
// every user of its agency, any other session only itself. Writing: only
// such sessions insert or delete users or change another user's row. A new
// or changed password is checked against the agency's rules and stored only
// as an enciphered salted hash; the clear-text columns are never read back
// or written. Other secrets of a user (the mail account's password and the
// private label web password) are write-only: stored enciphered under the
// agency key and never sent to a client.
class TdmServerUserProfile : public TdmServerBaseUpdateDataset
{
public:
    TdmServerUserProfile();
    ~TdmServerUserProfile() override;
    QString ClassName() const override { return QStringLiteral("TdmServerUserProfile"); }
    // Enters the class in the server module factory (once).
    static void RegisterServerModule();

    // Published operations.
    static QString GeneratePassword();
    static void GetKDVPermissions(const TUserProfileRow &Row, TKDVUserPermissions &Permissions);
    static void GetQMPermissions(const TUserProfileRow &Row, TQMUserPermissions &Permissions);
    // The same from the current row of a user-profile dataset with its
    // nested security items, as a client sends it. The bank, branch and G/L
    // branch groups are replaced by their members in the session's agency,
    // as at login; a customer-relationship group's items are read from the
    // session's agency too. Only the answer changes, never the session.
    void GetKDVPermissions(TClientDataSet &UserProfileDataset, TKDVUserPermissions &Permissions);
    void GetQMPermissions(TClientDataSet &UserProfileDataset, TQMUserPermissions &Permissions);
    void CheckPasswordStrength(const QString &LoginName, const QString &Password, int Strength);
    void ValidatePassword(qint64 UserProfileNo, const QString &NewPassword);
    void Grant(const QString &LName, bool GrantAll);
    void Revoke(const QString &LName, bool RevokeAll);
    void ResetPassword(const QString &NewPassword, const QString &UserName, bool ForceExpire, bool IBUpdate);
    QString GetUserList(bool IncludeDisabled);
    // The session user's own mail server: -1 when none is set, else the
    // default mode (UserProfileSmtp::TMode).
    int UserMailMode();
    // Sends one message through the session user's own mail server, whose
    // login stays here. Recipients and AttachmentNames one per line;
    // Attachments the files' contents in base64, one per line in the same
    // order.
    void SendUserMail(const QString &Recipients, const QString &Subject, const QString &Body,
                      const QString &AttachmentNames, const QString &Attachments);

    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;
    void AfterRunQuery() override;

private:
    bool FullAccess() const;
    void BeforeProcessRow(TClientDataSet &Delta, TUpdateKind Kind);
    void AfterProcessRow(TClientDataSet &Delta, TUpdateKind Kind);
    void StoreSecrets(TClientDataSet &Delta, qint64 UserProfileNo);
    void StoreAuthorization(TClientDataSet &Delta, TUpdateKind Kind, qint64 UserProfileNo);
    void GrantOrRevoke(bool IsGrant, const QString &LName, bool All);
};
