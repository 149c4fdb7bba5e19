/*
 * Keeps handlers by method name and runs the one a call asks for. Each entry is filed twice, under
 * its exact and its upper-cased name, and a call tries the exact one first. One read-write lock
 * guards both tables, but handlers run outside it.
 */
#include "platform/transport/TTransportDispatcher.h"

#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TransportExceptions.h"

void TTransportDispatcher::Register(const QString &method, THandler handler, QList<int> inOutPositions)
{
    QWriteLocker lock(&m_lock);
    auto entry = std::make_shared<const TEntry>(TEntry{std::move(handler), std::move(inOutPositions)});
    m_entries.insert(method, entry);
    m_entriesUpper.insert(method.toUpper(), entry);
}

void TTransportDispatcher::Unregister(const QString &method)
{
    QWriteLocker lock(&m_lock);
    m_entries.remove(method);
    m_entriesUpper.remove(method.toUpper());
}

bool TTransportDispatcher::Contains(const QString &method) const
{
    // Looks at the exact spelling only, so false here does not mean that Dispatch would fail.
    QReadLocker lock(&m_lock);
    return m_entries.contains(method);
}

QStringList TTransportDispatcher::Methods() const
{
    QReadLocker lock(&m_lock);
    QStringList names = m_entries.keys();
    names.sort();
    return names;
}

QList<int> TTransportDispatcher::InOutPositions(const QString &method) const
{
    QReadLocker lock(&m_lock);
    std::shared_ptr<const TEntry> found = m_entries.value(method);
    if (!found)
        found = m_entriesUpper.value(method.toUpper());
    return found ? found->inOutPositions : QList<int>();
}

TTransportValue TTransportDispatcher::Dispatch(TTransportCallContext &context, TTransportValues &args,
                                               QList<QPair<int, TTransportValue>> &outs) const
{
    // The shared pointer outlives the lock: the handler may register methods itself, and an entry
    // unregistered meanwhile lives until the call returns.
    std::shared_ptr<const TEntry> found;
    {
        QReadLocker lock(&m_lock);
        found = m_entries.value(context.Method());
        if (!found)
            found = m_entriesUpper.value(context.Method().toUpper());
    }
    if (!found)
        throw ETransportUnknownMethod(QStringLiteral("Unknown server method: %1").arg(context.Method()));
    const TEntry &entry = *found;
    // Checked before the handler runs: with positions {0, 2} and two arguments, 2 >= 2 raises the
    // error and nothing has been executed.
    for (int pos : entry.inOutPositions) {
        if (pos < 0 || pos >= args.size())
            throw ETransportProtocolError(QStringLiteral("%1: in-out parameter %2 missing (%3 arguments)")
                                              .arg(context.Method())
                                              .arg(pos)
                                              .arg(args.size()));
    }
    // The handler must not shorten args, because the positions are read from it afterwards. If it
    // throws, outs keeps its old content.
    TTransportValue result = entry.handler(context, args);
    outs.clear();
    for (int pos : entry.inOutPositions)
        outs.append({pos, args.at(pos)});
    return result;
}
