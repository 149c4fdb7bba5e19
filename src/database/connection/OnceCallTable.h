#pragma once

#include "database/connection/VeskoDatabaseExceptions.h"

#include <QDateTime>
#include <QString>

#include <optional>

class TSqlConnection;
class TSqlTransaction;
class TTransportOnceCall;

// A run of a once-only call found its key written by an earlier run: its own
// work is rolled back and the earlier run's answer is given instead.
VESKO_EXCEPTION(EOnceCallRepeated, EVeskoDatabaseException);

// The table of once-only calls (OnceCall): the key of a call written by the
// commit of its work, its answer kept beside it, old rows purged.
namespace OnceCallTable {

struct TRow
{
    QString Method;
    qint64 AgencyNo = 0;
    QString LoginName;
    // A digest of the call's method and arguments; empty for rows kept before
    // requests were told apart.
    QByteArray Request;
    bool Answered = false;
    QString Outcome;
};

// The key as stored: a digest of the client's key with its owner (agency
// and user), so each user's keys are apart from every other's and no key
// can make a save fail.
QString StoredKey(const QString &Key, qint64 AgencyNo, const QString &LoginName);

// Writes the call's key in Transaction, the one that commits its work. A key
// another run wrote first marks the call repeated and raises
// EOnceCallRepeated (the caller rolls back).
void Record(TSqlTransaction &Transaction, TTransportOnceCall &Call, qint64 AgencyNo, const QString &LoginName,
            const QDateTime &Now);

// The row of the owner's Key, read committed; nothing when no run committed it.
std::optional<TRow> Find(TSqlConnection &Connection, const QString &Key, qint64 AgencyNo, const QString &LoginName);
// Keeps the answer of a recorded call.
void Keep(TSqlConnection &Connection, const QString &Key, qint64 AgencyNo, const QString &LoginName,
          const QString &Outcome);
// Deletes the rows written before Before; returns how many.
qint64 Purge(TSqlConnection &Connection, const QDateTime &Before);

} // namespace OnceCallTable
