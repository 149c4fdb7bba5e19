/*
 * Listens on a loopback port and answers a fixed set of remote calls from three rows built anew
 * for each read, so that client code can be led into lost connections and refusals on demand. A
 * test sets the Drop and Refuse counts, lets the client call, then reads the Runs counters to see
 * which handlers ran. Reads go through Read and writes through Write, where the drops are made;
 * the provider calls for records and updates reuse the handlers of the plain ones.
 */
#pragma once

#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"
#include "platform/transport/TTransportSession.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

VESKO_EXCEPTION(ETestRefused, Exception);

// An application server on a loopback port that serves one server module,
// "TdmServerRetryTest", over an in-memory table (RecNo, Name), and can drop
// the connection of chosen calls: a read is dropped before it runs, a write
// after it ran (the outcome is lost on the way back).
class TFakeModuleServer
{
public:
    static inline const QString ServerClass = QStringLiteral("TdmServerRetryTest");

    // The checks subtract one per call even at zero, so an unused count turns negative. A test
    // must store a new value, not add to the old one: 1 added to -4 gives -3 and drops nothing.
    std::atomic<int> DropReads{0};
    std::atomic<int> DropWrites{0};
    std::atomic<int> RefuseReads{0};
    std::atomic<int> RefuseWrites{0};
    std::atomic<int> ReadRuns{0};
    std::atomic<int> ParamsRuns{0};
    std::atomic<int> SaveRuns{0};
    std::atomic<int> KeyRuns{0};
    std::atomic<int> DeleteRuns{0};
    std::atomic<qint64> NextKey{100};
    QString LastDelta;

    TFakeModuleServer()
    {
        TTransportServerOptions options;
        options.address = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port; Start returns the one chosen.
        options.port = 0;
        Register(QStringLiteral("GetParamsJSON"), [this](TTransportCallContext &c, TTransportValues &) {
            Read(c);
            ++ParamsRuns;
            TParams params;
            params.CreateParam(ftLargeint, QStringLiteral("RecNo"));
            params.CreateParam(ftBoolean, QStringLiteral("logView"));
            params.CreateParam(ftString, QStringLiteral("includeCols"));
            params.CreateParam(ftString, QStringLiteral("excludeCols"));
            return TTransportValue::Text(QString::fromUtf8(TJSONValue(*TDatasetJSONConverter::ParamsToJSON(params)).ToJSON()));
        });
        m_getData = [this](TTransportCallContext &c, TTransportValues &args) {
            Read(c);
            ++ReadRuns;
            auto params = TDatasetJSONConverter::JSONToParams(args.at(0).AsText());
            // Without a RecNo, or with a null one, all three rows are returned; 2 gives just Row
            // 2, and 9 an empty dataset that still has its two fields.
            const TParam *key = params ? params->FindParam(QStringLiteral("RecNo")) : nullptr;
            TClientDataSet rows;
            rows.FieldDefs().Add(QStringLiteral("RecNo"), ftLargeint);
            rows.FieldDefs().Add(QStringLiteral("Name"), ftString, 40);
            rows.CreateDataSet();
            for (int i = 1; i <= 3; ++i)
                if (!key || key->IsNull() || key->AsLargeInt() == i)
                    rows.AppendRecord({qint64(i), QStringLiteral("Row %1").arg(i)});
            return TTransportValue::Dataset(QString::fromUtf8(TJSONValue(TDatasetJSONConverter::DatasetToJSON(rows)).ToJSON()));
        };
        Register(QStringLiteral("GetDataJSON"), m_getData);
        m_save = [this](TTransportCallContext &c, TTransportValues &args) {
            // Kept in a local so that the result belongs to this run even if another save raises
            // SaveRuns meanwhile: the first save returns 1001, the second 1002.
            const int run = ++SaveRuns;
            {
                QMutexLocker lock(&m_lock);
                LastDelta = args.at(0).AsText();
            }
            Write(c);
            return TTransportValue::Int64(1000 + run);
        };
        Register(QStringLiteral("ApplyUpdatesJSON"), m_save);
        Register(QStringLiteral("GetNewRecNo"), [this](TTransportCallContext &c, TTransportValues &) {
            ++KeyRuns;
            // The key is spent before the connection can be dropped, so a client that loses 100
            // and asks again gets 101.
            const qint64 key = NextKey++;
            Write(c);
            return TTransportValue::Int64(key);
        });
        Register(QStringLiteral("DeleteRecord"), [this](TTransportCallContext &c, TTransportValues &) {
            ++DeleteRuns;
            Write(c);
            return TTransportValue::Text(QStringLiteral("Rows Deleted=1"));
        });
        // The same table through the provider "MainDataSetProvider".
        Register(QStringLiteral("AS_GetParams"), [this](TTransportCallContext &c, TTransportValues &) {
            Read(c);
            ++ParamsRuns;
            TParams params;
            params.CreateParam(ftLargeint, QStringLiteral("RecNo"));
            params.CreateParam(ftBoolean, QStringLiteral("logView"));
            return TTransportValue::Text(QString::fromUtf8(TJSONValue(*TDatasetJSONConverter::ParamsToJSON(params)).ToJSON()));
        });
        Register(QStringLiteral("AS_GetRecords"), [this](TTransportCallContext &c, TTransportValues &args) {
            // The parameters come second here and m_getData expects them first. It also calls Read
            // itself; a call here too would use up two counts.
            TTransportValues dataArgs{args.at(1)};
            return m_getData(c, dataArgs);
        });
        Register(QStringLiteral("AS_ApplyUpdates"), [this](TTransportCallContext &c, TTransportValues &args) {
            // Refused before m_save, so SaveRuns, LastDelta and DropWrites stay as they were.
            if (RefuseWrites.fetch_sub(1) > 0)
                throw ETestRefused(QStringLiteral("Name Already Exists."));
            TTransportValues saveArgs{args.at(1)};
            return m_save(c, saveArgs);
        });
        m_server = std::make_unique<TTransportServer>(m_dispatcher, options);
        Port = m_server->Start();
    }
    ~TFakeModuleServer() { m_server->Stop(); }

    void Stop() { m_server->Stop(); }
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port); }

    quint16 Port = 0;

private:
    void Register(const QString &method, TTransportDispatcher::THandler handler)
    {
        m_dispatcher.Register(ServerClass + QLatin1Char('.') + method, std::move(handler));
    }
    // Waits up to about five seconds (1000 times 5 ms) for the session to report itself closed, so
    // that the handler does not normally go on while it is still open.
    static void Drop(TTransportCallContext &c)
    {
        c.Session().Close();
        for (int i = 0; i < 1000 && c.Session().IsOpen(); ++i)
            QThread::msleep(5);
    }
    void Read(TTransportCallContext &c)
    {
        // The throw ends the handler before its run counter moves, so dropped reads are not
        // counted. RefuseReads is not touched by a dropped read either.
        if (DropReads.fetch_sub(1) > 0) {
            Drop(c);
            throw ETestRefused(QStringLiteral("dropped"));
        }
        if (RefuseReads.fetch_sub(1) > 0)
            throw ETestRefused(QStringLiteral("Refused By The Server"));
    }
    void Write(TTransportCallContext &c)
    {
        // Nothing is thrown: the handler still returns its result, but to a closed session.
        if (DropWrites.fetch_sub(1) > 0)
            Drop(c);
    }

    QMutex m_lock;
    TTransportDispatcher::THandler m_getData, m_save;
    TTransportDispatcher m_dispatcher;
    // Declared last, so it is destroyed before the dispatcher and the handlers' state.
    std::unique_ptr<TTransportServer> m_server;
};
