#pragma once

#include "framework/client/TServerModuleChannel.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TBaseDatabaseDataModule;
class TClientDataSet;
class TDMAppServerClient;
class TParam;
class TParams;
class TTransportClient;

// A duplicate client module name in the registry; start-up stops on it.
VESKO_EXCEPTION(EClientModuleRegistryError, Exception);

// Declares the class and server class names of a client module class.
#define VESKO_CLIENT_DM(ClassNameText, ServerClassNameText)                                                \
public:                                                                                                    \
    static QString StaticClassName() { return QStringLiteral(ClassNameText); }                            \
    static QString StaticServerClassName() { return QStringLiteral(ServerClassNameText); }                \
    QString ClassName() const override { return StaticClassName(); }                                     \
    QString GetServerClassName() const override { return StaticServerClassName(); }                      \
                                                                                                           \
private:

// The base of every client data module: the module a dialog uses, which
// reaches the server module that owns its SQL through the session's
// connection (TDMAppServerClient), in-process or over the transport.
//
// Make modules with Create<T>(): a module that joins a connected session is
// connected as soon as it is fully built.
//
// Every call that crosses to the server goes through the retry rule: a call
// that fails because the connection was lost is logged, the session is
// reconnected and the call repeated, for as long as each failure is a lost
// connection. Reads are simply repeated (CallServer); writes and key draws
// (CallServerOnce) send every attempt with one once-only key, so the server
// answers a repeat with the first attempt's outcome instead of running it
// twice.
class TDMBaseLocalDatasnap
{
public:
    using TFactory = std::function<std::unique_ptr<TDMBaseLocalDatasnap>(TDMAppServerClient *)>;

    template <class T, class... A> static std::unique_ptr<T> Create(TDMAppServerClient *Connection = nullptr, A &&...Args)
    {
        std::unique_ptr<T> dm(new T(Connection, std::forward<A>(Args)...));
        dm->JoinConnection();
        return dm;
    }
    // Connection null: the process-wide connection; raises
    // "TDMBaseLocalDatasnap.Create: DMAppServerClient not Assigned" when none.
    // Use Create<T>() rather than constructing directly.
    explicit TDMBaseLocalDatasnap(TDMAppServerClient *ParamDMAppServerClient);
    virtual ~TDMBaseLocalDatasnap();
    TDMBaseLocalDatasnap(const TDMBaseLocalDatasnap &) = delete;
    TDMBaseLocalDatasnap &operator=(const TDMBaseLocalDatasnap &) = delete;

    virtual QString ClassName() const { return QStringLiteral("TDMBaseLocalDatasnap"); }
    // The server module's class name, "TdmServerGlobalSettings" say.
    virtual QString GetServerClassName() const = 0;

    // The class registry, keyed by the upper-cased module name (by default
    // the server class name). A second registration under one key raises
    // EClientModuleRegistryError.
    static void RegisterDM(const QString &ModuleName, TFactory Factory);
    template <class T> static void RegisterDM(const QString &ModuleName = QString())
    {
        RegisterDM(ModuleName.isEmpty() ? T::StaticServerClassName() : ModuleName,
                   [](TDMAppServerClient *c) -> std::unique_ptr<TDMBaseLocalDatasnap> { return Create<T>(c); });
    }
    // Static registration (VESKO_REGISTER_CLIENT_DM) cannot raise before
    // main(): its failure is kept, and CheckRegistry raises it at start-up.
    static void RegisterDMAtStartup(const QString &ModuleName, TFactory Factory) noexcept;
    static void CheckRegistry();
    static bool IsRegistered(const QString &ModuleName);
    static QStringList RegisteredNames();
    // Raises EClientModuleRegistryError for a name nobody registered.
    static std::unique_ptr<TDMBaseLocalDatasnap> CreateRegistered(const QString &ModuleName,
                                                                  TDMAppServerClient *Connection = nullptr);
    // Tests only: forgets one registration.
    static void UnregisterDM(const QString &ModuleName);

    TDMAppServerClient &DMAppServerClient() const { return *m_dmAppServerClient; }

    // Called by the connection module only. The transport objects are
    // rebuilt by Disconnect and ConnectLocal / ConnectRemote after a re-login.
    virtual void ConnectLocal(TBaseDatabaseDataModule *DatabaseDM);
    virtual void ConnectRemote(TTransportClient &Client);
    // Connects through a given channel (the two above, and tests).
    virtual void ConnectChannel(std::unique_ptr<TServerModuleChannel> Channel);
    virtual void Disconnect();
    virtual void AfterConnect() {}
    bool IsConnected() const { return m_channel != nullptr; }

    // The in-process server module, null over the transport or unconnected.
    TdmBaseDataSnap *LocalAppServer() const { return m_channel ? m_channel->LocalAppServer() : nullptr; }
    // The in-process server module's database module (in-process only).
    TBaseDatabaseDataModule *GetLocalDBConnection() const { return m_channel ? m_channel->DatabaseDM() : nullptr; }
    // The channel to the server module; raises when the module is not connected.
    TServerModuleChannel &Channel() const;

    // Data operations: PrepareQuery, set parameters, RunQuery, read MainQueryDataset.
    virtual void PrepareQuery();
    virtual void RunQuery();
    // The main dataset stays open from PrepareQuery to RunQuery, which
    // refills it (or closes it when the query fails); other modules'
    // datasets are closed by PrepareQuery.
    virtual bool KeepsMainDatasetOpen() const { return false; }
    virtual qint64 ApplyUpdates(const QString &FormName) = 0;
    virtual qint64 GetNewRecNo() = 0;
    virtual QString DeleteRecord(qint64 RecNo) = 0;

    virtual TClientDataSet *GetMainQueryDataset() = 0;
    TClientDataSet *MainQueryDataset() { return GetMainQueryDataset(); }
    bool IsEmpty();
    virtual TParams &GetParams() = 0;
    TParams &Params() { return GetParams(); }
    TParam &ParamByName(const QString &ParamName);

    // Adds a case-insensitive index and makes it current.
    static void CreateIndex(TClientDataSet &Dataset, const QString &IndexName, const QString &Fields,
                            const QString &DescFields);
    // Moves the main dataset to the first row whose FieldName equals Value;
    // raises "Record Not Found, <FieldName>=<Value>".
    void LocateRecord(qint64 Value, const QString &FieldName);

    // The server module's last error message and SQL code (in-process only).
    QString ExceptionMsg() const;
    int GetExceptionSQLCode() const;
    virtual QString GetRemoteExceptionMsg() const { return {}; }
    virtual int GetRemoteExceptionSQLCode() const { return 0; }

    // The retry decision: logs, and for a lost connection (unless Retry is
    // already set) reconnects, sets Retry and returns true.
    bool HandleDSException(const std::exception &E, const QString &MethodName, bool &Retry);
    virtual void Reconnect();

    // A report query thread sets this around a provider module's query.
    bool RaiseQueryException = false;

    // Attempts of one operation at most, so a server that drops every call
    // cannot hold the caller for ever.
    static constexpr int MaxAttempts = 10;

protected:
    // Runs a call that may simply be repeated under the retry rule.
    template <class F> auto CallServer(const QString &MethodName, F Work) -> decltype(Work())
    {
        for (int attempt = 1;; ++attempt) {
            // On the last attempt the flag is set beforehand: the failure is
            // logged and raised without another reconnect.
            bool retry = attempt >= MaxAttempts;
            try {
                return Work();
            } catch (const std::exception &e) {
                if (!HandleDSException(e, MethodName, retry))
                    throw;
            }
        }
    }
    // Runs a write under the retry rule: Work gets the operation's once-only
    // key and sends every attempt with it.
    template <class F> auto CallServerOnce(const QString &MethodName, F Work) -> decltype(Work(QString()))
    {
        const QString onceKey = NewOnceKey();
        return CallServer(MethodName, [&] { return Work(onceKey); });
    }
    static QString NewOnceKey();

    bool m_queryPrepared = false;

private:
    friend class TDMAppServerClient;
    void JoinConnection();
    // The connection is going away before this module.
    void LeaveConnection();

    TDMAppServerClient *m_dmAppServerClient = nullptr;
    std::unique_ptr<TServerModuleChannel> m_channel;
    bool m_joined = false;
};

// Registers a client module class from its unit, under its server class name
// or the module name given after it; CheckRegistry() at start-up raises a
// duplicate.
#define VESKO_REGISTER_CLIENT_DM(Class, ...)                                                              \
    namespace {                                                                                            \
    const bool Class##_registered = [] {                                                                   \
        TDMBaseLocalDatasnap::RegisterDMAtStartup(                                                         \
            QString(__VA_ARGS__).isEmpty() ? Class::StaticServerClassName() : QString(__VA_ARGS__),        \
            [](TDMAppServerClient *c) -> std::unique_ptr<TDMBaseLocalDatasnap> {                           \
                return TDMBaseLocalDatasnap::Create<Class>(c);                                             \
            });                                                                                            \
        return true;                                                                                       \
    }();                                                                                                   \
    }
