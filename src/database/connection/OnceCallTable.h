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
    bool Answered = false;
    QString Outcome;
};

// The key as stored: a client's key of more than 40 characters is kept as
// its SHA-1, so no key can make a save fail.
QString StoredKey(const QString &Key);

// Writes the call's key in Transaction, the one that commits its work. A key
// another run wrote first marks the call repeated and raises
// EOnceCallRepeated (the caller rolls back).
void Record(TSqlTransaction &Transaction, TTransportOnceCall &Call, qint64 AgencyNo, const QString &LoginName,
            const QDateTime &Now);

// The row of Key, read committed; nothing when no run committed it.
std::optional<TRow> Find(TSqlConnection &Connection, const QString &Key);
// Keeps the answer of a recorded call.
void Keep(TSqlConnection &Connection, const QString &Key, const QString &Outcome);
// Deletes the rows written before Before; returns how many.
qint64 Purge(TSqlConnection &Connection, const QDateTime &Before);

} // namespace OnceCallTable
