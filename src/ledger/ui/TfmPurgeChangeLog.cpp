/*
 * Runs the change history purge on either the window's own connection or a second one logged in as
 * the administrator. The constructor leaves the client module empty; Validate picks the connection
 * and creates the module, which later calls reuse without another prompt.
 */
#include "ledger/ui/TfmPurgeChangeLog.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/client/TDMLocalPurgeChangeLog.h"
#include "platform/Exception.h"

// One process-wide instance, returned by reference so that values filled in at login are the ones
// Validate reads later.
TfmPurgeChangeLog::TAdministratorLogin &TfmPurgeChangeLog::AdministratorLogin()
{
    static TAdministratorLogin login;
    return login;
}

TfmPurgeChangeLog::TfmPurgeChangeLog(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Purge Change History"))
{
    setObjectName(QStringLiteral("fmPurgeChangeLog"));
    Created();
}

TfmPurgeChangeLog::~TfmPurgeChangeLog()
{
    // The client module goes before the connection it lives on.
    DMLocalPurge.reset();
    // DMLocalPurge belongs to the base class, so without the reset above it would be destroyed
    // after this derived member.
    fDMAppServerClient.reset();
}

bool TfmPurgeChangeLog::Validate()
{
    TfmBasePurge::Validate();
    if (DMLocalPurge)
        return true;
    const TAdministratorLogin &a = AdministratorLogin();
    // With AdminName SYSDBA, a user named sysdba compares equal and keeps the window's connection;
    // a user named CLERK with Authorization 2 needs the second login, and with 1 does not.
    const bool asAdministrator = a.UserName.compare(a.AdminName, Qt::CaseInsensitive) != 0 &&
                                 (a.Authorization == 0 || a.Authorization == 2);
    if (!asAdministrator) {
        DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgeChangeLog>(m_connection);
        return true;
    }
    QString password;
    // Declining the prompt leaves the module null, so the next call asks again.
    if (!a.PromptPassword || !a.PromptPassword(password))
        return false;
    // A missing Login throws inside the try so that it is logged like a refused one before being
    // rethrown.
    try {
        if (!a.Login)
            throw Exception(QStringLiteral("No administrator login is available"));
        fDMAppServerClient = a.Login(password);
    } catch (const std::exception &e) {
        password.fill(QLatin1Char(' '));
        if (a.LogSystemMsg)
            a.LogSystemMsg(QStringLiteral("LoginException"),
                           QStringLiteral("User ") + a.UserName + QStringLiteral(" login as ") + a.AdminName +
                               QStringLiteral(" from KDV Purge Changelog dialog failed with error ") +
                               ControlErrors::MessageOf(e));
        throw;
    }
    password.fill(QLatin1Char(' '));
    DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgeChangeLog>(fDMAppServerClient.get());
    if (a.LogSystemMsg)
        a.LogSystemMsg(QStringLiteral("Login"), QStringLiteral("User ") + a.UserName + QStringLiteral(" logged in as ") +
                                                    a.AdminName + QStringLiteral(" from KDV Purge Changelog dialog"));
    return true;
}

VESKO_REGISTER_SHELL_ACTION(TfmPurgeChangeLog, QStringLiteral("TfmPurgeChangeLog"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmPurgeChangeLog> dlg;
    try {
        dlg = std::make_unique<TfmPurgeChangeLog>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
