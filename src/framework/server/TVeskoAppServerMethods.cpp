/*
 * Logs a session in and out for one client and answers its questions about the session, the
 * database and the server. A login resolves the alias to a path and credentials, makes a session
 * module if none is set, hands a request to TDatabaseLogin and then enters this object in a
 * process-wide list. The status methods walk that list under its lock, and the destructor and
 * Logout take the object out again. Most other methods check the login first and then read the
 * session module. A separate flag, set by a password login and cleared by logout or resume, opens
 * what concerns the whole database.
 */
#include "framework/server/TVeskoAppServerMethods.h"

#include "database/aliases/AppServerAlias.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/aliases/DatabaseAliases.h"
#include "database/session/TConnectionBorrow.h"
#include "database/login/SessionResumeTable.h"
#include "database/login/TDatabaseLogin.h"
#include "database/permissions/BaseUserPermissions.h"
#include "database/login/SystemAccessCodes.h"
#include "database/login/VeskoLoginExceptions.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "foundation/log/DebugLog.h"
#include "foundation/text/TimeZoneFuncs.h"
#include "platform/TClock.h"
#include "foundation/system/MiscSystem.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/TAdHocQueryGuard.h"
#include "platform/dataset/Params.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSettings>

#include <mutex>

namespace
{
// What the login needs: the version check on connecting, the dialog's alias
// list and its "forgot password", the login itself and a session taken over.
const QStringList kOpenMethods = {QStringLiteral("GetVersionStr"), QStringLiteral("GetAliasList"),
                                  QStringLiteral("Login"), QStringLiteral("RecoverPassword"),
                                  QStringLiteral("ResumeSession")};

// The logged-in sessions of this process, for the status methods.
QMutex g_sessionsLock;
// Plain pointers without ownership: an entry is valid because the destructor takes it out before
// the object goes. Read or change the list only while holding g_sessionsLock.
QList<TVeskoAppServerMethods *> g_sessions;

void Register(TVeskoAppServerMethods *M, bool Add)
{
    // Removing first keeps one entry per object, so a second login on the same module does not
    // list it twice. Removing an object that was not listed does nothing, which lets the
    // destructor call this after Logout already has.
    QMutexLocker lock(&g_sessionsLock);
    g_sessions.removeAll(M);
    if (Add)
        g_sessions.append(M);
}

QString What(const std::exception &e)
{
    // The program's own exceptions carry their text as a QString. Others give bytes, which are
    // read as UTF-8.
    if (auto *x = dynamic_cast<const Exception *>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// Compared through their digests, so the time taken tells nothing of where
// two secrets differ.
bool SameSecret(const QString &A, const QString &B)
{
    return QCryptographicHash::hash(A.toUtf8(), QCryptographicHash::Sha256) ==
           QCryptographicHash::hash(B.toUtf8(), QCryptographicHash::Sha256);
}

const QString kAdministratorOnly = QStringLiteral("Only the database administrator may do this");

// Takes the resident memory from the kernel's status text, which gives it in kB: a line "VmRSS:
// 2048 kB" yields 2048 * 1024 = 2097152 bytes. A file that cannot be opened, or one without that
// line, yields 0, so 0 means unknown and not an empty process.
qint64 WorkingSetBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}
}

TVeskoAppServerMethods::TVeskoAppServerMethods(TBaseDatabaseDataModule *SessionDM)
{
    AutoConnectDatabase = false;
    if (SessionDM)
        SetDatabaseDM(SessionDM);
}

void TVeskoAppServerMethods::RegisterServerModule()
{
    // Concurrent callers wait for the first one to finish. If the registration throws, the flag
    // stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] { ServerModuleFactory::Register<TVeskoAppServerMethods>(QStringLiteral("TVeskoAppServerMethods")); });
}

void TVeskoAppServerMethods::EnsureDatabaseDM()
{
    // A module handed in by the constructor or set later is kept and not owned here. Otherwise
    // m_ownedDM holds the new one, and a later login on the same object uses it again.
    if (HasDatabaseDM())
        return;
    m_ownedDM = std::make_unique<TBaseDatabaseDataModule>();
    SetDatabaseDM(m_ownedDM.get());
}

TVeskoAppServerMethods::~TVeskoAppServerMethods()
{
    // Comes first: a status method that is walking the list holds the lock, so this waits until it
    // is done, and later walks no longer find the object while it is being taken apart.
    Register(this, false);
    if (HasDatabaseDM() && DatabaseDM().LoggedIn())
        SetDatabaseDM(nullptr);
}

// The name must match exactly, case included. This only answers the question for a dispatcher; the
// methods outside the list make their own login check when they are called.
bool TVeskoAppServerMethods::CallableBeforeLogin(const QString &Method)
{
    return kOpenMethods.contains(Method);
}

bool TVeskoAppServerMethods::LoggedIn() const
{
    // The first test guards the second, since before a login there may be no session module to
    // ask.
    return HasDatabaseDM() && DatabaseDM().LoggedIn();
}

void TVeskoAppServerMethods::RequireLogin() const
{
    if (!LoggedIn())
        throw EVeskoNotLoggedInException(QStringLiteral("Not logged in"));
}

void TVeskoAppServerMethods::RequireDatabaseAdministrator() const
{
    // Asked first so that a logged-out session hears "Not logged in" rather than a refusal of
    // rights.
    RequireLogin();
    if (!m_databaseAdministrator)
        throw EViewPermissionException(kAdministratorOnly);
}

// This right comes from the user's authorization and is separate from m_databaseAdministrator.
// Neither includes the other: a session with the flag but another authorization value is refused
// here.
void TVeskoAppServerMethods::RequireAdministrator() const
{
    RequireLogin();
    if (DatabaseDM().UserAuthorization() != 2)
        throw EViewPermissionException(QStringLiteral("Only an administrator may do this"));
}

// Shortens a session id for logs and status lists, so that the full id does not appear there.
// "{12345678-90AB}" becomes "{12345-XXXX}": the opening brace counts among the six characters, and
// the closing one is put back by the suffix.
QString TVeskoAppServerMethods::CutSessionID(const QString &SessionID)
{
    return SessionID.left(6) + QStringLiteral("-XXXX}");
}

// Looks in two places: the alias's own subkey under "aliases", then the top-level key if its Alias
// value is this name, ignoring case. An alias without a database path counts as not found, so a
// subkey that lacks the path still falls through to the top-level key, whose values then replace
// all that was read before.
TAppServerAlias TVeskoAppServerMethods::ResolveAlias(const QString &AliasName)
{
    TAppServerAlias alias;
    if (auto key = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("aliases\\") + AliasName))
        alias = TAppServerAlias::Read(*key, AliasName);
    if (alias.DatabasePath.isEmpty())
        if (auto key = DatabaseAliases::OpenAppServerRegKey())
            if (key->value(QStringLiteral("Alias")).toString().compare(AliasName, Qt::CaseInsensitive) == 0)
                alias = TAppServerAlias::Read(*key, AliasName);
    if (alias.DatabasePath.isEmpty())
        throw EVeskoDatabaseAliasNotFoundException(QStringLiteral("Alias %1 Not Found").arg(AliasName));
    return alias;
}

// The connection parameters are taken by value because the alias's settings overwrite them.
// Whatever raises inside the try block, the checks included, ends in Refused and reaches the
// caller as a code and a text.
int TVeskoAppServerMethods::Login(QString AliasName, QString DatabasePath, QString DBUsername, QString DBPassword,
                                  QString AdminUserName, QString AdminPassword, const QString &AppUsername,
                                  const QString &AppPassword, int AppType, const QString &AppName, int LoginCount,
                                  int DBType, int AgencyNo, QString &SessionId, QString &LoginErrorMsg,
                                  const QString &DomainName, const QString &NewPassword,
                                  const QString &PseudoAppUserName)
{
    LoginErrorMsg.clear();
    try {
        // Not asked of a local caller who names a database path and no alias: there AppUsername
        // may be empty, and the session is then that of the database user.
        auto requireUser = [&] {
            if (AppUsername.isEmpty() || AppPassword.isEmpty())
                throw EVeskoDatabaseLoginException(QStringLiteral("UserName and Password Must Be Specified"));
        };
        bool findAgency = false;
        if (m_servedRemotely && (AliasName.isEmpty() || !DatabasePath.isEmpty() || !DBUsername.isEmpty() ||
                                 !DBPassword.isEmpty() || !AdminUserName.isEmpty() || !AdminPassword.isEmpty()))
            // Where the database is, and as whom to connect, is the server's
            // to say: a client could otherwise name credentials no engine checks.
            throw EVeskoDatabaseLoginException(QStringLiteral("The Application Server Accepts Alias Logins Only"));
        // A remote caller's alias is looked up whatever else was sent. A local caller who gives
        // both a DBType and an AgencyNo, say 2 and 7, keeps those values and skips the lookup. If
        // either is 0, the alias supplies all the connection settings, and those passed in are
        // lost.
        if (!AliasName.isEmpty() && (m_servedRemotely || DBType == 0 || AgencyNo == 0)) {
            requireUser();
            const TAppServerAlias alias = ResolveAlias(AliasName);
            DatabasePath = alias.DatabasePath;
            DBUsername = alias.DBUsername;
            DBPassword = alias.DBPassword;
            AdminUserName = alias.AdminUserName;
            AdminPassword = alias.AdminPassword;
            DBType = alias.DBType;
            AgencyNo = alias.AgencyNo;
            // An alias with agency 0 is not tied to one agency, so the login is asked to find the
            // user's.
            findAgency = AgencyNo == 0;
        } else if (DatabasePath.isEmpty()) {
            // No default database is set up for a login without alias or path.
            requireUser();
        }
        TLoginRequest r;
        r.DBType = DBType;
        r.LoginAliasName = AliasName;
        r.DatabasePath = DatabasePath;
        r.DBUsername = DBUsername;
        r.DBPassword = DBPassword;
        r.AdminUserName = AdminUserName;
        r.AdminPassword = AdminPassword;
        r.AppUsername = AppUsername;
        r.AppPassword = AppPassword;
        r.AppType = AppType;
        r.AppName = AppName;
        r.LoginCount = LoginCount;
        r.AgencyNo = AgencyNo;
        r.FindAgency = findAgency;
        r.DomainName = DomainName;
        r.NewPassword = NewPassword;
        r.PseudoAppUsername = PseudoAppUserName;
        // SessionId goes both ways: the caller's value is read here and is replaced by the
        // session's id after the login succeeds.
        r.ExistingSessionID = SessionId;
        EnsureDatabaseDM();
        // Cleared before the attempt, so a failed login on a module that was used before does not
        // leave the earlier right in place.
        m_databaseAdministrator = false;
        TDatabaseLogin(DatabaseDM()).Login(r);
        // The database's own user with the database's own password, not a
        // program user of that name (an agency's administrator may make or
        // reset one), nor a login on behalf of someone else.
        const QString user = AppUsername.isEmpty() ? DBUsername : AppUsername;
        // Suppose the alias connects as "owner". A login as "Owner" with the same password as the
        // alias sets the flag, while the same login with a PseudoAppUserName, or with another
        // password that a program user of that name may have, does not. With an empty AppUsername
        // the names match by construction, so the caller being local decides.
        m_databaseAdministrator = PseudoAppUserName.isEmpty() && !DBPassword.isEmpty() &&
                                  user.compare(DBUsername, Qt::CaseInsensitive) == 0 &&
                                  (AppUsername.isEmpty() ? !m_servedRemotely : SameSecret(AppPassword, DBPassword));
        SessionId = DatabaseDM().SessionID();
        // Done after the login has succeeded, because the status methods read the session id, user
        // and path of each entry.
        Register(this, true);
        DatabaseDM().LogMessage(QStringLiteral("TVeskoAppServerMethods.Login: AliasName=%1, Username=%2, "
                                               "DatabasePath=%3, AgencyNo=%4")
                                    .arg(AliasName, AppUsername, DatabasePath)
                                    .arg(DatabaseDM().AgencyNo()),
                                0);
        return lrLoggedIn;
    } catch (const std::exception &e) {
        return Refused(e, LoginErrorMsg);
    }
}

int TVeskoAppServerMethods::Refused(const std::exception &e, QString &LoginErrorMsg)
{
    // Set before the type checks, so the recognised refusals below return with their own message.
    // They are not logged here and reach a remote caller unchanged.
    LoginErrorMsg = What(e);
    if (dynamic_cast<const EVeskoDatabaseLoginInvalidLoginException *>(&e))
        return lrInvalidLogin;
    if (dynamic_cast<const EVeskoDatabaseLoginUserDisabledException *>(&e))
        return lrUserDisabled;
    if (dynamic_cast<const EVeskoDatabaseLoginPasswordExpiredException *>(&e))
        return lrPasswordExpired;
    if (dynamic_cast<const EVeskoDatabaseLoginUserAccountLockedException *>(&e))
        return lrAccountLocked;
    if (dynamic_cast<const EVeskoDatabasePasswordChangeException *>(&e))
        return lrPasswordChangeRefused;
    if (dynamic_cast<const EVeskoDatabaseAliasNotFoundException *>(&e))
        return lrAliasNotFound;
    // The full text is logged before it may be replaced below. A failed connection thus gives
    // lrOtherError to both kinds of caller, but a local one reads the cause and a remote one reads
    // "Cannot Log In Now".
    LogMessage(QStringLiteral("TVeskoAppServerMethods.Login Error: ") + LoginErrorMsg, 2);
    // Before its login a remote caller is nobody: where the database is
    // and as whom the server connects stay in the server's log.
    if (m_servedRemotely && !dynamic_cast<const EVeskoDatabaseLoginException *>(&e))
        LoginErrorMsg = QStringLiteral("Cannot Log In Now");
    return lrOtherError;
}

// Follows the path of Login with the key in place of the password. The settings come from the
// alias for local callers too, since there are no parameters for them.
int TVeskoAppServerMethods::ResumeSession(const QString &AliasName, const QString &AppUsername,
                                          const QString &ResumeKey, int AppType, const QString &AppName,
                                          QString &SessionId, QString &LoginErrorMsg)
{
    LoginErrorMsg.clear();
    try {
        // Raised as an invalid login, so a missing value gives lrInvalidLogin, the code for wrong
        // credentials, and the client knows to ask for a password.
        if (AliasName.isEmpty() || AppUsername.isEmpty() || ResumeKey.isEmpty())
            throw EVeskoDatabaseLoginInvalidLoginException(QStringLiteral("This Session Cannot Be Resumed: Log In Again"));
        const TAppServerAlias alias = ResolveAlias(AliasName);
        TLoginRequest r;
        r.DBType = alias.DBType;
        r.LoginAliasName = AliasName;
        r.DatabasePath = alias.DatabasePath;
        r.DBUsername = alias.DBUsername;
        r.DBPassword = alias.DBPassword;
        r.AdminUserName = alias.AdminUserName;
        r.AdminPassword = alias.AdminPassword;
        r.AppUsername = AppUsername;
        r.AppType = AppType;
        r.AppName = AppName;
        r.AgencyNo = alias.AgencyNo;
        r.FindAgency = alias.AgencyNo == 0;
        // AppPassword stays unset in this request: the key is the only proof the login gets.
        r.ResumeKey = ResumeKey;
        EnsureDatabaseDM();
        // A resumed session proved no password: whatever it may do needs one.
        m_databaseAdministrator = false;
        TDatabaseLogin(DatabaseDM()).Login(r);
        // Read back from the session module, since the id is known only once the key has been
        // accepted.
        SessionId = DatabaseDM().SessionID();
        Register(this, true);
        return lrLoggedIn;
    } catch (const std::exception &e) {
        return Refused(e, LoginErrorMsg);
    }
}

QString TVeskoAppServerMethods::NewResumeKey()
{
    RequireLogin();
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // Refuses a session without an application user, such as one of the database user alone, and
    // one whose current user name differs from the application user by more than case. A key is
    // therefore issued for the name that ResumeSession will later be given.
    if (dm.AppUserName().isEmpty() || dm.Username().compare(dm.AppUserName(), Qt::CaseInsensitive) != 0)
        throw EVeskoDatabaseLoginException(QStringLiteral("Only A User's Own Session Can Be Resumed"));
    // Keeps a connection for the session module until the method returns. The next statement uses
    // that connection, so the borrow has to stay in scope around it.
    TConnectionBorrow borrow(dm, QStringLiteral("NewResumeKey"));
    // The time is passed in UTC because the key may be presented to another server, whose local
    // time can differ.
    return SessionResumeTable::Issue(*dm.DatabaseConnection()->DBConnection(), dm.SessionID(), dm.AgencyNo(),
                                     dm.AppUserName(), dm.AppType(), TimeZoneFuncs::LocalToUTC(dm.Clock().Now()));
}

// Needs no login and takes the connection settings from the alias alone. Every exception, an
// unknown alias included, becomes 1, so the caller gets no reason and the log is the place to look
// for it.
int TVeskoAppServerMethods::RecoverPassword(const QString &AliasName, const QString &Username,
                                            const QString &EmailAddress, const QString &AppName)
{
    Q_UNUSED(AppName);
    try {
        if (AliasName.isEmpty())
            throw Exception(QStringLiteral("PCC Not Specified"));
        const TAppServerAlias alias = ResolveAlias(AliasName);
        EnsureDatabaseDM();
        return TDatabaseLogin(DatabaseDM()).RecoverPassword(alias.DBType, alias.AgencyNo, AliasName,
                                                           alias.DatabasePath, alias.DBUsername, alias.DBPassword,
                                                           alias.AdminUserName, alias.AdminPassword, Username,
                                                           EmailAddress);
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TVeskoAppServerMethods.RecoverPassword Error: ") + What(e), 2);
        return 1;
    }
}

// Ends the session of this object: the SessionID argument is only written to the log, in its short
// form, and does not select a session.
void TVeskoAppServerMethods::Logout(const QString &SessionID)
{
    RequireLogin();
    LogMessage(QStringLiteral("TVeskoAppServerMethods.Logout: SessionID=") + CutSessionID(SessionID), 0);
    // Taken off the list before the session is torn down, so that status walks do not read a
    // module that is half logged out.
    Register(this, false);
    try {
        TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("Logout"));
        // Has to come before TDatabaseLogin's Logout, while the session id and the connection are
        // still there to find the keys by. A failure is logged and does not stop the logout.
        SessionResumeTable::Forget(*DatabaseDM().DatabaseConnection()->DBConnection(), DatabaseDM().SessionID(),
                                   TimeZoneFuncs::LocalToUTC(DatabaseDM().Clock().Now()));
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TVeskoAppServerMethods.Logout: resume keys kept: ") + What(e), 2);
    }
    m_databaseAdministrator = false;
    TDatabaseLogin(DatabaseDM()).Logout();
    // Gives back a connection the session still holds after the logout. With a count of 0 there is
    // nothing to release.
    if (DatabaseDM().DatabaseConnectionCount() > 0)
        DatabaseDM().ReleaseDatabaseConnection(true);
}

void TVeskoAppServerMethods::LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo,
                                    const QString &Description, const QString &FieldName, const QString &OldValue)
{
    RequireLogin();
    DatabaseDM().LogMsg(TableName, LogAction, RecNo, Description, FieldName, OldValue, QString(), QString());
}

QString TVeskoAppServerMethods::AdHocQueryJSON(const QString &SQLText, const QString &JSONParams)
{
    // Free SQL reads every agency's rows: no text check could keep an agency
    // in, so only the administrator of the whole database runs it.
    RequireLogin();
    if (!m_databaseAdministrator)
        throw EViewPermissionException(QStringLiteral("Ad-Hoc Query: only the database administrator may run it"));
    // Like the server-wide logs, it is read where the server runs.
    if (!m_callerOnServerMachine)
        throw EViewPermissionException(
            QStringLiteral("Ad-Hoc Query: only on the application server's own computer"));
    if (DatabaseDM().DBType() == 1)
        throw Exception(QStringLiteral("Ad-Hoc Query Not Supported On Oracle"));
    LogMessage(QStringLiteral("TVeskoAppServerMethods.AdHocQueryJSON: User=%1, SQL=%2")
                   .arg(DatabaseDM().Username(), SQLText),
               1);
    // Whole: the session module masks card numbers before it cuts the text to its column.
    DatabaseDM().LogSystemEvent(QStringLiteral("AdHocQuery"), SQLText, -1, DatabaseDM().Username());

    // Taken before the guard object below is made: if this raises, the guard does not exist yet
    // and nothing is released that was not obtained.
    GrabDatabaseConnection(QStringLiteral("AdHocQueryJSON"));
    // Its destructor runs on each way out from here, the exceptions and a cancelled query
    // included. The query is closed first because it still uses the connection that is released
    // next.
    struct TRelease
    {
        TVeskoAppServerMethods &M;
        ~TRelease()
        {
            M.MainQuery.Close();
            M.ReleaseDatabaseConnection(QStringLiteral("AdHocQueryJSON"));
        }
    } release{*this};
    if (DatabaseDM().InTransaction())
        throw Exception(QStringLiteral("Ad-Hoc Query: not inside a write transaction"));
    // Read-only, and nothing that moves a generator or the connection's
    // context, which no transaction takes back.
    MainQuery.SetSQL(TAdHocQueryGuard::Check(
        SQLText, TAdHocQueryGuard::ReadFirebirdRoutines(*DatabaseDM().ReadOnlyTransaction())));
    std::unique_ptr<TParams> params;
    // Without parameters the pointer stays null and is passed on as such. When there are some,
    // they are also logged, so their values can appear in the query log.
    if (!JSONParams.isEmpty())
        params = TDatasetJSONConverter::JSONToParams(JSONParams);
    AssignQueryParams(MainQuery, params.get(), false);
    LogQueryStart(MainQuery, QStringLiteral("Ad-Hoc Query"));
    if (params)
        LogQueryParams(MainQuery);
    RunQueryCancel(MainQuery, false, QStringLiteral("Running Query"), QStringLiteral("Cancel Query"));
    // Fetches the rows while the query is still open; the text is complete before the guard closes
    // it. The callback runs during the conversion, so a long result can be cancelled after the
    // query itself has finished.
    const TJSONObject json = TDatasetJSONConverter::DatasetToJSON(
        *MainQuery.Rows(), QString(), false, false, QString(), QString(), nullptr, nullptr, 0,
        [this](int Progress, bool Force, const QString &Msg) { CheckCancelQuery(Progress, Force, Msg); });
    return QString::fromUtf8(TJSONValue(json).ToJSON());
}

// An agency is its number in one database: the same number in another
// database is another agency.
bool TVeskoAppServerMethods::SameAgency(const TVeskoAppServerMethods &Other) const
{
    // Agency 3 in two databases gives two different agencies. The paths are compared as text, case
    // included, so both sessions must name the database in the same way. Callers hold
    // g_sessionsLock, since Other comes from the shared list.
    return Other.DatabaseDM().AgencyNo() == DatabaseDM().AgencyNo()
           && Other.DatabaseDM().DatabasePath() == DatabaseDM().DatabasePath();
}

QString TVeskoAppServerMethods::GetStatus()
{
    RequireAdministrator();
    // Held for the whole walk: a session that ends meanwhile waits in its destructor or Logout
    // until its entry is no longer being read.
    QMutexLocker lock(&g_sessionsLock);
    QString text;
    for (TVeskoAppServerMethods *m : g_sessions)
        if (SameAgency(*m))
            text += CutSessionID(m->DatabaseDM().SessionID()) + QLatin1Char(' ') + m->DatabaseDM().Username() +
                QLatin1Char(' ') + m->DatabaseDM().DatabasePath() + QStringLiteral("\r\n");
    return text;
}

QString TVeskoAppServerMethods::GetServerStatusJSON()
{
    RequireAdministrator();
    QJsonObject o;
    o.insert(QStringLiteral("Version"), GetVersionStr());
    o.insert(QStringLiteral("Server"), Misc::ComputerName());
    o.insert(QStringLiteral("StartTime"), QString());
    o.insert(QStringLiteral("MemoryUsage"), WorkingSetBytes());
    // The log and the pools are the whole server's, every agency's work in
    // them: only for the administrator of the server's database itself.
    const bool serverAdministrator = m_databaseAdministrator;
    // Other administrators get the same keys with empty contents, so a client can read the answer
    // in one way whatever the rights of its session.
    o.insert(QStringLiteral("StandardLog"), serverAdministrator ? DebugLog().StandardLogListJSON()
                                                                : QJsonObject{{QStringLiteral("Log"), QJsonArray()}});
    o.insert(QStringLiteral("CriticalLog"), serverAdministrator
                                                ? DebugLog().CriticalLogListJSON()
                                                : QJsonObject{{QStringLiteral("CriticalLog"), QJsonArray()}});
    o.insert(QStringLiteral("Pools"), serverAdministrator ? DatabaseDM().PoolStatusJSON() : QJsonObject());
    QJsonArray sessions;
    {
        // The inner block limits the lock to the walk; the logs and pools above and the final
        // formatting run without it.
        QMutexLocker lock(&g_sessionsLock);
        for (TVeskoAppServerMethods *m : g_sessions)
            if (SameAgency(*m))
                sessions.append(QJsonObject{{QStringLiteral("Name"), CutSessionID(m->DatabaseDM().SessionID())},
                                        {QStringLiteral("Username"), m->DatabaseDM().Username()},
                                        {QStringLiteral("DBPath"), m->DatabaseDM().DatabasePath()}});
    }
    o.insert(QStringLiteral("Sessions"), sessions);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString TVeskoAppServerMethods::GetVersionStr()
{
    // Read from the executable on the first call and kept, so replacing the file under a running
    // server does not change the answer.
    static const QString version = Misc::FileVersionStr(Misc::ExeFileName());
    return version;
}

QString TVeskoAppServerMethods::GetServerName()
{
    RequireLogin();
    return QFileInfo(Misc::ExeFileName()).fileName() + QLatin1Char(' ') + Misc::ComputerName();
}

QString TVeskoAppServerMethods::GetDBXSessionID()
{
    RequireLogin();
    return QString(); // in-process: no server session
}

QString TVeskoAppServerMethods::GetSessionClientIP()
{
    RequireLogin();
    return QString();
}

QString TVeskoAppServerMethods::GetWhoIsLoggedIn()
{
    RequireLogin();
    // The list of users is asked of the database, so a connection is borrowed for the length of
    // the call. The methods that return plain session facts do without one.
    TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("GetWhoIsLoggedIn"));
    return DatabaseDM().DBUsersLoggedIn();
}

// Answers before login, for the login dialog. Each subkey gives one line, so two aliases A and B
// yield "A\r\nB\r\n". An alias set on the top-level key is not listed although ResolveAlias finds
// it. A hidden list and a missing key both give an empty text.
QString TVeskoAppServerMethods::GetAliasList()
{
    auto key = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("aliases"));
    if (!key || key->value(QStringLiteral("HideAliasList"), 0).toInt() != 0)
        return QString();
    QString text;
    for (const QString &name : key->childGroups())
        text += name + QStringLiteral("\r\n");
    return text;
}

QString TVeskoAppServerMethods::GetAliasListJSON()
{
    RequireLogin();
    // A fixed answer with no aliases in it; the names come from GetAliasList.
    return QStringLiteral("{\"aliases\":[]}");
}

bool TVeskoAppServerMethods::SyncCopyEnabled()
{
    RequireLogin();
    return DatabaseDM().SyncCopyEnabled();
}

QString TVeskoAppServerMethods::SyncGUID()
{
    RequireLogin();
    return DatabaseDM().SyncGUID();
}

int TVeskoAppServerMethods::SyncGUIDNo()
{
    RequireLogin();
    return DatabaseDM().SyncGUIDNo();
}

bool TVeskoAppServerMethods::SyncAllowCC()
{
    RequireLogin();
    return DatabaseDM().SyncAllowCC();
}

QString TVeskoAppServerMethods::MinVersion()
{
    RequireLogin();
    return DatabaseDM().MinVersion();
}

QDateTime TVeskoAppServerMethods::EOPDate()
{
    RequireLogin();
    TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("EOPDate"));
    return DatabaseDM().EOPDate();
}

int TVeskoAppServerMethods::TableVersion()
{
    RequireLogin();
    return DatabaseDM().TableVersion();
}

int TVeskoAppServerMethods::TableMinorVersion()
{
    RequireLogin();
    return DatabaseDM().TableMinorVersion();
}

QString TVeskoAppServerMethods::CipherKeyString()
{
    RequireLogin();
    throw EViewPermissionException(QStringLiteral("The card-data key is not handed to clients"));
}

QString TVeskoAppServerMethods::ReleaseCipherKeyString(const QString &AccessCode)
{
    RequireLogin();
    // The access code is this server's setting, with no value of its own;
    // unset, nobody is given the key.
    const QString code = SystemAccessCodes::EncryptionKeyDisplay();
    // The test for an empty code is needed because an empty AccessCode would otherwise equal an
    // unset one. The three causes share one refusal text, the same as CipherKeyString's, and the
    // log names the user but not the cause.
    if (!m_databaseAdministrator || code.isEmpty() || !SameSecret(AccessCode, code)) {
        LogMessage(QStringLiteral("TVeskoAppServerMethods.ReleaseCipherKeyString refused: User=") +
                       DatabaseDM().Username(),
                   1);
        throw EViewPermissionException(QStringLiteral("The card-data key is not handed to clients"));
    }
    // Written before the key is read, so if the entry raises, no key is returned.
    DatabaseDM().LogMsg(QStringLiteral("System"), QStringLiteral("View"), -1,
                        QStringLiteral("Encryption key displayed to ") + DatabaseDM().Username(), QString(),
                        QString(), QString(), QString());
    return DatabaseDM().CipherKeyString();
}

bool TVeskoAppServerMethods::EUAEnabled()
{
    RequireLogin();
    return DatabaseDM().EUAEnabled();
}

void *TVeskoAppServerMethods::InterbaseDBHandle()
{
    RequireLogin();
    return nullptr;
}

// Like its neighbours, passes on what the session module knows, after the login check.
int TVeskoAppServerMethods::GetDBServerVersion()
{
    RequireLogin();
    return DatabaseDM().GetDBServerVersion();
}

QString TVeskoAppServerMethods::GetDBServerVersionStr()
{
    RequireLogin();
    return DatabaseDM().GetDBServerVersionStr();
}

QString TVeskoAppServerMethods::GetDBClientVersionStr()
{
    RequireLogin();
    return DatabaseDM().GetDBClientVersionStr();
}

int TVeskoAppServerMethods::GetDBODSVersion()
{
    RequireLogin();
    return DatabaseDM().GetDBODSVersion();
}

int TVeskoAppServerMethods::GetDBSweepInterval()
{
    RequireLogin();
    return DatabaseDM().DBSweepInterval();
}

int TVeskoAppServerMethods::GetDBWriteMode()
{
    RequireLogin();
    return DatabaseDM().DBWriteMode();
}

QString TVeskoAppServerMethods::GetDBPath()
{
    // Where the database lies, and on which server, is the server's.
    RequireDatabaseAdministrator();
    return DatabaseDM().DatabasePath();
}

int TVeskoAppServerMethods::GetDBType()
{
    // Type 1 is Oracle, the engine for which AdHocQueryJSON refuses to run.
    RequireLogin();
    return DatabaseDM().DBType();
}

int TVeskoAppServerMethods::GetCountryVersionNo()
{
    RequireLogin();
    return DatabaseDM().CountryVersionNo();
}

qint64 TVeskoAppServerMethods::GetUserProfileNo()
{
    RequireLogin();
    return DatabaseDM().UserProfileNo();
}

int TVeskoAppServerMethods::GetUserAuthorization()
{
    RequireLogin();
    // The value 2 is the one RequireAdministrator asks for.
    return DatabaseDM().UserAuthorization();
}

qint64 TVeskoAppServerMethods::GetQMAgentProfileNo()
{
    RequireLogin();
    return DatabaseDM().QMAgentProfileNo();
}

QString TVeskoAppServerMethods::QMWUpdateURL()
{
    RequireLogin();
    return DatabaseDM().QMWUpdateURL();
}

QString TVeskoAppServerMethods::GetPoolStatusJSON()
{
    // The pools hold every agency's aliases, users and last actions.
    RequireDatabaseAdministrator();
    return QString::fromUtf8(QJsonDocument(DatabaseDM().PoolStatusJSON()).toJson(QJsonDocument::Compact));
}

int TVeskoAppServerMethods::GetAppType()
{
    RequireLogin();
    return DatabaseDM().AppType();
}

// Both arguments are ignored: a call changes nothing and only tells the client, by raising or not,
// whether its session is still logged in.
void TVeskoAppServerMethods::UpdateSession(const QString &, const QString &)
{
    RequireLogin();
}
