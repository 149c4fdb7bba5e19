#include "database/login/SessionResumeTable.h"

#include "platform/crypto/CryptoRandom.h"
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
    return QString::fromLatin1(QCryptographicHash::hash(Key.toUtf8(), QCryptographicHash::Sha256).toHex());
}
} // namespace

QString SessionResumeTable::Issue(TSqlConnection &Connection, const QString &SessionID, qint64 AgencyNo,
                                  const QString &LoginName, int AppType, const QDateTime &NowUTC)
{
    const QString key = QString::fromLatin1(
        CryptoRandom::Bytes(kKeyBytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    SqlOwnTransaction::Run(Connection, false, [&](TSqlTransaction &t) {
        t.Execute(QStringLiteral("delete from SessionResume where Expires < :Now"), {{QStringLiteral("Now"), NowUTC}});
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

std::optional<SessionResumeTable::TRow> SessionResumeTable::Find(TSqlConnection &Connection, const QString &Key,
                                                                 const QDateTime &NowUTC)
{
    if (Key.isEmpty())
        return std::nullopt;
    const QList<QVariantList> rows = SqlOwnTransaction::Run(Connection, true, [&](TSqlTransaction &t) {
        return t.SelectRows(QStringLiteral("select SessionID, Agency_LinkNo, LoginName, AppType from SessionResume "
                                           "where ResumeKey = :ResumeKey and Expires > :Now"),
                            {{QStringLiteral("ResumeKey"), StoredKey(Key)}, {QStringLiteral("Now"), NowUTC}});
    });
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows.first();
    TRow row;
    row.SessionID = r.value(0).toString();
    row.AgencyNo = r.value(1).toLongLong();
    row.LoginName = r.value(2).toString();
    row.AppType = r.value(3).toInt();
    return row;
}

void SessionResumeTable::Forget(TSqlConnection &Connection, const QString &SessionID)
{
    SqlOwnTransaction::Run(Connection, false, [&](TSqlTransaction &t) {
        return t.Execute(QStringLiteral("delete from SessionResume where SessionID = :SessionID"),
                         {{QStringLiteral("SessionID"), SessionID}});
    });
}
