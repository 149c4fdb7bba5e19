/*
 * Stores the keys of once-only calls so that a repeated call can be recognised and given the
 * earlier answer. Record inserts the row inside the transaction that does the work, so key and
 * work are committed or rolled back together. Keep later adds the answer in a transaction of its
 * own, and Find reads the row back; between the two, a row exists without an answer. Record, Find
 * and Keep address rows through StoredKey, so they must be given the same key, agency and login.
 */
#include "database/connection/OnceCallTable.h"

#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/SqlOwnTransaction.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "platform/transport/TTransportOnceCall.h"

#include <QCryptographicHash>

namespace {

constexpr int kKeyLength = 40;
constexpr int kMethodLength = 120;
constexpr int kLoginLength = 40;
} // namespace

// Hashes agency, login and key together with SHA-1, whose 40 hex digits fit the column whatever
// the client sent. The line feeds keep neighbouring parts apart: agency 1 with login 2A would
// otherwise read like agency 12 with login A. The login is upper-cased, so its letter case makes
// no difference.
QString OnceCallTable::StoredKey(const QString &Key, qint64 AgencyNo, const QString &LoginName)
{
    const QString owned = QString::number(AgencyNo) + QLatin1Char('\n') + LoginName.left(kLoginLength).toUpper() +
                          QLatin1Char('\n') + Key;
    return QString::fromLatin1(QCryptographicHash::hash(owned.toUtf8(), QCryptographicHash::Sha1).toHex())
        .left(kKeyLength);
}

// Outcome is not written here and stays null until Keep fills it. If the work rolls back, the row
// goes too and the same key can be recorded again.
void OnceCallTable::Record(TSqlTransaction &Transaction, TTransportOnceCall &Call, qint64 AgencyNo,
                           const QString &LoginName, const QDateTime &Now)
{
    try {
        Transaction.Execute(QStringLiteral("insert into OnceCall (OnceKey, Method, Agency_LinkNo, LoginName, Created, "
                                           "RequestHash) values (:OnceKey, :Method, :AgencyNo, :LoginName, :Created, "
                                           ":RequestHash)"),
                            {{QStringLiteral("OnceKey"), StoredKey(Call.Key(), AgencyNo, LoginName)},
                             {QStringLiteral("RequestHash"), QString::fromLatin1(Call.Request())},
                             {QStringLiteral("Method"), Call.Method().left(kMethodLength)},
                             {QStringLiteral("AgencyNo"), AgencyNo},
                             {QStringLiteral("LoginName"), LoginName.left(kLoginLength)},
                             {QStringLiteral("Created"), Now}});
    } catch (const ESqlError &e) {
        // Two runs of one key on two servers: the second to commit loses.
        if (e.Kind() != TSqlErrorKind::UniqueViolation && e.Kind() != TSqlErrorKind::LockConflict)
            throw;
        // Marked before the throw, so the call object still tells of the repeat after the
        // exception has unwound the work.
        Call.SetRepeated();
        throw EOnceCallRepeated(QStringLiteral("This Work Was Already Done By An Earlier Attempt"));
    }
}

std::optional<OnceCallTable::TRow> OnceCallTable::Find(TSqlConnection &Connection, const QString &Key, qint64 AgencyNo,
                                                       const QString &LoginName)
{
    const QList<QVariantList> rows = SqlOwnTransaction::Run(Connection, true, [&](TSqlTransaction &t) {
        return t.SelectRows(QStringLiteral("select Method, Agency_LinkNo, LoginName, Outcome, RequestHash from OnceCall "
                                           "where OnceKey = :OnceKey"),
                            {{QStringLiteral("OnceKey"), StoredKey(Key, AgencyNo, LoginName)}});
    });
    if (rows.isEmpty())
        return std::nullopt;
    // The indexes follow the column order of the select list above; change both together.
    const QVariantList &r = rows.first();
    TRow row;
    row.Method = r.value(0).toString();
    row.AgencyNo = r.value(1).toLongLong();
    row.LoginName = r.value(2).toString();
    // A null Outcome means the work was committed but its answer has not been kept.
    row.Answered = !r.value(3).isNull();
    row.Outcome = r.value(3).toString();
    row.Request = r.value(4).toString().toLatin1();
    return row;
}

// Updates an existing row and does not create one: for a key that was not recorded the statement
// changes nothing and raises nothing.
void OnceCallTable::Keep(TSqlConnection &Connection, const QString &Key, qint64 AgencyNo, const QString &LoginName,
                         const QString &Outcome)
{
    SqlOwnTransaction::Run(Connection, false, [&](TSqlTransaction &t) {
        return t.Execute(QStringLiteral("update OnceCall set Outcome = :Outcome where OnceKey = :OnceKey"),
                         {{QStringLiteral("Outcome"), Outcome},
                          {QStringLiteral("OnceKey"), StoredKey(Key, AgencyNo, LoginName)}});
    });
}

// Once a row is deleted, Record accepts its key as new, so Before should lie further back than any
// repeat that must still be recognised.
qint64 OnceCallTable::Purge(TSqlConnection &Connection, const QDateTime &Before)
{
    return SqlOwnTransaction::Run(Connection, false, [&](TSqlTransaction &t) {
        return t.Execute(QStringLiteral("delete from OnceCall where Created < :Before"),
                         {{QStringLiteral("Before"), Before}});
    });
}
