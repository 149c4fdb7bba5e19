#include "appserver/core/TAppServerOnceStore.h"

#include "appserver/core/TAppServerLogin.h"
#include "database/connection/OnceCallTable.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "foundation/log/DebugLog.h"
#include "platform/TClock.h"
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
    std::optional<TTransportCallOutcome> Find(const QString &Key, const QString &Method) override
    {
        return m_store.Find(*m_database.database, Key, Method);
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

TAppServerOnceStore::TAppServerOnceStore(TClock *Clock) : m_clock(Clock ? *Clock : TClock::System())
{
}

std::unique_ptr<TTransportOnceStore::TPlace> TAppServerOnceStore::PlaceOf(TTransportSession &Session)
{
    auto login = TAppServerLogin::Of(Session);
    if (!login || !login->Database.database)
        return nullptr; // before login nothing is saved
    return std::make_unique<TDatabasePlace>(*this, login->Database);
}

std::optional<TTransportCallOutcome> TAppServerOnceStore::Find(TBaseDatabaseDataModule &Database, const QString &Key,
                                                               const QString &Method)
{
    TConnectionBorrow borrow(Database, QStringLiteral("OnceCall"));
    const QDateTime until = m_clock.NowUtc().addMSecs(AnswerWaitMs);
    for (;;) {
        const std::optional<OnceCallTable::TRow> row = OnceCallTable::Find(*Database.DBConnection(), Key);
        if (!row)
            return std::nullopt;
        // A key answers only the call, agency and user that made it.
        if (row->AgencyNo != Database.AgencyNo() ||
            row->LoginName.compare(Database.AppUserName().left(40), Qt::CaseInsensitive) != 0 ||
            row->Method.compare(Method.left(120), Qt::CaseInsensitive) != 0)
            return Failed(QStringLiteral("EOnceCallRepeated"),
                          QStringLiteral("This Once-Only Key Belongs To Another Call"));
        if (row->Answered)
            return DecodeOutcome(row->Outcome);
        if (m_clock.NowUtc() >= until)
            return Failed(QStringLiteral("EOnceCallAnswerLost"),
                          QStringLiteral("This Work Was Saved, But Its Answer Was Lost: Refresh To See It"));
        m_clock.Sleep(100);
    }
}

void TAppServerOnceStore::Keep(TBaseDatabaseDataModule &Database, const QString &Key,
                               const TTransportCallOutcome &Outcome)
{
    TConnectionBorrow borrow(Database, QStringLiteral("OnceCall"));
    OnceCallTable::Keep(*Database.DBConnection(), Key, EncodeOutcome(Outcome));
    try {
        PurgeIfDue(Database);
    } catch (const std::exception &e) {
        DebugLog().Add(QStringLiteral("OnceCall purge failed: ") + QString::fromLocal8Bit(e.what()));
    }
}

qint64 TAppServerOnceStore::Purge(TBaseDatabaseDataModule &Database)
{
    TConnectionBorrow borrow(Database, QStringLiteral("OnceCallPurge"));
    return OnceCallTable::Purge(*Database.DBConnection(), m_clock.Now().addSecs(-qint64(KeepHours) * 3600));
}

void TAppServerOnceStore::PurgeIfDue(TBaseDatabaseDataModule &Database)
{
    const QString tag = Database.DatabasePath();
    const QDateTime now = m_clock.Now();
    {
        QMutexLocker lock(&m_lock);
        const QDateTime last = m_lastPurge.value(tag);
        if (last.isValid() && last.secsTo(now) < PurgeEveryMinutes * 60)
            return;
        m_lastPurge.insert(tag, now);
    }
    Purge(Database);
}

QString TAppServerOnceStore::EncodeOutcome(const TTransportCallOutcome &Outcome)
{
    const QByteArray body = Outcome.failed
                                ? TransportProtocol::EncodeError(0, Outcome.errorClass, Outcome.errorMessage)
                                : TransportProtocol::EncodeReturn(0, Outcome.result, Outcome.outs);
    return QString::fromUtf8(body);
}

TTransportCallOutcome TAppServerOnceStore::DecodeOutcome(const QString &Text)
{
    const TransportProtocol::TMessage message = TransportProtocol::Decode(Text.toUtf8());
    TTransportCallOutcome outcome;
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
