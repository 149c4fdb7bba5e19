#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class TSqlConnection;

// The table of resumable sessions (SessionResume): a session's key, kept as
// its SHA-256 only, lets any application server of the database take the
// session over when the client's own server stops answering.
namespace SessionResumeTable {

// How long a key resumes its session after the login that issued it.
constexpr int ValidHours = 12;

struct TRow
{
    QString SessionID;
    qint64 AgencyNo = 0;
    QString LoginName;
    int AppType = 0;
};

// A new random key for the session, its row written, the session's earlier
// keys and the expired rows of every session deleted in the same transaction:
// a login has one key at a time. Only the client learns the key. Raises for a
// session that has ended.
QString Issue(TSqlConnection &Connection, const QString &SessionID, qint64 AgencyNo, const QString &LoginName,
              int AppType, const QDateTime &NowUTC);

// The session Key resumes, its row deleted in the same transaction: a key
// resumes once. Nothing for an unknown, expired or already used key.
std::optional<TRow> Take(TSqlConnection &Connection, const QString &Key, const QDateTime &NowUTC);

// The session's logout: its keys resume nothing any more, and the sessions
// resumed from it end (Ended).
void Forget(TSqlConnection &Connection, const QString &SessionID, const QDateTime &NowUTC);

// Whether the login SessionID names has logged out, read committed.
bool Ended(TSqlConnection &Connection, const QString &SessionID);

} // namespace SessionResumeTable
