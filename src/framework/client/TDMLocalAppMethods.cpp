/*
 * Opens, resumes and ends the user's session and asks the server about itself, directly when
 * Server() finds an in-process module and over the channel otherwise. A successful Login stores
 * the session's details and hands the session id to the connection; over the transport it also
 * fetches a resume key. Disconnect keeps that key and the id, so the next Login by the same user
 * can try Resume before sending the password, whereas Logout gives the key up. Many getters go
 * through Ask, which takes one function for each path, and a few have a fixed answer when there is
 * no in-process server.
 */
#include "framework/client/TDMLocalAppMethods.h"

#include "foundation/log/DebugLog.h"
#include "foundation/system/MiscSystem.h"
#include "foundation/datasetjson/TransportValues.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include "platform/transport/TTransportBusyRetry.h"

#include <QCryptographicHash>
#include <QFileInfo>

// Registered under the name given here instead of the server class name, so CreateRegistered has
// to be called with this one, in any letter case.
VESKO_REGISTER_CLIENT_DM(TDMLocalAppMethods, "TDMServerTVeskoAppServerMethods")

using TransportValues::FromInt32;
using TransportValues::FromInt64;
using TransportValues::FromText;
using TransportValues::ToBoolean;
using TransportValues::ToDateTime;
using TransportValues::ToInt32;
using TransportValues::ToInt64;
using TransportValues::ToText;

namespace
{
QString ErrorText(const std::exception &e)
{
    if (auto *x = dynamic_cast<const Exception *>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// The four getters that run under the retry rule share one log name.
const QString kRetriedName = QStringLiteral("TDMLocalAppMethods.GetUserAuthorization");
}

TDMLocalAppMethods::TDMLocalAppMethods(TDMAppServerClient *ParamDMAppServerClient)
    : TDMBaseLocalDatasnap(ParamDMAppServerClient)
{
    // Runs in the constructor and thus ahead of JoinConnection, the first point at which Create
    // can connect the module.
    TVeskoAppServerMethods::RegisterServerModule();
}

TDMLocalAppMethods::~TDMLocalAppMethods() = default;

TDMLocalGlobalSettings &TDMLocalAppMethods::dmGlobalSettings()
{
    // Made on first use and owned by this module. It joins the same connection and so works in the
    // same session.
    if (!m_dmGlobalSettings)
        m_dmGlobalSettings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(&DMAppServerClient());
    return *m_dmGlobalSettings;
}

TVeskoAppServerMethods *TDMLocalAppMethods::Server() const
{
    // Null over the transport, while unconnected, or when the local module is of another class.
    // Callers then turn to Channel(), which raises if nothing is connected.
    return dynamic_cast<TVeskoAppServerMethods *>(LocalAppServer());
}

// Local is given the server module and returns the answer itself; Remote converts the transport's
// reply to T. The argument list is built inside the repeated function, so each busy attempt starts
// with an empty one.
template <class T, class L, class R> T TDMLocalAppMethods::Ask(const QString &Method, L Local, R Remote)
{
    if (TVeskoAppServerMethods *s = Server())
        return Local(*s);
    // Several of these are asked before the login, under the server's
    // admission bound.
    return Remote(TTransportBusyRetry().Run([&] {
        TTransportValues args;
        return Channel().Call(Method, args);
    }));
}

template <class T, class L, class R> T TDMLocalAppMethods::AskRetried(const QString &Method, L Local, R Remote)
{
    // The whole of Ask is repeated, not just the call: a reconnect replaces the channel, so
    // Server() and Channel() must be looked up again on each attempt. Two retry layers result, the
    // inner one for a busy server and the outer one for a lost connection.
    return CallServer(kRetriedName, [&] { return Ask<T>(Method, Local, Remote); });
}

void TDMLocalAppMethods::Disconnect()
{
    TDMBaseLocalDatasnap::Disconnect();
    // Lets the next Login run instead of returning at once. The alias, user, session id, resume
    // key and proof are kept on purpose, as Resume compares and sends them.
    m_loggedIn = false;
}

int TDMLocalAppMethods::Login(const QString &aAliasName, const QString &aDatabasePath, const QString &aDBUsername,
                              const QString &aDBPassword, const QString &aAppUsername, const QString &aAppPassword,
                              int aAppType, const QString &aAppName, int aLoginCount, int aDBType, int AgencyNo,
                              const QString &aAdminUserName, const QString &aAdminPassword, QString &aSessionID,
                              QString &LoginErrorMsg, const QString &DomainName, bool RegisterCallbacks,
                              const QString &NewPassword, const QString &PseudoAppUserName)
{
    const QString exe = Misc::ExeFileName();
    // The default is the program's file name, a blank and its version: for a file "client.exe"
    // whose version reads 1.2 it is "client.exe 1.2".
    const QString appName =
        aAppName.isEmpty() ? QFileInfo(exe).fileName() + QLatin1Char(' ') + Misc::FileVersionStr(exe) : aAppName;
    // A second login without Disconnect or Logout in between does nothing, even for another user:
    // it returns 0 and leaves aSessionID and LoginErrorMsg as they were passed in.
    if (m_loggedIn)
        return 0;
    int result = 0;
    bool resumed = false;
    // An in-process login leaves this and resumed false, so the resume key is cleared at the end;
    // keys are used over the transport only.
    bool passwordLogin = false;
    if (TVeskoAppServerMethods *s = Server()) {
        result = s->Login(aAliasName, aDatabasePath, aDBUsername, aDBPassword, aAdminUserName, aAdminPassword,
                          aAppUsername, aAppPassword, aAppType, appName, aLoginCount, aDBType, AgencyNo, aSessionID,
                          LoginErrorMsg, DomainName, NewPassword, PseudoAppUserName);
        // A result of 0 with an error text is a refusal too. Returning here leaves the stored
        // login details and m_loggedIn unchanged.
        if (result != 0 || !LoginErrorMsg.isEmpty())
            return result;
        DMAppServerClient().SetLocalDatabaseConnection(GetLocalDBConnection());
    } else if (Resume(aAliasName, aAppUsername, aAppPassword, aAppType, appName, NewPassword, PseudoAppUserName,
                      aSessionID)) {
        resumed = true;
    } else {
        // The database path and credentials stay on the server.
        TTransportValues args{FromText(aAliasName), FromText({}), FromText({}), FromText({}), FromText({}),
                              FromText({}), FromText(aAppUsername), FromText(aAppPassword), FromInt32(aAppType),
                              FromText(appName), FromInt32(aLoginCount), FromInt32(aDBType), FromInt32(AgencyNo),
                              FromText(aSessionID), FromText({}), FromText(DomainName), FromText(NewPassword),
                              FromText(PseudoAppUserName)};
        // A server busy with other logins refuses at once, having run
        // nothing: ask again, as every other client starting now does.
        result = TTransportBusyRetry().Run([&] { return ToInt32(Channel().Call(QStringLiteral("Login"), args)); });
        // Output values come back in the argument list at the place they were sent. Counting from
        // 0, the five blank texts take 1 to 5, the session id is 13 and the error text 14, so
        // these numbers must follow any change to the list.
        aSessionID = ToText(args.at(13));
        LoginErrorMsg = ToText(args.at(14));
        if (result != 0 || !LoginErrorMsg.isEmpty())
            return result;
        passwordLogin = true;
    }
    Q_UNUSED(RegisterCallbacks); // query progress arrives with each call's own status channel
    m_dbUsername = aDBUsername;
    m_aliasName = aAliasName;
    m_databasePath = aDatabasePath;
    // Without an application user the database user counts, and a pseudo user is then ignored.
    // With user "ANNA" and pseudo user "BOB" the name kept is "BOB"; without a pseudo user it is
    // "ANNA".
    m_appUsername = aAppUsername.isEmpty() ? aDBUsername : !PseudoAppUserName.isEmpty() ? PseudoAppUserName : aAppUsername;
    m_sessionID = aSessionID;
    m_appType = aAppType;
    m_loggedIn = true;
    DMAppServerClient().SetSessionID(m_sessionID);
    // A key resumes once: a resumed session asks for the next one.
    if (passwordLogin || resumed)
        KeepResumeKey(aAppUsername, aAppPassword, PseudoAppUserName);
    else if (!resumed)
        m_resumeKey.clear();
    return result;
}

// Lets Resume recognise the same password without the module keeping its text. The key is part of
// the hashed text, so a proof matches only together with the key it was made for.
QByteArray TDMLocalAppMethods::ResumeProof(const QString &Password) const
{
    return QCryptographicHash::hash((m_resumeKey + QLatin1Char('\n') + Password).toUtf8(), QCryptographicHash::Sha256);
}

// Returns false without asking the server when the login differs from the last one. The user name
// is compared without regard to case, so "anna" matches "ANNA", but the alias must match exactly.
// SessionID is written only on success, so after a refusal the password login still sends the
// caller's own value.
bool TDMLocalAppMethods::Resume(const QString &AliasName, const QString &AppUsername, const QString &AppPassword,
                                int AppType, const QString &AppName, const QString &NewPassword,
                                const QString &PseudoAppUserName, QString &SessionID)
{
    // Only the session the last login opened, as the same user with the same
    // password: a login with another one is checked by the server as ever.
    if (m_resumeKey.isEmpty() || !NewPassword.isEmpty() || !PseudoAppUserName.isEmpty() || AppUsername.isEmpty() ||
        AliasName != m_aliasName || AppUsername.compare(m_appUsername, Qt::CaseInsensitive) != 0 ||
        AppType != m_appType || ResumeProof(AppPassword) != m_resumeProof)
        return false;
    // Places 5 and 6, counting from 0, carry results back: the session id, sent as the old one,
    // and the error text.
    TTransportValues args{FromText(AliasName), FromText(AppUsername), FromText(m_resumeKey), FromInt32(AppType),
                          FromText(AppName),   FromText(m_sessionID), FromText({})};
    // Starts as a failure, so a call that raises ends in the refusal branch below.
    int result = -1;
    try {
        // A resume checks no password and holds the server's admission for
        // a moment only: a session refused busy asks again soon.
        result = TTransportBusyRetry(TTransportBusyRetry::kDefaultBudgetMs, 40).Run(
            [&] { return ToInt32(Channel().Call(QStringLiteral("ResumeSession"), args)); });
    } catch (const Exception &e) {
        // A server without resumption, or none answering: the password login
        // that follows says which.
        DebugLog().AddPriority(QStringLiteral("TDMLocalAppMethods.Resume Error: ") + e.Message(), 0);
    }
    if (result != 0 || !ToText(args.at(6)).isEmpty()) {
        DebugLog().AddPriority(QStringLiteral("TDMLocalAppMethods.Resume Refused: ") + ToText(args.at(6)), 0);
        // A refused key is not tried again; Login goes on with the password.
        m_resumeKey.clear();
        return false;
    }
    SessionID = ToText(args.at(5));
    return true;
}

// A failure here is only logged, since the login itself has succeeded. The key then stays empty
// and the next login sends the password.
void TDMLocalAppMethods::KeepResumeKey(const QString &AppUsername, const QString &AppPassword,
                                       const QString &PseudoAppUserName)
{
    // Cleared before anything can fail, so a spent key never remains.
    m_resumeKey.clear();
    // Resume turns down both of these cases, so a key would be of no use.
    if (AppUsername.isEmpty() || !PseudoAppUserName.isEmpty())
        return;
    try {
        m_resumeKey = ToText(Channel().Call(QStringLiteral("NewResumeKey"), {}));
        // Must follow the new key, because the proof is computed from m_resumeKey.
        m_resumeProof = ResumeProof(AppPassword);
    } catch (const Exception &e) {
        DebugLog().AddPriority(QStringLiteral("TDMLocalAppMethods.NewResumeKey Error: ") + e.Message(), 0);
    }
}

void TDMLocalAppMethods::Logout()
{
    // Comes before the logged-in test: after a Disconnect the module is no longer logged in but
    // still holds a key, and a logout has to end that as well.
    m_resumeKey.clear();
    if (!m_loggedIn)
        return;
    // The destructor runs on every way out, including the rethrow below, so the module counts as
    // logged out even when the server could not be told. It also runs after the call, which still
    // needs m_sessionID.
    struct TClear
    {
        TDMLocalAppMethods &M;
        ~TClear()
        {
            M.m_sessionID.clear();
            M.m_loggedIn = false;
        }
    } clear{*this};
    try {
        if (TVeskoAppServerMethods *s = Server())
            s->Logout(m_sessionID);
        else
            Channel().Call(QStringLiteral("Logout"), {FromText(m_sessionID)});
    } catch (const std::exception &e) {
        DebugLog().AddPriority(QStringLiteral("TDMLocalAppMethods.Logout Error: ") + ErrorText(e), 0);
        throw;
    }
}

void TDMLocalAppMethods::LogMessage(const QString &TableName, const QString &LogAction, qint64 RecNo,
                                    const QString &Description, const QString &FieldName, const QString &OldValue)
{
    // Sent once on either path, with no busy retry and no reconnect, so a failure reaches the
    // caller and this method never sends an entry twice.
    if (TVeskoAppServerMethods *s = Server()) {
        s->LogMsg(TableName, LogAction, RecNo, Description, FieldName, OldValue);
        return;
    }
    Channel().Call(QStringLiteral("LogMsg"), {FromText(TableName), FromText(LogAction), FromInt64(RecNo),
                                              FromText(Description), FromText(FieldName), FromText(OldValue)});
}

int TDMLocalAppMethods::RecoverPassword(const QString &AliasName, const QString &Username, const QString &EmailAddress)
{
    const QString exe = Misc::ExeFileName();
    const QString appName = QFileInfo(exe).fileName() + QLatin1Char(' ') + Misc::FileVersionStr(exe);
    if (TVeskoAppServerMethods *s = Server())
        return s->RecoverPassword(AliasName, Username, EmailAddress, appName);
    TTransportValues args{FromText(AliasName), FromText(Username), FromText(EmailAddress), FromText(appName)};
    // Only a busy refusal is repeated; a lost connection is raised to the caller.
    return TTransportBusyRetry().Run([&] { return int(ToInt32(Channel().Call(QStringLiteral("RecoverPassword"), args))); });
}

// Method serves both as the member called in-process and, turned into text, as the name sent over
// the transport, so it must be spelled as the server spells it. VESKO_ASK_TEXT(DBPath, GetDBPath)
// defines DBPath(), which calls s.GetDBPath() or sends "GetDBPath".
#define VESKO_ASK_TEXT(Fn, Method)                                                                                    \
    QString TDMLocalAppMethods::Fn()                                                                                 \
    {                                                                                                                \
        return Ask<QString>(QStringLiteral(#Method), [](TVeskoAppServerMethods &s) { return s.Method(); },          \
                            [](const TTransportValue &v) { return ToText(v); });                                     \
    }
#define VESKO_ASK_INT(Fn, Method)                                                                                     \
    int TDMLocalAppMethods::Fn()                                                                                     \
    {                                                                                                                \
        return Ask<int>(QStringLiteral(#Method), [](TVeskoAppServerMethods &s) { return s.Method(); },              \
                        [](const TTransportValue &v) { return int(ToInt32(v)); });                                   \
    }

// These use Ask and not AskRetried: a busy server is asked again, but a lost connection raises
// without a reconnect.
VESKO_ASK_TEXT(GetAliasList, GetAliasList)
VESKO_ASK_TEXT(VersionStr, GetVersionStr)
VESKO_ASK_TEXT(MinVersion, MinVersion)
VESKO_ASK_INT(TableVersion, TableVersion)
VESKO_ASK_INT(TableMinorVersion, TableMinorVersion)
VESKO_ASK_TEXT(CipherKeyString, CipherKeyString)
VESKO_ASK_TEXT(DBPath, GetDBPath)
VESKO_ASK_INT(DBType, GetDBType)
VESKO_ASK_INT(CountryVersionNo, GetCountryVersionNo)
VESKO_ASK_INT(DBServerVersion, GetDBServerVersion)
VESKO_ASK_TEXT(DBServerVersionStr, GetDBServerVersionStr)
VESKO_ASK_TEXT(DBClientVersionStr, GetDBClientVersionStr)
VESKO_ASK_INT(DBODSVersion, GetDBODSVersion)
VESKO_ASK_INT(DBSweepInterval, GetDBSweepInterval)
VESKO_ASK_INT(DBWriteMode, GetDBWriteMode)
VESKO_ASK_TEXT(PoolStatusJSON, GetPoolStatusJSON)
VESKO_ASK_TEXT(ServerStatusJSON, GetServerStatusJSON)

#undef VESKO_ASK_TEXT
#undef VESKO_ASK_INT

QString TDMLocalAppMethods::ReleaseCipherKeyString(const QString &AccessCode)
{
    // Written out because Ask sends an empty argument list and this call needs the access code. It
    // therefore has no busy retry either.
    if (TVeskoAppServerMethods *s = Server())
        return s->ReleaseCipherKeyString(AccessCode);
    return ToText(Channel().Call(QStringLiteral("ReleaseCipherKeyString"), {FromText(AccessCode)}));
}

QDateTime TDMLocalAppMethods::EOPDate()
{
    // Under the retry rule, so this getter may reconnect the session before it answers. A failure
    // is logged under kRetriedName, not under "EOPDate".
    return AskRetried<QDateTime>(QStringLiteral("EOPDate"), [](TVeskoAppServerMethods &s) { return s.EOPDate(); },
                                 [](const TTransportValue &v) { return ToDateTime(v); });
}

bool TDMLocalAppMethods::EUAEnabled()
{
    return AskRetried<bool>(QStringLiteral("EUAEnabled"), [](TVeskoAppServerMethods &s) { return s.EUAEnabled(); },
                            [](const TTransportValue &v) { return ToBoolean(v); });
}

bool TDMLocalAppMethods::SyncCopyEnabled()
{
    return Ask<bool>(QStringLiteral("SyncCopyEnabled"), [](TVeskoAppServerMethods &s) { return s.SyncCopyEnabled(); },
                     [](const TTransportValue &v) { return ToBoolean(v); });
}

qint64 TDMLocalAppMethods::UserProfileNo()
{
    return AskRetried<qint64>(QStringLiteral("GetUserProfileNo"),
                              [](TVeskoAppServerMethods &s) { return s.GetUserProfileNo(); },
                              [](const TTransportValue &v) { return ToInt64(v); });
}

qint64 TDMLocalAppMethods::UserAuthorization()
{
    // The transport carries this as a 32-bit number, widened here with its sign kept.
    return AskRetried<qint64>(QStringLiteral("GetUserAuthorization"),
                              [](TVeskoAppServerMethods &s) { return qint64(s.GetUserAuthorization()); },
                              [](const TTransportValue &v) { return qint64(ToInt32(v)); });
}

qint64 TDMLocalAppMethods::QMAgentProfileNo()
{
    // Unlike UserProfileNo, this does not reconnect after a lost connection.
    return Ask<qint64>(QStringLiteral("GetQMAgentProfileNo"),
                       [](TVeskoAppServerMethods &s) { return s.GetQMAgentProfileNo(); },
                       [](const TTransportValue &v) { return ToInt64(v); });
}

void TDMLocalAppMethods::SplitServerName(const QString &ServerName, QString &ModuleName, QString &MachineName)
{
    // Splits at the first blank only: "AppSrv HOST 2" gives module "AppSrv" and machine "HOST 2".
    // Without a blank the whole text is the machine and the module is empty.
    const int blank = ServerName.indexOf(QLatin1Char(' '));
    ModuleName = blank < 0 ? QString() : ServerName.left(blank);
    MachineName = blank < 0 ? ServerName : ServerName.mid(blank + 1);
}

QString TDMLocalAppMethods::ServerName()
{
    return Ask<QString>(QStringLiteral("GetServerName"), [](TVeskoAppServerMethods &s) { return s.GetServerName(); },
                        [](const TTransportValue &v) { return ToText(v); });
}

QString TDMLocalAppMethods::ModuleName()
{
    QString module, machine;
    // Asks the server on each call, as MachineName does; a caller needing both parts can pass one
    // ServerName() result to SplitServerName.
    SplitServerName(ServerName(), module, machine);
    return module;
}

QString TDMLocalAppMethods::MachineName()
{
    QString module, machine;
    SplitServerName(ServerName(), module, machine);
    return machine;
}

QString TDMLocalAppMethods::DBXSessionID()
{
    return Ask<QString>(QStringLiteral("GetDBXSessionID"), [](TVeskoAppServerMethods &s) { return s.GetDBXSessionID(); },
                        [](const TTransportValue &v) { return ToText(v); });
}

void *TDMLocalAppMethods::InterbaseDBHandle()
{
    // A raw handle has meaning only inside this process, so callers must expect null over the
    // transport.
    if (TVeskoAppServerMethods *s = Server())
        return s->InterbaseDBHandle();
    return nullptr;
}

QString TDMLocalAppMethods::SyncGUID()
{
    // Answered in-process only. An empty text can thus mean that there is no local server module,
    // and no call is sent to find out.
    return Server() ? Server()->SyncGUID() : QString();
}

int TDMLocalAppMethods::SyncGUIDNo()
{
    return Server() ? Server()->SyncGUIDNo() : 0;
}

bool TDMLocalAppMethods::SyncAllowCC()
{
    // Without an in-process server the answer is true, where the neighbouring getters fall back to
    // an empty text or 0.
    return Server() ? Server()->SyncAllowCC() : true;
}

QString TDMLocalAppMethods::QMWUpdateURL()
{
    return Server() ? Server()->QMWUpdateURL() : QString();
}

QString TDMLocalAppMethods::GetWhoIsLoggedIn()
{
    return Server() ? Server()->GetWhoIsLoggedIn() : QString();
}

qint64 TDMLocalAppMethods::ApplyUpdates(const QString &)
{
    // The base declares this and the two methods below as pure virtual, so they must exist;
    // raising makes a mistaken call visible instead of reporting a save that never happened.
    throw Exception(QStringLiteral("TDMLocalAppMethods has no data to apply"));
}

qint64 TDMLocalAppMethods::GetNewRecNo()
{
    throw Exception(QStringLiteral("TDMLocalAppMethods has no records"));
}

QString TDMLocalAppMethods::DeleteRecord(qint64)
{
    throw Exception(QStringLiteral("TDMLocalAppMethods has no records"));
}
