/*
 * Answers a client module's requests by calling a server module object in the same process, with
 * no text conversion in between. The constructor has the factory make that object, and the
 * database module has to be set before a request that reads the database. Each request casts the
 * object to the base class that offers the operation and raises when it is of another kind. Rows
 * are copied into the caller's dataset, so client and server share no dataset after a call. The
 * OnceKey arguments go unused here.
 */
#include "framework/client/TLocalServerModuleChannel.h"

#include "foundation/dataset/DatasetProcs.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/TdmBaseDSUpdateProvider.h"
#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/dataset/ClientDataSet.h"

TLocalServerModuleChannel::TLocalServerModuleChannel(const QString &ServerClassName)
    : m_serverClassName(ServerClassName), m_server(ServerModuleFactory::Create(ServerClassName))
{
}

TLocalServerModuleChannel::~TLocalServerModuleChannel() = default;

void TLocalServerModuleChannel::SetDatabaseDM(TBaseDatabaseDataModule *DatabaseDM)
{
    m_server->SetDatabaseDM(DatabaseDM);
}

void TLocalServerModuleChannel::SetQueryStatusCallback(TLocalQueryStatusCallbackMethod Method)
{
    m_server->SetLocalQueryStatusCallback(std::move(Method));
}

// Asks HasDatabaseDM first, so a channel without a database module yields null instead of reaching
// for a reference to none.
TBaseDatabaseDataModule *TLocalServerModuleChannel::DatabaseDM() const
{
    return m_server->HasDatabaseDM() ? &m_server->DatabaseDM() : nullptr;
}

// The module is held by its common base, so the cast at run time decides which requests it can
// serve. BaseName only words the exception and has to be kept in step with T by hand.
template <class T> T &TLocalServerModuleChannel::ServerAs(const char *BaseName) const
{
    auto *server = dynamic_cast<T *>(m_server.get());
    if (!server)
        throw Exception(m_server->ClassName() + QStringLiteral(" is not ") + QLatin1String(BaseName));
    return *server;
}

// Raises for whatever name it is given; for module M and method X the text starts with "M.X:".
TTransportValue TLocalServerModuleChannel::Call(const QString &Method, TTransportValues &, const QString &)
{
    throw Exception(m_serverClassName + QLatin1Char('.') + Method +
                    QStringLiteral(": Server Method Not Callable By Name In-Process"));
}

std::unique_ptr<TParams> TLocalServerModuleChannel::GetParams()
{
    // A copy owned by the caller, so values set on it don't change the module's own list.
    auto params = std::make_unique<TParams>();
    params->Assign(ServerAs<TdmServerBaseDataset>("TdmServerBaseDataset").GetParams());
    return params;
}

void TLocalServerModuleChannel::GetData(const TParams &Params, TClientDataSet &Dataset)
{
    auto &server = ServerAs<TdmServerBaseDataset>("TdmServerBaseDataset");
    // The result belongs to the module and is valid only until ReleaseMainDataset below, so the
    // rows must be copied before that call.
    TClientDataSet &result = server.GetData(&Params);
    // A kept result's copy is refilled where nothing hooks its opening or closing.
    const bool refill = server.KeepsMainDataset() && result.Active() && Dataset.Active() && !Dataset.AfterOpen &&
                        !Dataset.BeforeClose && DatasetProcs::RefillClientDataset(result, Dataset);
    // Also reached when RefillClientDataset returns false; the dataset is then closed and built
    // anew from the result.
    if (!refill) {
        if (Dataset.Active())
            Dataset.Close();
        DatasetProcs::CopyToClientDataset(result, Dataset);
    }
    // The module holds no rows between requests.
    server.ReleaseMainDataset();
}

qint64 TLocalServerModuleChannel::GetNewRecNo(const QString &)
{
    return m_server->GetNewRecNo();
}

QString TLocalServerModuleChannel::DeleteRecord(qint64 RecNo, const QString &)
{
    // Provider modules are tried first and give no text back, hence the empty string; other
    // modules return their own answer.
    if (auto *provider = dynamic_cast<TdmBaseDSUpdateProvider *>(m_server.get())) {
        provider->DeleteRecord(RecNo);
        return QString();
    }
    return ServerAs<TdmServerBaseUpdateDataset>("TdmServerBaseUpdateDataset").DeleteRecord(RecNo);
}

QString TLocalServerModuleChannel::DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo, const QString &)
{
    return ServerAs<TdmServerBaseUpdateDataset>("TdmServerBaseUpdateDataset").DecryptCCNo(CCRecNo, ParentRecNo);
}

qint64 TLocalServerModuleChannel::ApplyUpdates(TClientDataSet &Dataset, const QString &)
{
    return ServerAs<TdmServerBaseUpdateDataset>("TdmServerBaseUpdateDataset").ApplyUpdates(Dataset);
}

TClientDataSet *TLocalServerModuleChannel::ProviderMainDataset()
{
    // Called only for its check: a module that is no provider raises, while a provider gives null
    // because the client keeps its own dataset.
    ServerAs<TdmBaseDSProvider>("TdmBaseDSProvider");
    return nullptr;
}

TClientDataSet *TLocalServerModuleChannel::ProviderCopyDataset()
{
    ServerAs<TdmBaseDSProvider>("TdmBaseDSProvider");
    return nullptr;
}

void TLocalServerModuleChannel::ProviderFetchParams(TClientDataSet &Dataset)
{
    Dataset.Params().Assign(ServerAs<TdmBaseDSProvider>("TdmBaseDSProvider").GetProviderParams());
}

void TLocalServerModuleChannel::ProviderOpen(TClientDataSet &Dataset)
{
    QVariant ownerData;
    // Fetched before the dataset is closed, so a request that raises leaves the caller's open rows
    // as they were.
    const auto packet = ServerAs<TdmBaseDSProvider>("TdmBaseDSProvider").GetRecords(Dataset.Params(), ownerData);
    if (Dataset.Active())
        Dataset.Close();
    Dataset.CopyDataFrom(*packet);
}

qint64 TLocalServerModuleChannel::ProviderApplyUpdates(TClientDataSet &Dataset, const QString &)
{
    auto &provider = ServerAs<TdmBaseDSUpdateProvider>("TdmBaseDSUpdateProvider");
    QVariant ownerData;
    // A count above 0 means failed rows. Raising here skips the merge below, so the user's changes
    // stay pending in the dataset.
    if (provider.ApplyUpdates(Dataset, ownerData) > 0)
        throw Exception(provider.GetExceptionMsg());
    Dataset.MergeChangeLog();
    // The module hands its number back through ownerData; if it leaves the variant unset, the
    // result is 0.
    return ownerData.toLongLong();
}

QString TLocalServerModuleChannel::ExceptionMsg() const
{
    return m_server->GetExceptionMsg();
}

int TLocalServerModuleChannel::ExceptionSQLCode() const
{
    return int(m_server->GetExceptionSQLCode());
}
