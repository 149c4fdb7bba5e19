#include "appserver/core/TVeskoAppServer.h"

#include "appserver/core/AppServerProgramMethods.h"
#include "appserver/core/EngineErrorTexts.h"
#include "appserver/core/TServerRights.h"
#include "foundation/log/DebugLog.h"
#include "platform/sql/ESqlError.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/login/SessionResumeTable.h"
#include "database/login/VeskoLoginExceptions.h"
#include "database/session/TConnectionBorrow.h"
#include "platform/transport/TTransportServer.h"
#include "platform/transport/TTransportSession.h"

#include <QHostAddress>

TVeskoAppServer::TVeskoAppServer(TTransportServerOptions Options, bool ProgramMethods)
    : m_options(std::move(Options))
{
    // Until its login a session gets the transport's anonymous limits.
    m_options.sessionsNeedLogin = true;
    // A session taken over with its key checks no password: it need not
    // wait behind the password logins from its address.
    m_options.quickAnonymousMethods.insert(QStringLiteral("TVeskoAppServerMethods.ResumeSession"));
    // Modules made after login work on the session's database module.
    m_store.SetDatabaseOf([](TTransportSession &session) {
        auto login = TAppServerLogin::Of(session);
        return login ? login->Database : TServerModuleStore::TDatabaseRef();
    });
    if (ProgramMethods)
        AppServerProgramMethods::Register(*this);
    m_checkRights = ProgramMethods;
    m_server = std::make_unique<TTransportServer>(m_dispatcher, m_options);
    // Saves sent with a once-only key are done once across every server of
    // the database and across restarts.
    m_server->SetOnceStore(&m_onceStore);
    m_server->SetCallGuard([this](TTransportSession &session, const QString &method) { Guard(session, method); });
    // Refused before the greeting, so no password is sent in clear.
    m_server->SetConnectionFilter([this](const QString &peer, bool encrypted) {
        if (!PlainSessionAllowed(peer, encrypted, m_allowPlainRemote))
            throw EAppServerPlainConnection(
                QStringLiteral("The Application Server Accepts Unencrypted Connections From Its Own Computer Only"));
    });
    // An engine's text about a value goes to the log; the caller gets the
    // program's message.
    m_server->SetErrorFilter([](const Exception &error, TTransportSession &, const QString &method, QString &message) {
        const auto *sql = dynamic_cast<const ESqlError *>(&error);
        if (!sql)
            return;
        const QString mapped = EngineErrorTexts::ProgramMessage(*sql);
        if (mapped.isEmpty())
            return;
        DebugLog().Add(method + QStringLiteral(" Database Error: ") + sql->Message());
        message = mapped;
    });
    m_server->SetSessionOpened([this](const std::shared_ptr<TTransportSession> &session) {
        QMutexLocker lock(&m_sessionsLock);
        m_sessions.removeIf([](const std::weak_ptr<TTransportSession> &s) { return s.expired(); });
        m_sessions.append(session);
    });
    m_server->SetSessionClosed([this](const std::shared_ptr<TTransportSession> &session) {
        // The session's modules go with its last running call.
        LoggedOut(*session);
        QMutexLocker lock(&m_sessionsLock);
        m_sessions.removeIf([&](const std::weak_ptr<TTransportSession> &s) {
            auto p = s.lock();
            return !p || p == session;
        });
    });
}

TVeskoAppServer::~TVeskoAppServer()
{
    Stop();
}

void TVeskoAppServer::AddClassesWithoutRights(const QStringList &Classes)
{
    for (const auto &c : Classes)
        m_withoutRights.insert(c.toUpper());
}

void TVeskoAppServer::AddPreLoginMethods(const QStringList &Methods)
{
    for (const auto &m : Methods)
        m_preLogin.insert(m);
}

quint16 TVeskoAppServer::Start()
{
    return m_server->Start();
}

void TVeskoAppServer::Stop()
{
    if (m_server)
        m_server->Stop();
}

quint16 TVeskoAppServer::Port() const
{
    return m_server->Port();
}

bool TVeskoAppServer::UsesTls() const
{
    return m_options.UsesTls();
}

bool TVeskoAppServer::PlainSessionAllowed(const QString &PeerAddress, bool Encrypted, bool AllowPlainRemote)
{
    if (Encrypted || AllowPlainRemote)
        return true;
    return IsLoopbackPeer(PeerAddress);
}

bool TVeskoAppServer::IsLoopbackPeer(const QString &PeerAddress)
{
    QHostAddress peer(PeerAddress);
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    if (mapped)
        peer = QHostAddress(v4);
    return peer.isLoopback();
}

void TVeskoAppServer::Guard(TTransportSession &Session, const QString &Method) const
{
    auto login = TAppServerLogin::Of(Session);
    if (!login) {
        if (!m_preLogin.contains(Method))
            throw EVeskoNotLoggedInException(QStringLiteral("Not logged in"));
        return;
    }
    if (login->Resumed && login->Database.database && LoginEnded(*login->Database.database)) {
        LoggedOut(Session);
        throw EVeskoNotLoggedInException(QStringLiteral("Not logged in"));
    }
    // A client can call any published method: the user's rights are
    // checked here, before the module touches the database. A server of the
    // program's own classes refuses what its rights table does not hold.
    if (!m_checkRights || m_withoutRights.contains(Method.section(QLatin1Char('.'), 0, 0).toUpper()))
        return;
    if (!login->Database.database)
        throw EVeskoNotLoggedInException(QStringLiteral("Not logged in"));
    TServerRights::Check(*login->Database.database, Method);
}

bool TVeskoAppServer::LoginEnded(TBaseDatabaseDataModule &Database)
{
    TConnectionBorrow borrow(Database, QStringLiteral("SessionEnded"));
    return SessionResumeTable::Ended(*Database.DatabaseConnection()->DBConnection(), Database.SessionID());
}

void TVeskoAppServer::LoggedIn(TTransportCallContext &Context, const QString &SessionName, const QString &UserName,
                               TBaseDatabaseDataModule *Database, const QString &ServerClass, bool Resumed)
{
    TTransportSession &session = Context.Session();
    // A second login on one connection starts over: no module keeps the
    // database module of the first.
    if (IsLoggedIn(session)) {
        session.RemoveItem(TAppServerLogin::Key());
        auto loginModule = session.Item(TServerModuleStore::ItemKey(ServerClass));
        TServerModuleStore::DropModules(session);
        if (loginModule)
            session.SetItem(TServerModuleStore::ItemKey(ServerClass), loginModule);
    }
    auto login = std::make_shared<TAppServerLogin>();
    login->SessionName = SessionName.isEmpty() ? session.SessionId() : SessionName;
    login->UserName = UserName;
    login->Database.database = Database;
    login->Resumed = Resumed;
    // The login module owns the database module.
    login->Database.keepAlive = session.Item(TServerModuleStore::ItemKey(ServerClass));
    session.SetItem(TAppServerLogin::Key(), login);
    session.SetLoggedIn(true);
}

void TVeskoAppServer::LoggedOut(TTransportSession &Session)
{
    Session.SetLoggedIn(false);
    Session.RemoveItem(TAppServerLogin::Key());
    TServerModuleStore::DropModules(Session);
}

void TVeskoAppServer::CheckOwnSession(TTransportCallContext &Context, const TTransportValues &Args)
{
    const QString named = Args.isEmpty() || Args.at(0).IsNull() ? QString() : Args.at(0).AsText();
    auto login = TAppServerLogin::Of(Context.Session());
    // An empty name is nobody's, even when a login handed out an empty id.
    const bool own = !named.isEmpty()
                     && (named == Context.Session().SessionId() || (login && named == login->SessionName));
    if (!own)
        throw EAppServerSessionMismatch(QStringLiteral("Session %1 Is Not The Caller's").arg(named));
}

QList<TVeskoAppServer::TSessionInfo> TVeskoAppServer::Sessions() const
{
    QList<TSessionInfo> list;
    QMutexLocker lock(&m_sessionsLock);
    for (const auto &weak : m_sessions) {
        auto session = weak.lock();
        if (!session || !session->IsOpen())
            continue;
        TSessionInfo info;
        info.SessionId = session->SessionId();
        info.PeerAddress = session->PeerAddress();
        if (auto login = TAppServerLogin::Of(*session)) {
            info.SessionName = login->SessionName;
            info.UserName = login->UserName;
            if (login->Database.database)
                info.DBPath = login->Database.database->DatabasePath();
        }
        list << info;
    }
    return list;
}
