#pragma once

#include "platform/sql/SqlTypes.h"
#include "platform/transport/TTransportOnceStore.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>

#include <map>
#include <memory>
#include <vector>

class TBaseDatabaseDataModule;
class TClock;
class TSqlConnection;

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
    // PostgreSQL connections of the table kept open per database for the
    // next calls; more are opened while many calls look at once.
    static constexpr int KeptConnections = 32;

    // A null clock means the system clock.
    explicit TAppServerOnceStore(TClock *Clock = nullptr);
    ~TAppServerOnceStore() override;

    std::unique_ptr<TPlace> PlaceOf(TTransportSession &Session) override;

    // Whose keys a session of Database has: its database, agency and user.
    static QString OwnerOf(TBaseDatabaseDataModule &Database);
    // The outcome of the session user's call with Key in Database; nothing
    // when none committed; EOnceCallChanged for a key used for another request.
    std::optional<TTransportCallOutcome> Find(TBaseDatabaseDataModule &Database, const QString &Key,
                                              const QString &Method, const QByteArray &Request);
    void Keep(TBaseDatabaseDataModule &Database, const QString &Key, const TTransportCallOutcome &Outcome);

    // Purges the database's old rows now; returns how many went.
    qint64 Purge(TBaseDatabaseDataModule &Database);

    // PostgreSQL connections of the table kept open now for the next calls,
    // over all databases (those in use by a call are not counted).
    int OpenConnections();

    static QString EncodeOutcome(const TTransportCallOutcome &Outcome);
    static TTransportCallOutcome DecodeOutcome(const QString &Text);

private:
    void PurgeIfDue(TBaseDatabaseDataModule &Database);
    // Runs Work on a connection to the session's database: on PostgreSQL one
    // of the table's own, on Firebird the session's borrowed connection.
    template <class F> auto OnDatabase(TBaseDatabaseDataModule &Database, const QString &Action, F Work);
    std::unique_ptr<TSqlConnection> TakeConnection(TBaseDatabaseDataModule &Database, const QString &Action,
                                                   QString &Key);
    void GiveBack(const QString &Key, std::unique_ptr<TSqlConnection> Connection);

    TClock &m_clock;
    QMutex m_lock;
    QHash<QString, QDateTime> m_lastPurge; // by database path
    // PostgreSQL: a pooled session connection has its backend held by its
    // module's transaction, so each look at the table through it opened a
    // backend more. The table has connections of its own instead, by
    // database and user, each used by one call at a time.
    QMutex m_connectionLock;
    std::map<QString, TSqlConnectParams> m_params;
    std::map<QString, std::vector<std::unique_ptr<TSqlConnection>>> m_idle;
};
