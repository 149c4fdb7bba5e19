/*
 * Holds the session's link to its server modules, either an in-process database module or a
 * transport client, and hands it to the registered client modules. Connect chooses by whether the
 * server name is empty; RegisterDM attaches modules that join later, and Disconnect detaches the
 * modules before it drops the link they use. m_activeRemoteAppServer doubles as the mode: empty
 * means in-process. The status callbacks record a query's progress and answer with CancelQuery,
 * which is how a running query learns of a cancel.
 */
#include "framework/client/TDMAppServerClient.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "foundation/text/Misc.h"
#include "foundation/net/WinHTTPRequest.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/RegistryStore.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TransportExceptions.h"

#include <QElapsedTimer>

namespace
{
// Not owned; the destructor clears it if it still points to the object being destroyed.
TDMAppServerClient *g_processConnection = nullptr;

constexpr int kDefaultPort = 211;
constexpr int kConnectTimeoutMs = 5000;

// Besides the system's certificate authorities, a desktop trusts the
// certificates of the PEM file its machine setting "\Software\vesko\client"
// "AppServerCertificates" names (a server's own self-signed one).
QList<QSslCertificate> TrustedServerCertificates()
{
    // Read again for each TLS connect, so a changed setting takes effect at the next one. An empty
    // setting adds no certificates.
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString file = reg->value(QStringLiteral("Software/vesko/client/AppServerCertificates")).toString().trimmed();
    return file.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(file, QSsl::Pem);
}

void LogSlow(const TDMAppServerClient &connection, const char *operation, const QElapsedTimer &timer)
{
    // Logs operations that took more than five seconds, in seconds with two decimals: 5250 ms is
    // written as 5.25.
    if (timer.elapsed() > 5000)
        connection.LogDebug(QStringLiteral("TDMAppServerClient.%1 [Slow] %2")
                                .arg(QLatin1String(operation))
                                .arg(double(timer.elapsed()) / 1000.0, 0, 'f', 2),
                            1);
}
} // namespace

TDMAppServerClient::TDMAppServerClient() = default;

TDMAppServerClient::~TDMAppServerClient()
{
    // Disconnect raises when a module fails, and an exception that leaves a destructor ends the
    // program, so it is logged here instead.
    try {
        if (m_connected)
            Disconnect();
    } catch (const Exception &e) {
        LogDebug(QStringLiteral("TDMAppServerClient.Destroy: ") + e.Message(), 2);
    }
    // Modules that outlive their connection must not reach back into it.
    for (TDMBaseLocalDatasnap *dm : std::as_const(m_registeredDMList))
        dm->LeaveConnection();
    if (g_processConnection == this)
        g_processConnection = nullptr;
}

TDMAppServerClient *TDMAppServerClient::ProcessConnection()
{
    return g_processConnection;
}

void TDMAppServerClient::SetProcessConnection(TDMAppServerClient *Connection)
{
    g_processConnection = Connection;
}

void TDMAppServerClient::SetLocalConnection(bool)
{
    if (m_connected)
        throw Exception(QStringLiteral("Already Connected"));
}

void TDMAppServerClient::Connect(const QString &ServerName)
{
    if (m_connected)
        return;
    QElapsedTimer timer;
    timer.start();
    if (!ServerName.isEmpty()) {
        LogDebug(QStringLiteral("Explicit Connect(ServerName) call with ServerName == ") + ServerName, 1);
        ConnectTCPServer(ServerName);
        // Set after the connect has succeeded, so a failed attempt leaves the earlier name for
        // Reconnect.
        m_serverName = ServerName;
        // Modules connected here get no AfterConnect: they keep their data
        // across a re-login to the same server.
        for (TDMBaseLocalDatasnap *dm : std::as_const(m_registeredDMList))
            dm->ConnectRemote(*m_transportClient);
    } else {
        m_ownedDatabaseDM = std::make_unique<TBaseDatabaseDataModule>();
        m_databaseDM = m_ownedDatabaseDM.get();
        m_serverName.clear();
        // Set before the modules are connected, so their AfterConnect already sees a connected
        // session.
        m_connected = true;
        for (TDMBaseLocalDatasnap *dm : std::as_const(m_registeredDMList)) {
            dm->ConnectLocal(m_databaseDM);
            dm->AfterConnect();
        }
    }
    LogSlow(*this, "Connect", timer);
}

void TDMAppServerClient::ConnectTCPServer(const QString &ServerName)
{
    try {
        m_connected = false;
        // The upper-case copy serves the scheme tests only; host and port are cut from the name as
        // written.
        const QString scheme = Misc::TrimBlanks(ServerName).toUpper();
        if (scheme.left(7) == QLatin1String("HTTP://") || scheme.left(8) == QLatin1String("HTTPS://"))
            throw Exception(QStringLiteral("Remote Connections Using HTTP/HTTPS Are Not Supported"));
        // "tls://host:port": a server with a certificate, which the system's
        // certificate authorities (or the options') must vouch for.
        TTransportClientOptions options = m_transportOptions;
        QString name = Misc::TrimBlanks(ServerName);
        if (scheme.startsWith(QLatin1String("TLS://"))) {
            options.tls = true;
            options.caCertificates += TrustedServerCertificates();
            name = name.mid(6);
        }
        QString host = name;
        QString port = QString::number(kDefaultPort);
        // "srv:8211" gives host "srv" and port "8211"; without a colon port 211 stays.
        const int colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = name.left(colon);
            port = name.mid(colon + 1, 25);
        }
        auto client = std::make_unique<TTransportClient>(options);
        try {
            bool ok = false;
            const uint portNo = port.trimmed().toUInt(&ok);
            // Checked before the cast to quint16, which would turn 65536 into 0. As an
            // ETransportConnectError, a bad port also lets TAppServerChooser go on to the next
            // server.
            if (!ok || portNo == 0 || portNo > 65535)
                throw ETransportConnectError(QStringLiteral("Invalid Port"));
            client->Connect(host.trimmed(), quint16(portNo), kConnectTimeoutMs);
        } catch (Exception &e) {
            // Changes the message in place and rethrows the same object, so the exception keeps
            // its type; TAppServerChooser catches by that type.
            e.SetMessage(Misc::FormatTabArgs(QStringLiteral("Error Connecting to Remote TCP Server %1 on port %2: "),
                                             host + QLatin1Char('\t') + port) +
                         e.Message());
            throw;
        }
        client->SetStatusHandler([this](const QString &text) { return RemoteQueryStatus(text); });
        // The member is replaced after the connection stands, so a failed attempt leaves no
        // half-made client in it.
        m_transportClient = std::move(client);
        m_activeRemoteAppServer = host;
        m_connected = true;
    } catch (const Exception &e) {
        LogDebug(e.Message(), 2);
        throw;
    }
}

void TDMAppServerClient::Disconnect()
{
    if (!m_connected)
        return;
    QElapsedTimer timer;
    timer.start();
    for (TDMBaseLocalDatasnap *dm : std::as_const(m_registeredDMList)) {
        try {
            dm->Disconnect();
        } catch (const Exception &e) {
            // The first module that fails stops the loop. The link and m_connected then stay as
            // they were, and modules later in the list have not been disconnected.
            const QString text = dm->ClassName() + QLatin1Char(' ') + e.Message();
            LogDebug(text, 2);
            throw Exception(text);
        }
    }
    // LocalConnection reads m_activeRemoteAppServer, so that name may be cleared only after this
    // choice. m_serverName is kept.
    if (LocalConnection()) {
        m_databaseDM = nullptr;
        m_ownedDatabaseDM.reset();
    } else {
        m_transportClient.reset();
    }
    m_activeRemoteAppServer.clear();
    m_connected = false;
    LogSlow(*this, "Disconnect", timer);
}

void TDMAppServerClient::Reconnect()
{
    // Restores the flag on every way out, exceptions included. The old value is copied before the
    // flag is set, so a nested call leaves it true for the outer one.
    struct TFlag
    {
        bool &Value;
        bool Old;
        ~TFlag() { Value = Old; }
    } flag{m_reconnecting, m_reconnecting};
    m_reconnecting = true;
    if (OnReconnect) {
        OnReconnect();
        return;
    }
    const QString serverName = m_serverName;
    // Needed first, as Connect does nothing while connected. An empty saved name leads back to the
    // in-process mode.
    Disconnect();
    Connect(serverName);
}

void TDMAppServerClient::SetLocalDatabaseConnection(TBaseDatabaseDataModule *Database_DM)
{
    // The caller keeps ownership of Database_DM, which has to outlive its use by the modules. The
    // owned module is released only after the loop, because modules may hold it until then.
    m_databaseDM = Database_DM;
    for (TDMBaseLocalDatasnap *dm : std::as_const(m_registeredDMList)) {
        dm->ConnectLocal(m_databaseDM);
        dm->AfterConnect();
    }
    // Every module has let go of the one Connect made.
    if (m_ownedDatabaseDM.get() != Database_DM)
        m_ownedDatabaseDM.reset();
}

// Call only while connected, since the remote branch dereferences the transport client.
// AfterConnect runs in both modes here, unlike in a three-tier Connect.
void TDMAppServerClient::ConnectModule(TDMBaseLocalDatasnap &LocalDM)
{
    if (LocalConnection())
        LocalDM.ConnectLocal(m_databaseDM);
    else
        LocalDM.ConnectRemote(*m_transportClient);
    LocalDM.AfterConnect();
}

void TDMAppServerClient::RegisterDM(TDMBaseLocalDatasnap *LocalDM, bool Register)
{
    if (Register) {
        m_registeredDMList.append(LocalDM);
        if (m_connected)
            ConnectModule(*LocalDM);
        return;
    }
    // Takes the module off the list even when its Disconnect raises, so no pointer to a module
    // being destroyed stays behind.
    struct TRemove
    {
        QList<TDMBaseLocalDatasnap *> &List;
        TDMBaseLocalDatasnap *DM;
        ~TRemove() { List.removeAll(DM); }
    } remove{m_registeredDMList, LocalDM};
    if (m_connected)
        LocalDM->Disconnect();
}

bool TDMAppServerClient::IsProviderConnectionException(const std::exception &E)
{
    // Types are tested first. The text test below also finds losses whose type is gone, such as
    // those Disconnect raises again as a plain Exception with the module's class name in front.
    if (dynamic_cast<const ETransportConnectionLost *>(&E) || dynamic_cast<const ETransportConnectError *>(&E) ||
        dynamic_cast<const EHTTPCannotConnectException *>(&E))
        return true;
    const auto *e = dynamic_cast<const Exception *>(&E);
    const QString message = (e ? e->Message() : QString::fromLocal8Bit(E.what())).toUpper();
    // The message is in upper case, so these texts must be too. The Winsock codes are 10053
    // connection aborted, 10054 reset and 10061 refused.
    return message.contains(QLatin1String("CONNECTION CLOSED GRACEFULLY")) ||
           message.contains(QLatin1String("SOCKET ERROR # 10053")) ||
           message.contains(QLatin1String("SOCKET ERROR # 10054")) ||
           message.contains(QLatin1String("SOCKET ERROR # 10061"));
}

void TDMAppServerClient::LocalQueryStatusCallBackMethod(const QString &Msg, int Progress, bool &Cancel)
{
    QueryProgress = Progress;
    QueryMsg = Msg;
    // A progress of 0 is stored but not logged.
    if (Progress > 0)
        LogDebug(Msg + QLatin1Char(' ') + QString::number(Progress), 0);
    else if (Progress == -1)
        LogDebug(Msg, 0);
    Cancel = CancelQuery;
}

bool TDMAppServerClient::RemoteQueryStatus(const QString &Text)
{
    // Splits at the last tab, so the message may contain tabs itself: "Reading<TAB>12" gives 12.
    // Without a tab or a valid number the progress is 0. A progress of -1 implies a tab was found,
    // so the cut in the log call below is valid.
    const int tab = Text.lastIndexOf(QLatin1Char('\t'));
    bool ok = false;
    const int progress = tab >= 0 ? Text.mid(tab + 1).trimmed().toInt(&ok) : 0;
    QueryProgress = ok ? progress : 0;
    if (QueryProgress > 0)
        LogDebug(Text, 0);
    else if (QueryProgress == -1)
        LogDebug(Text.left(tab), 0);
    return CancelQuery;
}

void TDMAppServerClient::LogDebug(const QString &Text, int Priority) const
{
    // Keeps the full session id out of the log: "{1A2B3C4D" becomes "{1A2B3-XXXX}".
    const QString masked = m_sessionID.isEmpty() ? QString() : m_sessionID.left(6) + QStringLiteral("-XXXX}");
    DebugLog().AddPriority(QStringLiteral("DEBUG: ") + masked + QLatin1Char('\t') + Text, Priority);
}
