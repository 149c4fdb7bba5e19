#pragma once

#include "ledger/ui/TfmBasePurge.h"

#include <functional>
#include <memory>

// The change-history purge. A manager or administrator who did not log in
// as the database administrator types that account's password each time;
// the purge then runs on a second connection logged in as it, closed with
// the window. The password is never kept or logged.
class TfmPurgeChangeLog : public TfmBasePurge
{
    Q_OBJECT

public:
    // What the shell provides at login.
    struct TAdministratorLogin
    {
        // The administrator account of the settings.
        QString AdminName = QStringLiteral("SYSDBA");
        QString UserName;
        int Authorization = 1;
        // Shows the password prompt; false: not Ok.
        std::function<bool(QString &Password)> PromptPassword;
        // Opens a second connection logged in as the administrator; raises
        // on failure.
        std::function<std::unique_ptr<TDMAppServerClient>(const QString &Password)> Login;
        // A system change-log entry.
        std::function<void(const QString &LogAction, const QString &Description)> LogSystemMsg;
    };
    static TAdministratorLogin &AdministratorLogin();

    explicit TfmPurgeChangeLog(QWidget *Owner = nullptr, TDMAppServerClient *Connection = nullptr);
    ~TfmPurgeChangeLog() override;

    bool Validate() override;

private:
    std::unique_ptr<TDMAppServerClient> fDMAppServerClient;
};
