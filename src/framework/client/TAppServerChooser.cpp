/*
 * Orders the configured servers, tries them one after another and remembers when each last failed.
 * Connect uses the shuffled candidates, while Reconnect puts the current server first; both hand
 * their order to ConnectFirst, which returns the first name that connects. Failure times are kept
 * under the trimmed, upper-case name, so spelling variants share one entry. The connection passed
 * in has to be disconnected, because TDMAppServerClient::Connect returns at once on a connected
 * one and the first name would be returned untried.
 */
#include "framework/client/TAppServerChooser.h"

#include "framework/client/TDMAppServerClient.h"
#include "platform/TClock.h"
#include "platform/transport/TransportExceptions.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <optional>

TAppServerChooser::TAppServerChooser(TClock *Clock) : m_clock(Clock ? *Clock : TClock::System())
{
}

TAppServerChooser &TAppServerChooser::Shared()
{
    static TAppServerChooser chooser;
    return chooser;
}

bool TAppServerChooser::IsQuarantined(const QString &Server)
{
    QMutexLocker lock(&m_lock);
    auto it = m_failedAt.find(Key(Server));
    if (it == m_failedAt.end())
        return false;
    // An entry expires when it is asked about: after 599 seconds the server is still passed over,
    // at 600 the entry is erased and the server is ready again.
    if (it->secsTo(m_clock.Now()) >= QuarantineMinutes * 60) {
        m_failedAt.erase(it);
        return false;
    }
    return true;
}

void TAppServerChooser::MarkFailed(const QString &Server)
{
    QMutexLocker lock(&m_lock);
    m_failedAt.insert(Key(Server), m_clock.Now());
}

// Must not hold m_lock itself: IsQuarantined takes it for each name, and a QMutex locked twice by
// one thread deadlocks.
QStringList TAppServerChooser::Candidates(const QStringList &Servers)
{
    QStringList ready;
    for (const QString &s : Servers)
        if (!s.trimmed().isEmpty() && !IsQuarantined(s) && !ready.contains(s))
            ready << s;
    if (ready.isEmpty())
        for (const QString &s : Servers)
            if (!s.trimmed().isEmpty() && !ready.contains(s))
                ready << s;
    auto *random = QRandomGenerator::global();
    // Fisher-Yates shuffle; bounded excludes its limit, hence i + 1. With three names, i = 2 draws
    // 0 to 2, then i = 1 draws 0 or 1.
    for (qsizetype i = ready.size() - 1; i > 0; --i)
        ready.swapItemsAt(i, qsizetype(random->bounded(quint32(i + 1))));
    return ready;
}

QString TAppServerChooser::Connect(TDMAppServerClient &Connection, const QStringList &Servers)
{
    return ConnectFirst(Connection, Candidates(Servers));
}

QString TAppServerChooser::Reconnect(TDMAppServerClient &Connection, const QString &Current,
                                     const QStringList &Servers)
{
    QStringList order;
    QSet<QString> keys;
    const auto add = [&](const QString &server) {
        if (!server.trimmed().isEmpty() && !keys.contains(Key(server))) {
            keys.insert(Key(server));
            order << server;
        }
    };
    // The current server goes in without a quarantine check. With A current, B passed over and C
    // ready, the order becomes A, C, B.
    add(Current);
    QStringList others;
    for (const QString &s : Servers)
        if (Key(s) != Key(Current))
            others << s;
    for (const QString &s : Candidates(others))
        add(s);
    // Adds the servers Candidates left out; the key set skips those already placed.
    for (const QString &s : std::as_const(others))
        add(s);
    return ConnectFirst(Connection, order);
}

QString TAppServerChooser::ConnectFirst(TDMAppServerClient &Connection, const QStringList &Order)
{
    // Keeps a copy, since the caught exception ends with its handler. Other exception types leave
    // the loop at once and mark nothing.
    std::optional<ETransportConnectError> last;
    for (const QString &server : Order) {
        try {
            Connection.Connect(server);
            return server;
        } catch (const ETransportConnectError &e) {
            MarkFailed(server);
            last = e;
        }
    }
    if (last)
        throw *last;
    throw ETransportConnectError(QStringLiteral("No Application Server Configured"));
}
