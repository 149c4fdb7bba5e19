/*
 * Remembers the outcome of once-only calls in the session's own database, so that a repeated call
 * gets the first answer instead of doing the work twice. PlaceOf binds a session's database to the
 * store; Find then looks a key up and waits for an answer still on its way, and Keep saves the
 * outcome and now and then purges old rows. For DBType 1 the rows are reached over separate
 * connections, pooled here by database and user; other types borrow the session's connection. One
 * lock guards the pool, another the purge times.
 */
#include "appserver/core/TAppServerOnceStore.h"

#include "appserver/core/TAppServerLogin.h"
#include "database/connection/OnceCallTable.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "foundation/log/DebugLog.h"
#include "platform/TClock.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/transport/TTransportSession.h"
#include "platform/transport/TransportProtocol.h"


namespace {

TTransportCallOutcome Failed(const QString &ErrorClass, const QString &Message)
{
    TTransportCallOutcome outcome;
    outcome.failed = true;
    outcome.errorClass = ErrorClass;
    outcome.errorMessage = Message;
    return outcome;
}

// The session's database, kept alive for the call.
class TDatabasePlace : public TTransportOnceStore::TPlace
{
public:
    TDatabasePlace(TAppServerOnceStore &Store, TServerModuleStore::TDatabaseRef Database)
        : m_store(Store), m_database(std::move(Database))
    {
    }
    // The calls below forward to the store with this database, so the store must outlive each
    // place it hands out.
    QString Owner() const override { return TAppServerOnceStore::OwnerOf(*m_database.database); }
    std::optional<TTransportCallOutcome> Find(const QString &Key, const QString &Method,
                                              const QByteArray &Request) override
    {
        return m_store.Find(*m_database.database, Key, Method, Request);
    }
    void Keep(const QString &Key, const TTransportCallOutcome &Outcome) override
    {
        m_store.Keep(*m_database.database, Key, Outcome);
    }

private:
    TAppServerOnceStore &m_store;
    TServerModuleStore::TDatabaseRef m_database;
};

} // namespace

// Without a clock of the caller's, the system clock is used. A given clock is held by reference
// and must outlive the store.
TAppServerOnceStore::TAppServerOnceStore(TClock *Clock) : m_clock(Clock ? *Clock : TClock::System())
{
}

TAppServerOnceStore::~TAppServerOnceStore() = default;

// Gives an idle connection if there is one, otherwise opens a new one. Key is filled in for the
// caller, who needs it to return the connection with GiveBack.
std::unique_ptr<TSqlConnection> TAppServerOnceStore::TakeConnection(TBaseDatabaseDataModule &Database,
                                                                    const QString &Action, QString &Key)
{
    Key = Database.DatabasePath().toUpper() + QLatin1Char('\n') + Database.DBUsername();
    TSqlConnectParams params;
    bool known = false;
    {
        // The lock covers only the lookup. Borrowing and opening can be slow and happen outside
        // it, so other calls are not held up meanwhile.
        QMutexLocker lock(&m_connectionLock);
        std::vector<std::unique_ptr<TSqlConnection>> &idle = m_idle[Key];
        if (!idle.empty()) {
            std::unique_ptr<TSqlConnection> c = std::move(idle.back());
            idle.pop_back();
            return c;
        }
        const auto it = m_params.find(Key);
        if (it != m_params.end()) {
            params = it->second;
            known = true;
        }
    }
    if (!known) {
        // How to reach the database: as the session's own connection does.
        TConnectionBorrow borrow(Database, Action);
        // The parameters are copied and remembered, so later calls for the same key need not
        // borrow the session's connection to learn them.
        params = Database.DBConnection()->Params();
        QMutexLocker lock(&m_connectionLock);
        m_params[Key] = params;
    }
    try {
        return TSqlConnection::Open(params);
    } catch (...) {
        // A changed password or server: asked of a session again next time.
        QMutexLocker lock(&m_connectionLock);
        m_params.erase(Key);
        throw;
    }
}

void TAppServerOnceStore::GiveBack(const QString &Key, std::unique_ptr<TSqlConnection> Connection)
{
    // A lost connection is dropped here, so that a later call does not take a dead one from the
    // pool.
    if (!Connection || Connection->IsLost())
        return;
    QMutexLocker lock(&m_connectionLock);
    std::vector<std::unique_ptr<TSqlConnection>> &idle = m_idle[Key];
    // Past that many the connection closes as it goes out of scope.
    if (int(idle.size()) < KeptConnections)
        idle.push_back(std::move(Connection));
}

// Counts the idle connections in the pool only; those in use at the moment are not in it.
int TAppServerOnceStore::OpenConnections()
{
    QMutexLocker lock(&m_connectionLock);
    int n = 0;
    for (const auto &[key, idle] : m_idle)
        n += int(idle.size());
    return n;
}

template <class F> auto TAppServerOnceStore::OnDatabase(TBaseDatabaseDataModule &Database, const QString &Action, F Work)
{
    // Here the work runs on the session's own connection, which is borrowed until Work returns.
    if (Database.DBType() != 1) {
        TConnectionBorrow borrow(Database, Action);
        return Work(*Database.DBConnection());
    }
    QString key;
    std::unique_ptr<TSqlConnection> c = TakeConnection(Database, Action, key);
    // If Work throws, GiveBack is skipped and the connection closes with its pointer, so one in an
    // unknown state does not return to the pool. The result is held in a variable, so Work must
    // return a value.
    auto result = Work(*c);
    GiveBack(key, std::move(c));
    return result;
}

std::unique_ptr<TTransportOnceStore::TPlace> TAppServerOnceStore::PlaceOf(TTransportSession &Session)
{
    auto login = TAppServerLogin::Of(Session);
    if (!login || !login->Database.database)
        return nullptr; // before login nothing is saved
    return std::make_unique<TDatabasePlace>(*this, login->Database);
}

// Identifies the user across sessions, ignoring case in the path and the name. Path "main", agency
// 3 and user "ann" give MAIN, 3 and ANN, parted by line feeds.
QString TAppServerOnceStore::OwnerOf(TBaseDatabaseDataModule &Database)
{
    return Database.DatabasePath().toUpper() + QLatin1Char('\n') + QString::number(Database.AgencyNo()) +
           QLatin1Char('\n') + Database.AppUserName().toUpper();
}

std::optional<TTransportCallOutcome> TAppServerOnceStore::Find(TBaseDatabaseDataModule &Database, const QString &Key,
                                                               const QString &Method, const QByteArray &Request)
{
    // The deadline is set once, before the loop, so the whole wait is limited however many times
    // the row is read.
    const QDateTime until = m_clock.NowUtc().addMSecs(AnswerWaitMs);
    for (;;) {
        const std::optional<OnceCallTable::TRow> row =
            OnDatabase(Database, QStringLiteral("OnceCall"), [&](TSqlConnection &C) {
                return OnceCallTable::Find(C, Key, Database.AgencyNo(), Database.AppUserName());
            });
        // No row means that the call is not known to have done its work. This also ends a wait if
        // the row disappears between two looks.
        if (!row)
            return std::nullopt;
        // The row is the user's own by its key; it answers only the request
        // that made it.
        if (row->AgencyNo != Database.AgencyNo() ||
            row->LoginName.compare(Database.AppUserName().left(40), Qt::CaseInsensitive) != 0)
            return Failed(QStringLiteral("EOnceCallRepeated"),
                          QStringLiteral("This Once-Only Key Belongs To Another Call"));
        // A key reused for another method or another request is refused, not answered with the
        // wrong result. A row without a stored request is matched by its method alone.
        if (row->Method.compare(Method.left(120), Qt::CaseInsensitive) != 0 ||
            (!row->Request.isEmpty() && row->Request != Request))
            return TTransportOnceMemory::Changed();
        if (row->Answered)
            return DecodeOutcome(row->Outcome);
        // The row exists but has no answer in time. The work must not be run again, so the caller
        // is told that it was saved and only the answer is missing.
        if (m_clock.NowUtc() >= until)
            return Failed(QStringLiteral("EOnceCallAnswerLost"),
                          QStringLiteral("This Work Was Saved, But Its Answer Was Lost: Refresh To See It"));
        // Each look goes through OnDatabase anew, so no connection is held while sleeping.
        m_clock.Sleep(100);
    }
}

void TAppServerOnceStore::Keep(TBaseDatabaseDataModule &Database, const QString &Key,
                               const TTransportCallOutcome &Outcome)
{
    // The lambda returns true only because OnDatabase stores and returns a result.
    OnDatabase(Database, QStringLiteral("OnceCall"), [&](TSqlConnection &C) {
        OnceCallTable::Keep(C, Key, Database.AgencyNo(), Database.AppUserName(), EncodeOutcome(Outcome));
        return true;
    });
    // The outcome is already kept at this point. A failing purge is only logged, so that it does
    // not turn a finished call into an error.
    try {
        PurgeIfDue(Database);
    } catch (const std::exception &e) {
        DebugLog().Add(QStringLiteral("OnceCall purge failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

qint64 TAppServerOnceStore::Purge(TBaseDatabaseDataModule &Database)
{
    TConnectionBorrow borrow(Database, QStringLiteral("OnceCallPurge"));
    // The cutoff lies KeepHours before now: with 24 hours it would be 86400 seconds back.
    return OnceCallTable::Purge(*Database.DBConnection(), m_clock.Now().addSecs(-qint64(KeepHours) * 3600));
}

void TAppServerOnceStore::PurgeIfDue(TBaseDatabaseDataModule &Database)
{
    const QString tag = Database.DatabasePath();
    const QDateTime now = m_clock.Now();
    {
        // Testing and setting the time under one lock lets only one of several simultaneous calls
        // go on to purge.
        QMutexLocker lock(&m_lock);
        const QDateTime last = m_lastPurge.value(tag);
        if (last.isValid() && last.secsTo(now) < PurgeEveryMinutes * 60)
            return;
        // The time is noted before the purge runs, so a purge that fails is not tried again until
        // the interval has passed.
        m_lastPurge.insert(tag, now);
    }
    Purge(Database);
}

QString TAppServerOnceStore::EncodeOutcome(const TTransportCallOutcome &Outcome)
{
    // Failures are kept as well as results, in the form of transport messages whose kind tells
    // them apart. The leading 0 is not read back by DecodeOutcome.
    const QByteArray body = Outcome.failed
                                ? TransportProtocol::EncodeError(0, Outcome.errorClass, Outcome.errorMessage)
                                : TransportProtocol::EncodeReturn(0, Outcome.result, Outcome.outs);
    return QString::fromUtf8(body);
}

TTransportCallOutcome TAppServerOnceStore::DecodeOutcome(const QString &Text)
{
    const TransportProtocol::TMessage message = TransportProtocol::Decode(Text.toUtf8());
    TTransportCallOutcome outcome;
    // The reverse of EncodeOutcome: a message of any kind other than Error is read as a result.
    if (message.kind == TransportProtocol::EMessageKind::Error) {
        outcome.failed = true;
        outcome.errorClass = message.errorClass;
        outcome.errorMessage = message.errorMessage;
    } else {
        outcome.result = message.result;
        outcome.outs = message.outs;
    }
    return outcome;
}
