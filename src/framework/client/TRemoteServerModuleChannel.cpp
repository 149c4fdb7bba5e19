/*
 * Turns each request of a client module into a named call on the transport client, with datasets
 * and parameter lists sent as JSON text. The method name is the server class name, a dot and the
 * method. Answers are parsed back into the caller's dataset, which is closed only once the answer
 * has arrived. Parameter lists are kept per server class for the whole process, shared by all
 * channels, until ClearParamsCache.
 */
#include "framework/client/TRemoteServerModuleChannel.h"

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "platform/transport/TTransportClient.h"

#include <QHash>
#include <QMutex>

namespace
{
// Raw JSON by upper-cased class name; Lock guards each access to the table.
struct TParamsCache
{
    QMutex Lock;
    QHash<QString, QString> JSON;
};

TParamsCache &ParamsCache()
{
    static TParamsCache cache;
    return cache;
}

// Datasets and parameter lists may come back typed or as plain text.
QString JsonText(const TTransportValue &Value)
{
    return Value.Kind() == TTransportValue::EKind::Text ? Value.AsText() : Value.AsJson();
}
} // namespace

TRemoteServerModuleChannel::TRemoteServerModuleChannel(TTransportClient &Client, const QString &ServerClassName)
    : m_client(Client), m_serverClassName(ServerClassName)
{
}

TTransportValue TRemoteServerModuleChannel::Call(const QString &Method, TTransportValues &Args, const QString &OnceKey)
{
    return m_client.Call(m_serverClassName + QLatin1Char('.') + Method, Args, OnceKey);
}

std::unique_ptr<TParams> TRemoteServerModuleChannel::GetParams()
{
    // Kept outside the locked block so that the conversion below runs after the lock is released.
    QString json;
    {
        // Held while the first fetch runs, so each class is asked once.
        auto &cache = ParamsCache();
        // The lock covers the server call too, so a first fetch for one class also holds up other
        // classes. QMutex is not recursive by default: nothing that runs inside that call may come
        // back here or to ClearParamsCache on the same thread.
        QMutexLocker lock(&cache.Lock);
        // Upper-cased so that two spellings of a class name differing only in case share one
        // entry.
        const QString key = m_serverClassName.toUpper();
        auto it = cache.JSON.constFind(key);
        if (it == cache.JSON.constEnd()) {
            json = JsonText(Call(QStringLiteral("GetParamsJSON")));
            // An empty answer skips the parse and is stored as well, so a class without parameters
            // isn't asked again.
            if (!json.trimmed().isEmpty())
                TJSONValue::Parse(json); // a broken answer is not kept
            cache.JSON.insert(key, json);
        } else {
            json = *it;
        }
    }
    auto params = TDatasetJSONConverter::JSONToParams(json);
    // The converter may give null; callers get an empty list in its place and need no null check.
    return params ? std::move(params) : std::make_unique<TParams>();
}

void TRemoteServerModuleChannel::GetData(const TParams &Params, TClientDataSet &Dataset)
{
    const auto json = TDatasetJSONConverter::ParamsToJSON(Params, true, true);
    // With no JSON for the parameters an empty text is sent, so the server method still receives
    // its one argument.
    const QString text = json ? QString::fromUtf8(TJSONValue(*json).ToJSON()) : QString();
    const QString answer = JsonText(Call(QStringLiteral("GetDataJSON"), {TTransportValue::Text(text)}));
    // Closed only now: if the call above raises, the caller keeps the rows it had.
    if (Dataset.Active())
        Dataset.Close();
    TDatasetJSONConverter::JSONToDataset(answer, Dataset);
}

qint64 TRemoteServerModuleChannel::GetNewRecNo(const QString &OnceKey)
{
    return Call(QStringLiteral("GetNewRecNo"), {}, OnceKey).AsInt64();
}

QString TRemoteServerModuleChannel::DeleteRecord(qint64 RecNo, const QString &OnceKey)
{
    // A provider module's DeleteRecord answers nothing.
    const TTransportValue answer = Call(QStringLiteral("DeleteRecord"), {TTransportValue::Int64(RecNo)}, OnceKey);
    return answer.IsNull() ? QString() : answer.AsText();
}

QString TRemoteServerModuleChannel::DecryptCCNo(qint64 CCRecNo, qint64 ParentRecNo, const QString &OnceKey)
{
    return Call(QStringLiteral("DecryptCCNo"), {TTransportValue::Int64(CCRecNo), TTransportValue::Int64(ParentRecNo)},
                OnceKey)
        .AsText();
}

qint64 TRemoteServerModuleChannel::ApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey)
{
    // Only the changes are sent, labelled with the server class name. Without a delta the server
    // isn't called and the result is 0. The change log is left as it is here, unlike in
    // ProviderApplyUpdates.
    const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(Dataset, m_serverClassName);
    if (!pair)
        return 0;
    const QString delta = QString::fromUtf8(pair->Value.ToJSON());
    return Call(QStringLiteral("ApplyUpdatesJSON"), {TTransportValue::Text(delta)}, OnceKey).AsInt64();
}

void TRemoteServerModuleChannel::ProviderFetchParams(TClientDataSet &Dataset)
{
    const QString json = JsonText(Call(QStringLiteral("AS_GetParams"), {TTransportValue::Text(ProviderName())}));
    // Cleared first, so an empty answer leaves no parameters from an earlier fetch behind.
    Dataset.Params().Clear();
    if (!json.trimmed().isEmpty())
        TDatasetJSONConverter::JSONToParams(json, Dataset.Params());
}

void TRemoteServerModuleChannel::ProviderOpen(TClientDataSet &Dataset)
{
    const auto params = TDatasetJSONConverter::ParamsToJSON(Dataset.Params(), true, true);
    const QString text = params ? QString::fromUtf8(TJSONValue(*params).ToJSON()) : QString();
    const QString answer = JsonText(
        Call(QStringLiteral("AS_GetRecords"), {TTransportValue::Text(ProviderName()), TTransportValue::Text(text)}));
    if (Dataset.Active())
        Dataset.Close();
    TDatasetJSONConverter::JSONToDataset(answer, Dataset);
    // Loaded rows must not count as pending changes; without the merge, rows logged as inserts
    // during loading could be sent back at the next save.
    Dataset.MergeChangeLog();
}

qint64 TRemoteServerModuleChannel::ProviderApplyUpdates(TClientDataSet &Dataset, const QString &OnceKey)
{
    const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(Dataset, ProviderName());
    if (!pair)
        return 0;
    // The dataset's structure goes along: the server reads the delta into it.
    TClientDataSet structure;
    // Takes the fields but no rows, so the dataset sent along describes the layout only.
    structure.CopyStructure(Dataset);
    structure.CreateDataSet();
    const QString structureJSON = QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(structure)).ToJSON());
    const qint64 recNo = Call(QStringLiteral("AS_ApplyUpdates"),
                              {TTransportValue::Text(ProviderName()), TTransportValue::Text(QString::fromUtf8(pair->Value.ToJSON())),
                               TTransportValue::Dataset(structureJSON)},
                              OnceKey)
                             .AsInt64();
    // Reached only when the call returned. If it raises, the change log survives and the same
    // changes can be sent again.
    Dataset.MergeChangeLog();
    return recNo;
}

// After this, the next GetParams for each class asks the server again; lists already handed out
// are separate objects and stay as they are.
void TRemoteServerModuleChannel::ClearParamsCache()
{
    auto &cache = ParamsCache();
    QMutexLocker lock(&cache.Lock);
    cache.JSON.clear();
}
