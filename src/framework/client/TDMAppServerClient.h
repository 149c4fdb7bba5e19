#pragma once

#include "platform/transport/TTransportClientOptions.h"

#include <QList>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class TBaseDatabaseDataModule;
class TDMBaseLocalDatasnap;
class TTransportClient;

// The session's connection: it decides, for the whole session, whether the
// client modules reach their server modules in-process (two-tier, on the
// session's database module) or over one transport connection to the
// application server (three-tier), and connects every live client module.
//
// Used on the main thread; CancelQuery and QueryProgress are also touched by
// the thread that reports a running query's status.
class TDMAppServerClient
{
public:
    // The application's re-login after a lost connection.
    using TReconnectEvent = std::function<void()>;

    TDMAppServerClient();
    // Disconnects when connected; a failure there is logged, not raised.
    ~TDMAppServerClient();
    TDMAppServerClient(const TDMAppServerClient &) = delete;
    TDMAppServerClient &operator=(const TDMAppServerClient &) = delete;

    // The connection a client module uses when it is given none; the session
    // module publishes its own here. Not owned.
    static TDMAppServerClient *ProcessConnection();
    static void SetProcessConnection(TDMAppServerClient *Connection);

    // Empty ServerName: two-tier. Otherwise "host" or "host:port" (port 211
    // when none is given), over TLS when written "tls://host:port". Does nothing when connected. Raises
    // "Remote Connections Using HTTP/HTTPS Are Not Supported" for an http(s)
    // name and "Error Connecting to Remote TCP Server %1 on port %2: ..." when
    // the server cannot be reached.
    void Connect(const QString &ServerName);
    // Disconnects every client module, then the session. Nothing when not connected.
    void Disconnect();
    // Runs OnReconnect; without one, connects again to the same server.
    void Reconnect();
    // True while Reconnect runs: modules then keep their data (a save that
    // lost its connection is repeated with the user's changes).
    bool Reconnecting() const { return m_reconnecting; }

    bool Connected() const { return m_connected; }
    bool LocalConnection() const { return m_activeRemoteAppServer.isEmpty(); }
    // Raises "Already Connected" while connected; changes nothing otherwise.
    void SetLocalConnection(bool Value);
    QString ActiveRemoteAppServer() const { return m_activeRemoteAppServer; }
    // The last name Connect was given (empty for two-tier).
    QString ServerName() const { return m_serverName; }

    // Two-tier: the session's database module; null otherwise. The module
    // made by Connect is owned, one handed over here is not.
    TBaseDatabaseDataModule *DatabaseDM() const { return m_databaseDM; }
    // Makes Database_DM the database module of every client module.
    void SetLocalDatabaseConnection(TBaseDatabaseDataModule *Database_DM);
    // Three-tier: the session's transport connection; null otherwise.
    TTransportClient *TransportClient() const { return m_transportClient.get(); }
    // Options of the next three-tier connection (TLS, frame size, timeouts).
    void SetTransportOptions(const TTransportClientOptions &Options) { m_transportOptions = Options; }

    // Called by client modules as they are made and destroyed. A module that
    // joins a connected session is connected at once, then AfterConnect runs.
    void RegisterDM(TDMBaseLocalDatasnap *LocalDM, bool Register);
    const QList<TDMBaseLocalDatasnap *> &RegisteredDMs() const { return m_registeredDMList; }

    // True when E says the connection to the server was lost.
    static bool IsProviderConnectionException(const std::exception &E);

    // Progress of an in-process query: Progress > 0 rows or seconds, -1 a
    // cancel being honoured. Answers with CancelQuery.
    void LocalQueryStatusCallBackMethod(const QString &Msg, int Progress, bool &Cancel);
    // Three-tier: the server's status text "Msg<TAB>Progress"; answers with CancelQuery.
    bool RemoteQueryStatus(const QString &Text);

    TReconnectEvent OnReconnect;
    QString SessionID() const { return m_sessionID; }
    void SetSessionID(const QString &Value) { m_sessionID = Value; }

    std::atomic<bool> CancelQuery{false};
    std::atomic<int> QueryProgress{0};
    QString QueryMsg;

    // "DEBUG: " + the session id cut to 6 characters + "-XXXX}" + TAB + Text.
    void LogDebug(const QString &Text, int Priority) const;

private:
    void ConnectTCPServer(const QString &ServerName);
    void ConnectModule(TDMBaseLocalDatasnap &LocalDM);

    TBaseDatabaseDataModule *m_databaseDM = nullptr;
    std::unique_ptr<TBaseDatabaseDataModule> m_ownedDatabaseDM;
    std::unique_ptr<TTransportClient> m_transportClient;
    TTransportClientOptions m_transportOptions;
    bool m_connected = false;
    bool m_reconnecting = false;
    QList<TDMBaseLocalDatasnap *> m_registeredDMList;
    QString m_sessionID;
    QString m_activeRemoteAppServer;
    QString m_serverName;
};
