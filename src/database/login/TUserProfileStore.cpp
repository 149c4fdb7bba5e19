/*
 * Reads and updates the UserProfile rows of a single agency for login, lockout, password recovery
 * and password history. Lookups by name or number meet in Find, which builds the row and lets
 * ReadItems fill its lists; writes are single UPDATE statements limited by user and agency number.
 * LockedDate and FailedLogins are the state shared by the lockout methods: a login calls
 * TakeLoginAttempt, then checks the password, then calls ClearFailedLogins if it was right. The
 * free functions at the end judge a password or its age from values read earlier and touch no
 * database.
 */
#include "database/login/TUserProfileStore.h"

#include "database/ciphers/RijndaelCipher.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"


namespace
{
// Find reads these columns by position, from 0 for UserProfileNo to 11 for UserProfEmail, so a
// column added or moved here needs the same change there.
const QString kUserColumns = QStringLiteral(
    "UP.UserProfileNo, UP.LoginName, UP.UserName, UP.AuthorizationLevel, UP.LockedDate, UP.PswdLastMod, "
    "UP.QMPEnabled, UP.QMOEnabled, UP.QMPDefAgentProfile_LinkNo, UP.QMPGroupSecurity_LinkNo, "
    "UP.CurrentPasswordHash, UP.UserProfEmail");

// The column carries no zone, so the date and time fields are relabelled as UTC and not converted:
// a stored 14:00 becomes 14:00 UTC whatever zone the server runs in. Null gives an invalid
// QDateTime.
QDateTime AsUTC(const QVariant &V)
{
    if (V.isNull())
        return {};
    const QDateTime d = V.toDateTime();
    return QDateTime(d.date(), d.time(), Qt::UTC);
}

// Same relabelling as AsUTC, but the fields are taken as local time. Mixing up the two would shift
// a value by the server's UTC offset.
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
    // An invalid moment becomes a null that still has the date-time type, so callers can bind it
    // to write NULL.
    if (!D.isValid())
        return QVariant(QMetaType::fromType<QDateTime>());
    return QDateTime(D.date(), D.time());
}

// The query must select FieldNo1, FieldNo2 and FieldIntValue in this order, since the columns are
// taken by position. A null column becomes 0.
QList<TUserSecurityItem> ReadItemRows(TSqlTransaction &T, const QString &Sql, const QVariantMap &Params)
{
    QList<TUserSecurityItem> items;
    for (const QVariantList &r : T.SelectRows(Sql, Params))
        items << TUserSecurityItem{r.value(0).toInt(), r.value(1).toInt(), r.value(2).toInt()};
    return items;
}
}

// The first item numbered 5000 decides, and ReadItems sorts by FieldNo1 and FieldNo2, so that is
// the one with the lowest FieldNo2. The answer is also false when the items were not read, or were
// read for application type 2000, whose range ends at 4999.
bool TUserProfileRow::KDVEnabled() const
{
    for (const TUserSecurityItem &i : Items)
        if (i.FieldNo1 == 5000)
            return i.FieldIntValue > 0;
    return false;
}


// Keeps a reference to the transaction, which must therefore outlive the store.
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
    // Both sides are upper-cased, so "Smith" finds a row stored as "SMITH" or "smith".
    return Find(QStringLiteral("upper(UP.LoginName) = :LOGINNAME"), QStringLiteral("LOGINNAME"), LoginName.toUpper(),
                AppType, WithItems);
}

std::optional<TUserProfileRow> TUserProfileStore::FindByNo(qint64 UserProfileNo, int AppType, bool WithItems)
{
    return Find(QStringLiteral("UP.UserProfileNo = :USERPROFILENO"), QStringLiteral("USERPROFILENO"), UserProfileNo,
                AppType, WithItems);
}

// Where goes into the SQL as text and must be a fixed condition from the callers above; what the
// user typed travels only in Value, which is bound under ParamName. If several rows match, the
// first is taken.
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
    // -1 keeps a missing level apart from a stored 0, which toInt alone would not do.
    row.Authorization = r.value(3).isNull() ? -1 : r.value(3).toInt();
    row.LockedDate = AsUTC(r.value(4));
    row.PswdLastMod = AsLocal(r.value(5));
    // Blanks around the flag are removed so that it can be compared with a plain value such as
    // "X".
    row.QMPEnabled = r.value(6).toString().trimmed();
    row.QMOEnabled = r.value(7).toString().trimmed();
    row.QMPDefAgentProfile_LinkNo = r.value(8).toLongLong();
    // A null link becomes 0, which ReadItems takes as having no group.
    row.QMPGroupSecurity_LinkNo = r.value(9).toLongLong();
    row.CurrentPasswordHash = r.value(10).toString();
    row.UserProfEmail = r.value(11).toString();
    if (WithItems)
        ReadItems(row, AppType);
    return row;
}

// Expects a freshly built row: Items and GroupItems are replaced, but Agents is appended to, so a
// second call on the same row would list the agents twice.
void TUserProfileStore::ReadItems(TUserProfileRow &Row, int AppType)
{
    // The default range covers both programs. Type 1 raises the lower bound and type 2000 lowers
    // the upper one, so item 5000 is read for type 1 and skipped for type 2000.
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
    // Agents are read for type 2000 only; for other types the empty list means not read, not that
    // no agent is allowed.
    if (AppType == 2000)
        for (const QVariantList &r : m_transaction.SelectRows(
                 QStringLiteral("select Profile_LinkNo from UserSecurityAgents where UserProfile_LinkNo = :NO "
                                "order by Profile_LinkNo"),
                 {{QStringLiteral("NO"), Row.UserProfileNo}}))
            Row.Agents << r.value(0).toLongLong();
}

bool TUserProfileStore::CanBeLoginName(const QString &LoginName)
{
    // The empty test has to come before back(), which is undefined on an empty string. An empty
    // name passes here and is left for the query to reject.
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
    // A lock keeps the count that led to it; lifting it forgets the count.
    const QString sql = LockedDateUTC.isValid()
                            ? QStringLiteral("update UserProfile set LockedDate = :LOCKEDDATE "
                                             "where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO")
                            : QStringLiteral("update UserProfile set LockedDate = NULL, FailedLogins = 0 "
                                             "where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO");
    QVariantMap params{{QStringLiteral("NO"), UserProfileNo}, {QStringLiteral("AGENCYNO"), m_agencyNo}};
    // Bound only when set, because the statement that lifts the lock has no such parameter.
    if (LockedDateUTC.isValid())
        params.insert(QStringLiteral("LOCKEDDATE"), Stored(LockedDateUTC));
    m_transaction.Execute(sql, params);
}

// For an unknown user this returns the default state, no lock and 0 failures, which looks the same
// as an unlocked user.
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

// With LockAfter 5, a stored count of 3 becomes 4 without a lock, and 4 becomes 5 with the lock
// set to NowUTC. Further tries under that lock raise the count to 6, 7 and so on but keep its
// date, so they don't prolong it. The right-hand sides see the row as it was before the update, so
// the lock is decided on the old count. A null LockedDate makes the comparison with EXPIRED
// unknown, and the case moves on to its next branch.
std::optional<TUserProfileStore::TLockState> TUserProfileStore::TakeLoginAttempt(qint64 UserProfileNo,
                                                                                 const QDateTime &NowUTC,
                                                                                 int LockAfter, int LockMinutes)
{
    // One statement, so attempts on every server at once each take their
    // own try: the try that can be the last sets the lock before its
    // password is checked, and a count left at the limit without a lock (a
    // lock lifted by hand) or a lock run out starts again at one.
    const auto rows = m_transaction.SelectRows(
        QStringLiteral(
            "update UserProfile set "
            "FailedLogins = case when LockedDate <= :EXPIRED "
            "or (LockedDate is null and coalesce(FailedLogins, 0) >= :LOCKAFTER) then 1 "
            "else coalesce(FailedLogins, 0) + 1 end, "
            "LockedDate = case when LockedDate <= :EXPIRED then NULL "
            "when LockedDate is not null then LockedDate "
            "when coalesce(FailedLogins, 0) = :LASTBUTONE then cast(:NOW as timestamp) "
            "else NULL end "
            "where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO returning FailedLogins, LockedDate"),
        {{QStringLiteral("EXPIRED"), Stored(NowUTC.addSecs(-qint64(LockMinutes) * 60))},
         {QStringLiteral("LOCKAFTER"), LockAfter},
         {QStringLiteral("LASTBUTONE"), LockAfter - 1},
         {QStringLiteral("NOW"), Stored(NowUTC)},
         {QStringLiteral("NO"), UserProfileNo},
         {QStringLiteral("AGENCYNO"), m_agencyNo}});
    // Both branches of the count yield a number, so a null here can only mean that no row was
    // updated; it is treated like an empty result.
    if (rows.isEmpty() || rows.first().value(0).isNull())
        return std::nullopt;
    TLockState state;
    state.FailedLogins = rows.first().value(0).toInt();
    state.LockedDate = AsUTC(rows.first().value(1));
    return state;
}

// OwnLockUTC is the lock the caller's own attempt set, or invalid if it set none. The conditions
// are tested inside the UPDATE, so a lock set by another attempt since the caller last read the
// row is still noticed. The result is also false when the user doesn't exist.
bool TUserProfileStore::ClearFailedLogins(qint64 UserProfileNo, const QDateTime &NowUTC, int LockMinutes,
                                          const QDateTime &OwnLockUTC)
{
    // Refused while a lock another attempt set meanwhile holds.
    QString sql = QStringLiteral("update UserProfile set FailedLogins = 0, LockedDate = NULL "
                                 "where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO "
                                 "and (LockedDate is null or LockedDate <= :EXPIRED");
    // With LockMinutes 30 at 12:00, EXPIRED is 11:30: a lock from 11:30 or earlier no longer
    // counts, one from 11:31 still holds.
    QVariantMap params{{QStringLiteral("NO"), UserProfileNo},
                       {QStringLiteral("AGENCYNO"), m_agencyNo},
                       {QStringLiteral("EXPIRED"), Stored(NowUTC.addSecs(-qint64(LockMinutes) * 60))}};
    if (OwnLockUTC.isValid()) {
        sql += QStringLiteral(" or LockedDate = :OWNLOCK");
        params.insert(QStringLiteral("OWNLOCK"), Stored(OwnLockUTC));
    }
    // The closing bracket is added last so that the optional own-lock test stays inside the group.
    // Outside it, the "or" would match rows of other users with the same lock time.
    return m_transaction.Execute(sql + QLatin1Char(')'), params) > 0;
}

// A user has one token at a time: a new one overwrites the last, and StorePasswordHash clears it.
// An invalid ExpiresUTC is stored as NULL, which RecoveryTokenHash never accepts.
void TUserProfileStore::StoreRecoveryToken(qint64 UserProfileNo, const QString &TokenHash,
                                           const QDateTime &ExpiresUTC)
{
    m_transaction.Execute(
        QStringLiteral("update UserProfile set RecoveryTokenHash = :HASH, RecoveryTokenExpires = :EXPIRES "
                       "where UserProfileNo = :NO and Agency_LinkNo = :AGENCYNO"),
        {{QStringLiteral("HASH"), TokenHash},
         {QStringLiteral("EXPIRES"), Stored(ExpiresUTC)},
         {QStringLiteral("NO"), UserProfileNo},
         {QStringLiteral("AGENCYNO"), m_agencyNo}});
}

QString TUserProfileStore::RecoveryTokenHash(qint64 UserProfileNo, const QDateTime &NowUTC)
{
    // The comparison is strict, so a token that expires exactly at NowUTC is already invalid.
    const auto rows = m_transaction.SelectRows(
        QStringLiteral("select RecoveryTokenHash from UserProfile where UserProfileNo = :NO "
                       "and Agency_LinkNo = :AGENCYNO and RecoveryTokenExpires > :NOW"),
        {{QStringLiteral("NO"), UserProfileNo},
         {QStringLiteral("AGENCYNO"), m_agencyNo},
         {QStringLiteral("NOW"), Stored(NowUTC)}});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

qint64 TUserProfileStore::StorePasswordHash(qint64 UserProfileNo, const QString &EncryptedHash,
                                            const QDateTime &PswdLastMod)
{
    // The assignments read the values from before the update, so their order doesn't matter: with
    // current C and old hashes 1, 2, 3, 4, the row ends as new, C, 1, 2, 3. Doing it in one
    // statement also means that the history can't move without the new hash being stored.
    return m_transaction.Execute(
        QStringLiteral("update UserProfile set LoginPassword = NULL, LastPswdHash1 = NULL, LastPswdHash2 = NULL, "
                       "LastPswdHash3 = NULL, LastPswdHash4 = NULL, OldPasswordHash4 = OldPasswordHash3, "
                       "OldPasswordHash3 = OldPasswordHash2, OldPasswordHash2 = OldPasswordHash1, "
                       "OldPasswordHash1 = CurrentPasswordHash, CurrentPasswordHash = :CURRENTPASSWORDHASH, "
                       "PswdLastMod = :PSWDLASTMOD, LockedDate = NULL, FailedLogins = 0, "
                       "RecoveryTokenHash = NULL, RecoveryTokenExpires = NULL "
                       "where UserProfileNo = :USERPROFILENO and Agency_LinkNo = :AGENCYNO"),
        {{QStringLiteral("CURRENTPASSWORDHASH"), EncryptedHash}, {QStringLiteral("PSWDLASTMOD"), Stored(PswdLastMod)},
         {QStringLiteral("USERPROFILENO"), UserProfileNo}, {QStringLiteral("AGENCYNO"), m_agencyNo}});
}

// An unknown user gives two empty lists, the same as a user without any stored hash.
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
    // The select order matters: columns 0 to 4 are the enciphered hashes, 5 to 8 the legacy ones.
    // They are kept apart because PasswordUsedBefore compares them in different ways.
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
    // A user without item 5000 gives a null subquery, which is not equal to 1, so only QMPEnabled
    // can still let that user in. The subquery must yield at most one row per user.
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

// Salted hashes of the same password differ, so each one has to be tried through Matches. The
// legacy hashes have no salt, so one MD5 of the password is computed and compared as text.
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

// Changed on 1 January with ExpireDays 30, the password still works on 31 January and is expired
// on 1 February. ExpireDays of 0 or less turns expiry off, even for a password that was never set.
bool PasswordExpired(const QDateTime &PswdLastMod, const QDate &Today, int ExpireDays)
{
    if (ExpireDays <= 0)
        return false;
    // A date up to 30 December 1899, the zero day of OLE-style dates, counts as never set, just
    // like null.
    if (!PswdLastMod.isValid() || PswdLastMod.date() <= QDate(1899, 12, 30))
        return true;
    return Today > PswdLastMod.date().addDays(ExpireDays);
}
