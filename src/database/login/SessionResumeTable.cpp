/*
 * Keeps, in two database tables, which sessions can be resumed by a key and which have logged out.
 * Issue writes a key's hash, Take exchanges the key for its row and deletes it, and Forget removes
 * a session's keys and records its end, which Issue and Ended look up. Each method does its
 * database work in one transaction of its own. Where time matters the caller supplies it in UTC,
 * and expiry is judged by that rather than by the database clock.
 */
#include "database/login/SessionResumeTable.h"

#include "database/login/VeskoLoginExceptions.h"
#include "platform/crypto/CryptoRandom.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlOwnTransaction.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QCryptographicHash>

#include <memory>

namespace {

constexpr int kKeyBytes = 32;
constexpr int kLoginLength = 40;

QString StoredKey(const QString &Key)
{
    // SHA-256 in hexadecimal, 64 characters; Issue and Take must derive it alike or no key is
    // found again.
    return QString::fromLatin1(QCryptographicHash::hash(Key.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

QString SessionResumeTable::Issue(TSqlConnection &Connection, const QString &SessionID, qint64 AgencyNo,
                                  const QString &LoginName, int AppType, const QDateTime &NowUTC)
{
    // 32 random bytes become 43 characters of URL-safe Base64 without padding.
    const QString key = QString::fromLatin1(
        CryptoRandom::Bytes(kKeyBytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    SqlOwnTransaction::Run(Connection, false, [&](TSqlTransaction &t) {
        // Checked in the same transaction as the insert, and before anything is deleted: a session
        // already recorded as ended gets no new key.
        if (!t.SelectRows(QStringLiteral("select 1 from SessionEnded where SessionID = :SessionID"),
                          {{QStringLiteral("SessionID"), SessionID}})
                 .isEmpty())
            throw EVeskoDatabaseLoginException(QStringLiteral("This Session Has Ended: Log In Again"));
        t.Execute(QStringLiteral("delete from SessionResume where Expires < :Now or SessionID = :SessionID"),
                  {{QStringLiteral("Now"), NowUTC}, {QStringLiteral("SessionID"), SessionID}});
        // End records stay for twice the key life, 24 hours: one made at 08:00 goes with the first
        // key issued after 08:00 the next day.
        t.Execute(QStringLiteral("delete from SessionEnded where Ended < :Before"),
                  {{QStringLiteral("Before"), NowUTC.addSecs(-2 * qint64(ValidHours) * 3600)}});
        // The name is cut to 40 characters; whoever compares a name with a taken row must cut it
        // alike.
        return t.Execute(QStringLiteral("insert into SessionResume (ResumeKey, SessionID, Agency_LinkNo, LoginName, "
                                        "AppType, Expires) values (:ResumeKey, :SessionID, :AgencyNo, :LoginName, "
                                        ":AppType, :Expires)"),
                         {{QStringLiteral("ResumeKey"), StoredKey(key)},
                          {QStringLiteral("SessionID"), SessionID},
                          {QStringLiteral("AgencyNo"), AgencyNo},
                          {QStringLiteral("LoginName"), LoginName.toUpper().left(kLoginLength)},
                          {QStringLiteral("AppType"), AppType},
                          {QStringLiteral("Expires"), NowUTC.addSecs(qint64(ValidHours) * 3600)}});
    });
    return key;
}

std::optional<SessionResumeTable::TRow> SessionResumeTable::Take(TSqlConnection &Connection, const QString &Key,
                                                                 const QDateTime &NowUTC)
{
    if (Key.isEmpty())
        return std::nullopt;
    // The same hash and time serve the select and the delete, so both judge the row by the same
    // terms.
    const QVariantMap key{{QStringLiteral("ResumeKey"), StoredKey(Key)}, {QStringLiteral("Now"), NowUTC}};
    try {
        return SqlOwnTransaction::Run(Connection, false, [&](TSqlTransaction &t) -> std::optional<TRow> {
            const QList<QVariantList> rows =
                t.SelectRows(QStringLiteral("select SessionID, Agency_LinkNo, LoginName, AppType from SessionResume "
                                            "where ResumeKey = :ResumeKey and Expires > :Now"),
                             key);
            // Two servers given the key at once: one deletes the row.
            if (rows.isEmpty() ||
                t.Execute(QStringLiteral("delete from SessionResume where ResumeKey = :ResumeKey and Expires > :Now"),
                          key) != 1)
                return std::nullopt;
            // The values come in the order of the select list; a column put in between would shift
            // these indexes.
            const QVariantList &r = rows.first();
            TRow row;
            row.SessionID = r.value(0).toString();
            row.AgencyNo = r.value(1).toLongLong();
            row.LoginName = r.value(2).toString();
            row.AppType = r.value(3).toInt();
            return row;
        });
    } catch (const ESqlError &e) {
        // A conflict means another transaction has the row, so the key counts as already used;
        // other database errors go on to the caller.
        if (e.Kind() == TSqlErrorKind::LockConflict)
            return std::nullopt;
        throw;
    }
}

void SessionResumeTable::Forget(TSqlConnection &Connection, const QString &SessionID, const QDateTime &NowUTC)
{
    SqlOwnTransaction::Run(Connection, false, [&](TSqlTransaction &t) {
        const QVariantMap session{{QStringLiteral("SessionID"), SessionID}};
        t.Execute(QStringLiteral("delete from SessionResume where SessionID = :SessionID"), session);
        // An earlier end record is replaced, so a second logout leaves one row with the time of
        // the last call.
        t.Execute(QStringLiteral("delete from SessionEnded where SessionID = :SessionID"), session);
        return t.Execute(QStringLiteral("insert into SessionEnded (SessionID, Ended) values (:SessionID, :Ended)"),
                         {{QStringLiteral("SessionID"), SessionID}, {QStringLiteral("Ended"), NowUTC}});
    });
}

bool SessionResumeTable::Ended(TSqlConnection &Connection, const QString &SessionID)
{
    return SqlOwnTransaction::Run(Connection, true, [&](TSqlTransaction &t) {
        return !t.SelectRows(QStringLiteral("select 1 from SessionEnded where SessionID = :SessionID"),
                             {{QStringLiteral("SessionID"), SessionID}})
                    .isEmpty();
    });
}
