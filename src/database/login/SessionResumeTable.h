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

// A new random key for the session, its row written and the expired rows of
// every session deleted in the same transaction. Only the client learns the key.
QString Issue(TSqlConnection &Connection, const QString &SessionID, qint64 AgencyNo, const QString &LoginName,
              int AppType, const QDateTime &NowUTC);

// The session Key resumes, read committed; nothing for an unknown or expired key.
std::optional<TRow> Find(TSqlConnection &Connection, const QString &Key, const QDateTime &NowUTC);

// The session's keys resume nothing any more (its logout).
void Forget(TSqlConnection &Connection, const QString &SessionID);

} // namespace SessionResumeTable
