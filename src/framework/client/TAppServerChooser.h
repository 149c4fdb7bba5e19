#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QStringList>

class TClock;
class TDMAppServerClient;

// Picks the application server of a session among the configured ones: a
// ready one at random, so sessions spread over the servers. A server that
// did not answer is passed over for ten minutes, then offered again.
class TAppServerChooser
{
public:
    static constexpr int QuarantineMinutes = 10;

    // A null clock means the system clock.
    explicit TAppServerChooser(TClock *Clock = nullptr);

    // The chooser of the process, shared by its connections.
    static TAppServerChooser &Shared();

    // The servers to try, in random order: the ready ones; when every one is
    // passed over, all of them, as trying beats giving up unasked.
    QStringList Candidates(const QStringList &Servers);
    void MarkFailed(const QString &Server);
    bool IsQuarantined(const QString &Server);

    // Connects to a ready server picked at random; one that cannot be
    // reached is passed over and the next is tried. Returns the server
    // connected to; raises the last connect failure when none answered. Any
    // other failure (an http name, say) is raised at once.
    QString Connect(TDMAppServerClient &Connection, const QStringList &Servers);

    // Connects a session whose server stopped answering: that server again
    // first (a passing fault, or a quick restart), then the other servers in
    // the chooser's order, then those passed over. A server that cannot be
    // reached is passed over from then on. Returns the server connected to;
    // raises the last connect failure when none answered.
    QString Reconnect(TDMAppServerClient &Connection, const QString &Current, const QStringList &Servers);

private:
    QString ConnectFirst(TDMAppServerClient &Connection, const QStringList &Order);
    static QString Key(const QString &Server) { return Server.trimmed().toUpper(); }

    TClock &m_clock;
    QMutex m_lock;
    QHash<QString, QDateTime> m_failedAt;
};
