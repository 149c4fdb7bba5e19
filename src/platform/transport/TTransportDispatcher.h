#pragma once

#include "platform/transport/TTransportValue.h"

#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include <functional>
#include <memory>

class TTransportCallContext;

// The server methods a transport server can run, by name
// "<ServerClass>.<Method>". The generated server-side dispatch registers its
// handlers here; nothing in the transport knows any server module.
class TTransportDispatcher
{
public:
    // Gets the arguments by position and may change those at the in-out
    // positions given at registration; returns the result (Null when none).
    // Failures are exceptions; an `Exception` travels back with its class
    // name and message.
    using THandler = std::function<TTransportValue(TTransportCallContext &context, TTransportValues &args)>;

    struct TEntry
    {
        THandler handler;
        QList<int> inOutPositions;
    };

    // Replaces an earlier registration of the same name. A call finds its
    // method whatever the letter case of the name: client modules spell their
    // server class either way ("TDMServerActivity.GetRecords" reaches
    // "TdmServerActivity.GetRecords").
    void Register(const QString &method, THandler handler, QList<int> inOutPositions = {});
    void Unregister(const QString &method);
    bool Contains(const QString &method) const;
    // The in-out positions of a method, whatever the letter case of its name;
    // none for an unknown one.
    QList<int> InOutPositions(const QString &method) const;
    QStringList Methods() const;

    // Raises ETransportUnknownMethod for a name nobody registered, and
    // ETransportProtocolError when args are fewer than an in-out position.
    // On return, outs holds the in-out values with their positions.
    TTransportValue Dispatch(TTransportCallContext &context, TTransportValues &args,
                             QList<QPair<int, TTransportValue>> &outs) const;

private:
    mutable QReadWriteLock m_lock;
    // Shared, so a call takes its entry without copying the handler.
    QHash<QString, std::shared_ptr<const TEntry>> m_entries;
    // The same entries by upper-cased name, for calls spelled otherwise.
    QHash<QString, std::shared_ptr<const TEntry>> m_entriesUpper;
};
