#pragma once

#include "platform/transport/TTransportValue.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>

// How a call ended, kept so that it can be told again.
struct TTransportCallOutcome
{
    bool failed = false;
    TTransportValue result;
    QList<QPair<int, TTransportValue>> outs;
    QString errorClass;
    QString errorMessage;
};

// Remembers the outcome of calls sent with a once-only key, so that a call
// repeated after a lost connection (on the same or a new session) is not run
// a second time: a repeat gets the first run's outcome, waiting for it when
// that run is still going. Keys are random and made by the client.
class TTransportOnceMemory
{
public:
    TTransportOnceMemory(int keepMinutes, int maxEntries);

    // A run that raises is forgotten (it ran nothing to remember): the
    // exception goes to its caller, and a repeat waiting for it runs again.
    // Request: a digest of the call; a repeat of the key with another one is
    // answered EOnceCallChanged and nothing runs.
    TTransportCallOutcome Run(const QString &key, const QByteArray &request,
                              const std::function<TTransportCallOutcome()> &run);

    // The answer to a key used again for another request.
    static TTransportCallOutcome Changed();

    int Size() const;

private:
    struct TEntry
    {
        bool done = false;
        bool dropped = false;
        QByteArray request;
        TTransportCallOutcome outcome;
        QElapsedTimer age;
    };

    void Forget(); // under the lock

    const qint64 m_keepMs;
    const int m_maxEntries;
    mutable QMutex m_mutex;
    QWaitCondition m_finished;
    QHash<QString, std::shared_ptr<TEntry>> m_entries;
    std::deque<QString> m_order; // oldest first
};
