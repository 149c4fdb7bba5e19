#pragma once

#include "framework/client/TDMLocalBaseUpdateDataset.h"

// The program's access to user profiles: the rows of the user-profile
// module with their security items, agents and settings as nested rows, the
// login names as pick lists, and the password and database-rights
// operations, which stay on the server (the client only forwards them).
//
// After every query the nested rows of the current user are reachable
// through the module's own cursors (UserSecurityItemCDS indexed on
// "fieldNo1;fieldNo2"); nested tables the server does not send stay closed.
class TDMLocalUserProfile : public TDMLocalBaseUpdateDataset
{
    VESKO_CLIENT_DM("TDMLocalUserProfile", "TdmServerUserProfile")

public:
    explicit TDMLocalUserProfile(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalUserProfile() override;

    void RunQuery() override;
    void AfterConnect() override;
    qint64 ApplyUpdates(const QString &FormName) override;

    // Login names, one per line (CR LF), sorted without regard to case.
    // Each flag's list is fetched once per process; the list for true is
    // fetched again after any user-profile module connected or saved.
    QString GetUserList(bool IncludeDisabled);
    // Tests only: both lists are fetched again.
    static void ResetUserListCaches();

    // Forwarded to the server module; a broken rule arrives as its exception.
    void CheckPasswordStrength(const QString &LoginName, const QString &Password, int Strength);
    void ValidatePassword(qint64 UserProfileNo, const QString &NewPassword);
    QString GeneratePassword();
    void Grant(const QString &LName, bool GrantAll);
    void Revoke(const QString &LName, bool RevokeAll);
    // The user's own mail server (kept on the server with its login): -1
    // when none is set, else the default mode (0 review in the desktop mail
    // program, 1 always the mail server).
    int UserMailMode();
    // Sends through the user's own mail server; the files are read here and
    // sent under their names.
    void SendUserMail(const QStringList &Recipients, const QString &Subject, const QString &Body,
                      const QStringList &FilePaths);
    // Never forces expiry; changes the database login's password too.
    void ResetPassword(const QString &NewPassword, const QString &UserName);

    // A new user with authorization User, saved at once; returns what the
    // save returns.
    qint64 CreateUser(const QString &UserName, const QString &Password);
    // RecNo -1 starts a new row in edit mode and returns its provisional
    // key; any other number loads that user (LogView: the server records the
    // view) and returns it.
    qint64 LoadUserProfile(qint64 RecNo, bool LogView);
    // LoadUserProfile(-1) with the provisional key written into the row.
    qint64 NewUserProfile();

    TClientDataSet &UserSecurityItemCDS() { return *m_userItems; }
    TClientDataSet &cdsUserItems() { return *m_userItems; }
    TClientDataSet &cdsUserAgents() { return *m_userAgents; }
    TClientDataSet &cdsOndrevia() { return *m_ondrevia; }
    TClientDataSet &cdsPNRImport() { return *m_pnrImport; }

private:
    void UnbindNested();

    std::unique_ptr<TClientDataSet> m_userItems;
    std::unique_ptr<TClientDataSet> m_userAgents;
    std::unique_ptr<TClientDataSet> m_ondrevia;
    std::unique_ptr<TClientDataSet> m_pnrImport;
};
