/*
 * Gives client modules their shared parts: a registry of factories, the tie to the session's
 * connection, and the query and retry steps. A joined module receives a channel from the
 * connection and reaches the server through Channel(), which raises while there is none. A query
 * goes PrepareQuery, parameter values, RunQuery, with m_queryPrepared recording whether the first
 * step was done. When a call fails on a lost connection, HandleDSException has the session
 * reconnect and tells the caller to repeat.
 */
#include "framework/client/TDMBaseLocalDatasnap.h"

#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TLocalServerModuleChannel.h"
#include "framework/client/TRemoteServerModuleChannel.h"
#include "foundation/log/DebugLog.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/transport/TTransportClient.h"

#include <QHash>

#include <typeinfo>

namespace
{
struct TClassRegistry
{
    QHash<QString, TDMBaseLocalDatasnap::TFactory> Factories;
    // The first failure of a registration made before main().
    QString StartupError;
};

TClassRegistry &ClassRegistry()
{
    // Built on first use, so registrations run by static initialisers in other units find it ready
    // whatever order they run in.
    static TClassRegistry registry;
    return registry;
}

QString ExceptionClassName(const std::exception &E)
{
    if (auto *e = dynamic_cast<const Exception *>(&E))
        return e->ClassName();
    return QString::fromLatin1(typeid(E).name());
}

QString ExceptionMessage(const std::exception &E)
{
    if (auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromLocal8Bit(E.what());
}
} // namespace

TDMBaseLocalDatasnap::TDMBaseLocalDatasnap(TDMAppServerClient *ParamDMAppServerClient)
    : m_dmAppServerClient(ParamDMAppServerClient ? ParamDMAppServerClient : TDMAppServerClient::ProcessConnection())
{
    if (!m_dmAppServerClient)
        throw Exception(QStringLiteral("TDMBaseLocalDatasnap.Create: DMAppServerClient not Assigned"));
}

TDMBaseLocalDatasnap::~TDMBaseLocalDatasnap()
{
    // After LeaveConnection the flag is false and the connection may be gone, so it must not be
    // touched here. A failure is logged because an exception leaving a destructor would end the
    // program.
    if (m_joined) {
        try {
            m_dmAppServerClient->RegisterDM(this, false);
        } catch (const std::exception &e) {
            DebugLog().AddPriority(ClassName() + QStringLiteral(".Destroy: ") + ExceptionMessage(e), 2);
        }
    }
    m_channel.reset();
}

void TDMBaseLocalDatasnap::JoinConnection()
{
    // Set before registering: if RegisterDM raises, the destructor still takes the module off the
    // connection.
    m_joined = true;
    m_dmAppServerClient->RegisterDM(this, true);
}

void TDMBaseLocalDatasnap::LeaveConnection()
{
    m_joined = false;
    m_channel.reset();
}

// Registry

void TDMBaseLocalDatasnap::RegisterDM(const QString &ModuleName, TFactory Factory)
{
    const QString key = ModuleName.toUpper();
    auto &registry = ClassRegistry();
    // Checked first because QHash::insert would silently replace the factory already there; this
    // way the first registration stays.
    if (registry.Factories.contains(key))
        throw EClientModuleRegistryError(QStringLiteral("Duplicates not allowed: ") + key);
    registry.Factories.insert(key, std::move(Factory));
}

void TDMBaseLocalDatasnap::RegisterDMAtStartup(const QString &ModuleName, TFactory Factory) noexcept
{
    try {
        RegisterDM(ModuleName, std::move(Factory));
    } catch (const Exception &e) {
        if (ClassRegistry().StartupError.isEmpty())
            ClassRegistry().StartupError = e.Message();
    }
}

void TDMBaseLocalDatasnap::CheckRegistry()
{
    if (!ClassRegistry().StartupError.isEmpty())
        throw EClientModuleRegistryError(ClassRegistry().StartupError);
}

bool TDMBaseLocalDatasnap::IsRegistered(const QString &ModuleName)
{
    return ClassRegistry().Factories.contains(ModuleName.toUpper());
}

QStringList TDMBaseLocalDatasnap::RegisteredNames()
{
    return ClassRegistry().Factories.keys();
}

std::unique_ptr<TDMBaseLocalDatasnap> TDMBaseLocalDatasnap::CreateRegistered(const QString &ModuleName,
                                                                              TDMAppServerClient *Connection)
{
    // An unknown name yields an empty std::function, which tests false below.
    const auto factory = ClassRegistry().Factories.value(ModuleName.toUpper());
    if (!factory)
        throw EClientModuleRegistryError(QStringLiteral("Client Module Not Registered: ") + ModuleName);
    return factory(Connection);
}

void TDMBaseLocalDatasnap::UnregisterDM(const QString &ModuleName)
{
    ClassRegistry().Factories.remove(ModuleName.toUpper());
}

// Connection

void TDMBaseLocalDatasnap::ConnectLocal(TBaseDatabaseDataModule *DatabaseDM)
{
    // A module keeps its in-process server module across a re-login.
    auto *local = dynamic_cast<TLocalServerModuleChannel *>(m_channel.get());
    if (!local) {
        auto channel = std::make_unique<TLocalServerModuleChannel>(GetServerClassName());
        // The raw pointer stays valid after the move, since only ownership passes to m_channel.
        local = channel.get();
        m_channel = std::move(channel);
    }
    local->SetDatabaseDM(DatabaseDM);
    TDMAppServerClient *connection = m_dmAppServerClient;
    // Captures the connection rather than this module, so the connection has to outlive the
    // callback.
    local->SetQueryStatusCallback([connection](const QString &Msg, int Progress, bool &Cancel) {
        connection->LocalQueryStatusCallBackMethod(Msg, Progress, Cancel);
    });
}

void TDMBaseLocalDatasnap::ConnectRemote(TTransportClient &Client)
{
    ConnectChannel(std::make_unique<TRemoteServerModuleChannel>(Client, GetServerClassName()));
}

void TDMBaseLocalDatasnap::ConnectChannel(std::unique_ptr<TServerModuleChannel> Channel)
{
    m_channel = std::move(Channel);
}

void TDMBaseLocalDatasnap::Disconnect()
{
    m_channel.reset();
}

TServerModuleChannel &TDMBaseLocalDatasnap::Channel() const
{
    if (!m_channel)
        throw Exception(ClassName() + QStringLiteral(": Not Connected"));
    return *m_channel;
}

// Data operations

void TDMBaseLocalDatasnap::PrepareQuery()
{
    if (TClientDataSet *main = GetMainQueryDataset(); main && main->Active() && !KeepsMainDatasetOpen())
        main->Close();
    // Asked for after the close, and then emptied, so no value of the previous query is carried
    // into the next one.
    TParams &params = GetParams();
    for (int i = 0; i < params.Count(); ++i)
        params.Items(i).Clear();
    m_queryPrepared = true;
}

void TDMBaseLocalDatasnap::RunQuery()
{
    // A caller who skips PrepareQuery runs with cleared parameters. The flag is reset below, so
    // after PrepareQuery, set values, RunQuery, a second RunQuery prepares again and loses those
    // values.
    if (!m_queryPrepared)
        PrepareQuery();
    if (TClientDataSet *main = GetMainQueryDataset())
        main->SetIndexName(QString());
    m_queryPrepared = false;
}

bool TDMBaseLocalDatasnap::IsEmpty()
{
    TClientDataSet *main = GetMainQueryDataset();
    return !main || !main->Active() || main->RecordCount() == 0;
}

TParam &TDMBaseLocalDatasnap::ParamByName(const QString &ParamName)
{
    return GetParams().ParamByName(ParamName);
}

void TDMBaseLocalDatasnap::CreateIndex(TClientDataSet &Dataset, const QString &IndexName, const QString &Fields,
                                       const QString &DescFields)
{
    // Modules index their rows after every query: the index of the last one
    // is replaced, not added twice.
    bool exists = false;
    for (const TIndexDef &def : Dataset.IndexDefs())
        exists = exists || def.Name.compare(IndexName, Qt::CaseInsensitive) == 0;
    if (exists)
        Dataset.DeleteIndex(IndexName);
    Dataset.AddIndex(IndexName, Fields, TIndexOptions(ixCaseInsensitive), DescFields);
    Dataset.SetIndexName(IndexName);
}

void TDMBaseLocalDatasnap::LocateRecord(qint64 Value, const QString &FieldName)
{
    TClientDataSet *main = GetMainQueryDataset();
    main->First();
    // Walks the rows in the current index order. Without a match the cursor is left past the last
    // row when the exception is raised.
    while (!main->Eof()) {
        if (main->FieldByName(FieldName)->AsLargeInt() == Value)
            return;
        main->Next();
    }
    throw Exception(QStringLiteral("Record Not Found, ") + FieldName + QLatin1Char('=') + QString::number(Value));
}

QString TDMBaseLocalDatasnap::ExceptionMsg() const
{
    // A local server module implies a channel, so m_channel can be used directly. Otherwise the
    // virtual remote getter answers, which is empty unless a subclass overrides it.
    if (LocalAppServer())
        return m_channel->ExceptionMsg();
    return GetRemoteExceptionMsg();
}

int TDMBaseLocalDatasnap::GetExceptionSQLCode() const
{
    if (LocalAppServer())
        return m_channel->ExceptionSQLCode();
    return GetRemoteExceptionSQLCode();
}

// Retry rule

bool TDMBaseLocalDatasnap::HandleDSException(const std::exception &E, const QString &MethodName, bool &Retry)
{
    // Logged before any decision, so every failed attempt leaves an entry, including those that
    // are repeated.
    DebugLog().AddPriority(ClassName() + QStringLiteral(".HandleDSException Error:") + MethodName + QStringLiteral(": ") +
                               ExceptionClassName(E) + QLatin1Char(' ') + ExceptionMessage(E),
                           0);
    // CallServer passes true on its last attempt. With MaxAttempts at 10, attempts 1 to 9 may each
    // reconnect and the tenth failure goes to the caller, so one operation reconnects nine times
    // at most.
    if (Retry)
        return false;
    if (!TDMAppServerClient::IsProviderConnectionException(E))
        return false;
    // If this raises, Retry stays unset and the new exception leaves CallServer in place of the
    // original one.
    Reconnect();
    Retry = true;
    return true;
}

void TDMBaseLocalDatasnap::Reconnect()
{
    DebugLog().AddPriority(QStringLiteral("TDMBaseLocalDSProvider.Reconnect"), 0);
    m_dmAppServerClient->Reconnect();
}

QString TDMBaseLocalDatasnap::NewOnceKey()
{
    return TTransportClient::NewOnceKey();
}

