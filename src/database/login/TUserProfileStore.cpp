#include "database/login/TUserProfileStore.h"

#include "database/ciphers/RijndaelCipher.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{
const QString kUserColumns = QStringLiteral(
    "UP.UserProfileNo, UP.LoginName, UP.UserName, UP.AuthorizationLevel, UP.LockedDate, UP.PswdLastMod, "
    "UP.QMPEnabled, UP.QMOEnabled, UP.QMPDefAgentProfile_LinkNo, UP.QMPGroupSecurity_LinkNo, "
    "UP.CurrentPasswordHash, UP.UserProfEmail");

QDateTime AsUTC(const QVariant &V)
{
    if (V.isNull())
        return {};
    const QDateTime d = V.toDateTime();
    return QDateTime(d.date(), d.time(), Qt::UTC);
}

QDateTime AsLocal(const QVariant &V)
{
    if (V.isNull())
        return {};
    const QDateTime d = V.toDateTime();
    return QDateTime(d.date(), d.time());
}

// The stored form of a moment: its own wall-clock fields, without zone.
QVariant Stored(const QDateTime &D)
{
    if (!D.isValid())
        return QVariant(QMetaType::fromType<QDateTime>());
    return QDateTime(D.date(), D.time());
}

QList<TUserSecurityItem> ReadItemRows(TSqlTransaction &T, const QString &Sql, const QVariantMap &Params)
{
    QList<TUserSecurityItem> items;
    for (const QVariantList &r : T.SelectRows(Sql, Params))
        items << TUserSecurityItem{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()};
    return items;
}
}

bool TUserProfileRow::KDVEnabled() const
{
    for (const TUserSecurityItem &i : Items)
        if (i.FieldNo1 == 5000)
            return i.FieldIntValue > 0;
    return false;
}

namespace
{
QJsonArray ItemsToJson(const QList<TUserSecurityItem> &Items)
{
    QJsonArray a;
    for (const TUserSecurityItem &i : Items)
        a.append(QJsonArray{i.FieldNo1, i.FieldNo2, i.FieldIntValue});
    return a;
}

QList<TUserSecurityItem> ItemsFromJson(const QJsonArray &A)
{
    QList<TUserSecurityItem> items;
    for (const QJsonValue &v : A) {
        const QJsonArray i = v.toArray();
        items << TUserSecurityItem{i.at(0).toInt(), i.at(1).toInt(), i.at(2).toInt()};
    }
    return items;
}

QString DateText(const QDateTime &D)
{
    return D.isValid() ? D.toString(Qt::ISODateWithMs) : QString();
}

QDateTime DateFromText(const QString &Text, Qt::TimeSpec Zone)
{
    if (Text.isEmpty())
        return {};
    const QDateTime d = QDateTime::fromString(Text, Qt::ISODateWithMs);
    return QDateTime(d.date(), d.time(), Zone);
}
}

QByteArray TUserProfileRow::ToPacket() const
{
    QJsonArray agents;
    for (qint64 a : Agents)
        agents.append(QString::number(a));
    const QJsonObject o{{"UserProfileNo", QString::number(UserProfileNo)},
                        {"LoginName", LoginName},
                        {"UserName", UserName},
                        {"Authorization", Authorization},
                        {"LockedDate", DateText(LockedDate)},
                        {"PswdLastMod", DateText(PswdLastMod)},
                        {"QMPEnabled", QMPEnabled},
                        {"QMOEnabled", QMOEnabled},
                        {"QMPDefAgentProfile_LinkNo", QString::number(QMPDefAgentProfile_LinkNo)},
                        {"QMPGroupSecurity_LinkNo", QString::number(QMPGroupSecurity_LinkNo)},
                        {"CurrentPasswordHash", CurrentPasswordHash},
                        {"UserProfEmail", UserProfEmail},
                        {"Items", ItemsToJson(Items)},
                        {"GroupItems", ItemsToJson(GroupItems)},
                        {"Agents", agents}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool TUserProfileRow::FromPacket(const QByteArray &Packet, TUserProfileRow &Row)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Packet);
    if (!doc.isObject() || !doc.object().contains(QStringLiteral("UserProfileNo")))
        return false;
    const QJsonObject o = doc.object();
    Row = TUserProfileRow();
    Row.UserProfileNo = o.value("UserProfileNo").toString().toLongLong();
    Row.LoginName = o.value("LoginName").toString();
    Row.UserName = o.value("UserName").toString();
    Row.Authorization = o.value("Authorization").toInt(-1);
    Row.LockedDate = DateFromText(o.value("LockedDate").toString(), Qt::UTC);
    Row.PswdLastMod = DateFromText(o.value("PswdLastMod").toString(), Qt::LocalTime);
    Row.QMPEnabled = o.value("QMPEnabled").toString();
    Row.QMOEnabled = o.value("QMOEnabled").toString();
    Row.QMPDefAgentProfile_LinkNo = o.value("QMPDefAgentProfile_LinkNo").toString().toLongLong();
    Row.QMPGroupSecurity_LinkNo = o.value("QMPGroupSecurity_LinkNo").toString().toLongLong();
    Row.CurrentPasswordHash = o.value("CurrentPasswordHash").toString();
    Row.UserProfEmail = o.value("UserProfEmail").toString();
    Row.Items = ItemsFromJson(o.value("Items").toArray());
    Row.GroupItems = ItemsFromJson(o.value("GroupItems").toArray());
    for (const QJsonValue &v : o.value("Agents").toArray())
        Row.Agents << v.toString().toLongLong();
    return true;
}

TUserProfileStore::TUserProfileStore(TSqlTransaction &Transaction, qint64 AgencyNo)
    : m_transaction(Transaction), m_agencyNo(AgencyNo)
{
}

std::optional<TUserProfileRow> TUserProfileStore::FindByLoginName(const QString &LoginName, int AppType,
                                                                   bool WithItems)
{
    // Firebird would refuse a longer value with its own text.
    if (!CanBeLoginName(LoginName))
        return std::nullopt;
    return Find(QStringLiteral("upper(UP.LoginName) = :LOGINNAME"), QStringLiteral("LOGINNAME"), LoginName.toUpper(),
                AppType, WithItems);
}

std::optional<TUserProfileRow> TUserProfileStore::FindByNo(qint64 UserProfileNo, int AppType, bool WithItems)
{
    return Find(QStringLiteral("UP.UserProfileNo = :USERPROFILENO"), QStringLiteral("USERPROFILENO"), UserProfileNo,
                AppType, WithItems);
}

std::optional<TUserProfileRow> TUserProfileStore::Find(const QString &Where, const QString &ParamName,
                                                       const QVariant &Value, int AppType, bool WithItems)
{
    const auto rows = m_transaction.SelectRows(
        QStringLiteral("select %1 from UserProfile UP where %2 and UP.Agency_LinkNo = :AGENCYNO").arg(kUserColumns, Where),
        {{ParamName, Value}, {QStringLiteral("AGENCYNO"), m_agencyNo}});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows.first();
    TUserProfileRow row;
    row.UserProfileNo = r.value(0).toLongLong();
    row.LoginName = r.value(1).toString();
    row.UserName = r.value(2).toString();
    row.Authorization = r.value(3).isNull() ? -1 : r.value(3).toInt();
    row.LockedDate = AsUTC(r.value(4));
    row.PswdLastMod = AsLocal(r.value(5));
    row.QMPEnabled = r.value(6).toString().trimmed();
    row.QMOEnabled = r.value(7).toString().trimmed();
    row.QMPDefAgentProfile_LinkNo = r.value(8).toLongLong();
    row.QMPGroupSecurity_LinkNo = r.value(9).toLongLong();
    row.CurrentPasswordHash = r.value(10).toString();
    row.UserProfEmail = r.value(11).toString();
    if (WithItems)
        ReadItems(row, AppType);
    return row;
}

void TUserProfileStore::ReadItems(TUserProfileRow &Row, int AppType)
{
    int low = 1, high = 9999;
    if (AppType == 1)
        low = 5000;
    else if (AppType == 2000)
        high = 4999;
    Row.Items = ReadItemRows(m_transaction,
                             QStringLiteral("select FieldNo1, FieldNo2, FieldIntValue from UserSecurityItem "
                                            "where UserProfile_LinkNo = :NO and ((FieldNo1 between :LO and :HI) "
                                            "or FieldNo1 >= 10000) order by FieldNo1, FieldNo2"),
                             {{QStringLiteral("NO"), Row.UserProfileNo}, {QStringLiteral("LO"), low},
                              {QStringLiteral("HI"), high}});
    if (AppType == 2000 && Row.QMPGroupSecurity_LinkNo > 0)
        Row.GroupItems = ReadItemRows(m_transaction,
                                      QStringLiteral("select FieldNo1, FieldNo2, FieldIntValue from GroupSecurityItem "
                                                     "where GroupSecurity_LinkNo = :GROUPNO order by FieldNo1, FieldNo2"),
                                      {{QStringLiteral("GROUPNO"), Row.QMPGroupSecurity_LinkNo}});
    if (AppType == 2000)
        for (const QVariantList &r : m_transaction.SelectRows(
                 QStringLiteral("select Profile_LinkNo from UserSecurityAgents where UserProfile_LinkNo = :NO "
                                "order by Profile_LinkNo"),
                 {{QStringLiteral("NO"), Row.UserProfileNo}}))
            Row.Agents << r.value(0).toLongLong();
}

bool TUserProfileStore::CanBeLoginName(const QString &LoginName)
{
    return LoginName.size() <= LoginNameLength && (LoginName.isEmpty() || !LoginName.back().isSpace());
}

qint64 TUserProfileStore::FindUserProfileNo(const QString &LoginName)
{
    const QVariant v = m_transaction.SelectValue(
        QStringLiteral("select UserProfileNo from UserProfile where LoginName = :LOGINNAME and Agency_LinkNo = :AGENCYNO"),
        {{QStringLiteral("LOGINNAME"), LoginName.toUpper()}, {QStringLiteral("AGENCYNO"), m_agencyNo}});
    return v.isNull() ? -1 : v.toLongLong();
}

void TUserProfileStore::SetLockedDate(qint64 UserProfileNo, const QDateTime &LockedDateUTC)
{
    m_transaction.Execute(
        QStringLiteral("update UserProfile set LockedDate = :LOCKEDDATE, FailedLogins = 0 where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO"),
        {{QStringLiteral("LOCKEDDATE"), Stored(LockedDateUTC)}, {QStringLiteral("NO"), UserProfileNo},
         {QStringLiteral("AGENCYNO"), m_agencyNo}});
}

TUserProfileStore::TLockState TUserProfileStore::LockState(qint64 UserProfileNo)
{
    TLockState state;
    const auto rows = m_transaction.SelectRows(
        QStringLiteral("select LockedDate, coalesce(FailedLogins, 0) from UserProfile "
                       "where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO"),
        {{QStringLiteral("NO"), UserProfileNo}, {QStringLiteral("AGENCYNO"), m_agencyNo}});
    if (rows.isEmpty())
        return state;
    state.LockedDate = AsUTC(rows.first().value(0));
    state.FailedLogins = rows.first().value(1).toInt();
    return state;
}

int TUserProfileStore::AddFailedLogin(qint64 UserProfileNo)
{
    // One statement: two servers failing at once both count.
    const auto rows = m_transaction.SelectRows(
        QStringLiteral("update UserProfile set FailedLogins = coalesce(FailedLogins, 0) + 1 "
                       "where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO returning FailedLogins"),
        {{QStringLiteral("NO"), UserProfileNo}, {QStringLiteral("AGENCYNO"), m_agencyNo}});
    if (rows.isEmpty() || rows.first().value(0).isNull())
        return -1;
    return rows.first().value(0).toInt();
}

qint64 TUserProfileStore::StorePasswordHash(qint64 UserProfileNo, const QString &EncryptedHash,
                                            const QDateTime &PswdLastMod)
{
    return m_transaction.Execute(
        QStringLiteral("update UserProfile set LoginPassword = NULL, LastPswdHash1 = NULL, LastPswdHash2 = NULL, "
                       "LastPswdHash3 = NULL, LastPswdHash4 = NULL, OldPasswordHash4 = OldPasswordHash3, "
                       "OldPasswordHash3 = OldPasswordHash2, OldPasswordHash2 = OldPasswordHash1, "
                       "OldPasswordHash1 = CurrentPasswordHash, CurrentPasswordHash = :CURRENTPASSWORDHASH, "
                       "PswdLastMod = :PSWDLASTMOD, LockedDate = NULL, FailedLogins = 0 "
                       "where UserProfileNo = :USERPROFILENO and Agency_LinkNo = :AGENCYNO"),
        {{QStringLiteral("CURRENTPASSWORDHASH"), EncryptedHash}, {QStringLiteral("PSWDLASTMOD"), Stored(PswdLastMod)},
         {QStringLiteral("USERPROFILENO"), UserProfileNo}, {QStringLiteral("AGENCYNO"), m_agencyNo}});
}

TUserProfileStore::THashHistory TUserProfileStore::PasswordHistory(qint64 UserProfileNo)
{
    THashHistory history;
    const auto rows = m_transaction.SelectRows(
        QStringLiteral("select CurrentPasswordHash, OldPasswordHash1, OldPasswordHash2, OldPasswordHash3, "
                       "OldPasswordHash4, LastPswdHash1, LastPswdHash2, LastPswdHash3, LastPswdHash4 "
                       "from UserProfile where UserProfileNo = :USERPROFILENO and Agency_LinkNo = :AGENCYNO"),
        {{QStringLiteral("USERPROFILENO"), UserProfileNo}, {QStringLiteral("AGENCYNO"), m_agencyNo}});
    if (rows.isEmpty())
        return history;
    const QVariantList &r = rows.first();
    for (int i = 0; i < 9; ++i) {
        const QString h = r.value(i).toString();
        if (h.isEmpty())
            continue;
        (i < 5 ? history.Hashes : history.LegacyHashes) << h;
    }
    return history;
}

QStringList TUserProfileStore::UserList(bool IncludeDisabled)
{
    QString sql = QStringLiteral("select LoginName from UserProfile where Agency_LinkNo = :AGENCYNO "
                                 "and upper(LoginName) <> 'SYNCUSER'");
    if (!IncludeDisabled)
        sql += QStringLiteral(" and ((select FieldIntValue from UserSecurityItem where "
                              "UserProfile_LinkNo = UserProfile.UserProfileNo and FieldNo1 = 5000 and FieldNo2 = 0) = 1 "
                              "or QMPEnabled = 'X')");
    sql += QStringLiteral(" order by LoginName");
    QStringList names;
    for (const QVariantList &r : m_transaction.SelectRows(sql, {{QStringLiteral("AGENCYNO"), m_agencyNo}}))
        names << r.value(0).toString();
    return names;
}

bool PasswordUsedBefore(const QString &Password, const TUserProfileStore::THashHistory &History,
                        const std::function<bool(const QString &, const QString &)> &Matches)
{
    for (const QString &hash : History.Hashes)
        if (Matches(Password, hash))
            return true;
    const QString md5 = RijndaelCipher::MD5Hex(Password);
    for (const QString &legacy : History.LegacyHashes)
        if (legacy == md5)
            return true;
    return false;
}

bool PasswordExpired(const QDateTime &PswdLastMod, const QDate &Today, int ExpireDays)
{
    if (ExpireDays <= 0)
        return false;
    if (!PswdLastMod.isValid() || PswdLastMod.date() <= QDate(1899, 12, 30))
        return true;
    return Today > PswdLastMod.date().addDays(ExpireDays);
}
