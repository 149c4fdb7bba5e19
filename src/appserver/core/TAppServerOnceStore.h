#pragma once

#include "platform/transport/TTransportOnceStore.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

class TBaseDatabaseDataModule;
class TClock;

// The once-only calls of the application server, kept in the session's
// database (table OnceCall): every server of the database sees the keys its
// peers recorded, and a restart forgets none. Rows older than KeepHours are
// purged, each database at most once per PurgeEveryMinutes, by the first
// call that keeps an outcome after that time.
class TAppServerOnceStore : public TTransportOnceStore
{
public:
    static constexpr int KeepHours = 48;
    static constexpr int PurgeEveryMinutes = 60;
    // How long a repeat waits for the answer of a run that has committed
    // (the answer follows the commit at once unless its server died).
    static constexpr int AnswerWaitMs = 3000;

    // A null clock means the system clock.
    explicit TAppServerOnceStore(TClock *Clock = nullptr);

    std::unique_ptr<TPlace> PlaceOf(TTransportSession &Session) override;

    // The outcome of a call with Key in Database; nothing when none committed.
    std::optional<TTransportCallOutcome> Find(TBaseDatabaseDataModule &Database, const QString &Key,
                                              const QString &Method);
    void Keep(TBaseDatabaseDataModule &Database, const QString &Key, const TTransportCallOutcome &Outcome);

    // Purges the database's old rows now; returns how many went.
    qint64 Purge(TBaseDatabaseDataModule &Database);

    static QString EncodeOutcome(const TTransportCallOutcome &Outcome);
    static TTransportCallOutcome DecodeOutcome(const QString &Text);

private:
    void PurgeIfDue(TBaseDatabaseDataModule &Database);

    TClock &m_clock;
    QMutex m_lock;
    QHash<QString, QDateTime> m_lastPurge; // by database path
};
