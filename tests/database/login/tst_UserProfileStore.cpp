/*
 * Checks the user profile store directly on a database: finding users and their items, counting
 * failed logins and locking, the history of password hashes, the user list and the expiry rule.
 * initTestCase creates one schema per engine. Each database test opens its own connection and
 * transaction, writes its users with plain SQL, and hands the same transaction to the store, which
 * therefore sees rows that were not committed. The expiry test calls a plain function and needs no
 * database.
 */
#include "database/ciphers/RijndaelCipher.h"
#include "support/SqlEngineMetaType.h"
#include "database/ciphers/SCrypt.h"
#include "database/login/TUserProfileStore.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>

namespace
{
// Hash and Matches have to use the same key, or no stored password would be recognised.
const RijndaelCipher::TKeyBlock kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
// The agency the store is opened for. AddItem writes a literal 1 for the agency, so the two have
// to agree.
constexpr qint64 kAgency = 1;

// Cheap scrypt parameters: the store does not care how hashes are made.
QString Hash(const QString &Password)
{
    return RijndaelCipher::EncryptStrToHex(TScrypt::HashPassword(Password, 4, 8, 1), kKey);
}

// The comparison handed to PasswordUsedBefore. It undoes Hash from the outside in: first the
// encryption, then the scrypt check.
bool Matches(const QString &Password, const QString &Hash)
{
    try {
        return TScrypt::CheckPassword(Password, RijndaelCipher::DecryptHexToStr(Hash, kKey));
    } catch (const Exception &) {
        // A value that cannot be decrypted or read counts as no match, so one odd entry does not
        // end the search through the history.
        return false;
    }
}
}

class tst_UserProfileStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void findsUserWithItemsOfTheProgram_data() { engines(); }
    void findsUserWithItemsOfTheProgram();
    void otherAgencyIsInvisible_data() { engines(); }
    void otherAgencyIsInvisible();
    void lockDateRoundTrip_data() { engines(); }
    void lockDateRoundTrip();
    void historyRefusesTheLastFive_data() { engines(); }
    void historyRefusesTheLastFive();
    void legacyHashesCompareExactly_data() { engines(); }
    void legacyHashesCompareExactly();
    void userListIncludesDisabledWhenAsked_data() { engines(); }
    void userListIncludesDisabledWhenAsked();
    void expiry_data();
    void expiry();

private:
    void engines();
    // Works only for an engine that initTestCase made a database for; the slot of another one is
    // null.
    std::unique_ptr<TSqlConnection> Connect(TSqlEngine e) { return m_dbs[int(e)]->Connect(); }
    static qint64 AddUser(TSqlTransaction &T, qint64 Agency, const QString &Login, const QString &QMPEnabled = "N");
    static void AddItem(TSqlTransaction &T, qint64 User, int FieldNo1, int FieldNo2, int Value);

    std::unique_ptr<TTestDatabase> m_dbs[2];
};

void tst_UserProfileStore::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_UserProfileStore::initTestCase()
{
    for (TSqlEngine e : TestDatabases::Engines())
        m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("userstore"));
}

void tst_UserProfileStore::cleanupTestCase()
{
    for (auto &db : m_dbs)
        db.reset();
}

qint64 tst_UserProfileStore::AddUser(TSqlTransaction &T, qint64 Agency, const QString &Login, const QString &QMPEnabled)
{
    // A number from the generator keeps the users of one schema apart and is what the tests use to
    // address the row later.
    const qint64 no = T.ReserveGeneratorBlock(QStringLiteral("UserProfileNo_gen"));
    T.Execute(QStringLiteral("insert into UserProfile (UserProfileNo, Agency_LinkNo, LoginName, AuthorizationLevel, "
                             "QMPEnabled, UserProfEmail) values (:NO, :AG, :LOGIN, 1, :QMP, :MAIL)"),
              {{"NO", no}, {"AG", Agency}, {"LOGIN", Login}, {"QMP", QMPEnabled}, {"MAIL", Login.toLower() + "@x.test"}});
    return no;
}

void tst_UserProfileStore::AddItem(TSqlTransaction &T, qint64 User, int FieldNo1, int FieldNo2, int Value)
{
    T.Execute(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                             "Agency_LinkNo) values (:U, :F1, :F2, :V, 1)"),
              {{"U", User}, {"F1", FieldNo1}, {"F2", FieldNo2}, {"V", Value}});
}

void tst_UserProfileStore::findsUserWithItemsOfTheProgram()
{
    QFETCH(TSqlEngine, engine);
    auto c = Connect(engine);
    auto t = c->StartTransaction();
    const qint64 no = AddUser(*t, kAgency, "FINDME");
    AddItem(*t, no, 5000, 0, 1);
    AddItem(*t, no, 5201, 7, 1);
    AddItem(*t, no, 2, 0, 7);       // customer-relationship item
    AddItem(*t, no, 10001, 0, 4);   // shared item

    TUserProfileStore store(*t, kAgency);
    // The second argument picks the program whose items are loaded. Program 1 gets 5000 and 5201,
    // program 2000 gets 2, and both get the shared 10001.
    auto row = store.FindByLoginName("findme", 1);
    QVERIFY(row);
    QCOMPARE(row->UserProfileNo, no);
    QCOMPARE(row->Authorization, 1);
    QVERIFY(row->KDVEnabled());
    QList<int> items;
    for (const auto &i : row->Items)
        items << i.FieldNo1;
    QCOMPARE(items, (QList<int>{5000, 5201, 10001}));

    row = store.FindByLoginName("FINDME", 2000);
    items.clear();
    for (const auto &i : row->Items)
        items << i.FieldNo1;
    QCOMPARE(items, (QList<int>{2, 10001}));
    // The same profile answered yes for program 1, so the answer depends on the program asked for
    // and not on the profile row alone.
    QVERIFY(!row->KDVEnabled());

    QVERIFY(!store.FindByLoginName("NOBODY", 1));
    QCOMPARE(store.FindUserProfileNo("findme"), no);
    // An unknown name gives -1 here, where FindByLoginName gives an empty result.
    QCOMPARE(store.FindUserProfileNo("nobody"), qint64(-1));
}

void tst_UserProfileStore::otherAgencyIsInvisible()
{
    QFETCH(TSqlEngine, engine);
    auto c = Connect(engine);
    auto t = c->StartTransaction();
    const qint64 no = AddUser(*t, 2, "ELSEWHERE");
    TUserProfileStore store(*t, kAgency);
    QVERIFY(!store.FindByLoginName("ELSEWHERE", 1));
    QVERIFY(!store.FindByNo(no, 1));
    // Knowing the number is not enough to write: the update is limited to the agency as well, and
    // 0 tells that no row was changed.
    QCOMPARE(store.StorePasswordHash(no, Hash("x"), QDateTime::currentDateTime()), qint64(0));
}

void tst_UserProfileStore::lockDateRoundTrip()
{
    QFETCH(TSqlEngine, engine);
    auto c = Connect(engine);
    auto t = c->StartTransaction();
    const qint64 no = AddUser(*t, kAgency, "LOCKME");
    TUserProfileStore store(*t, kAgency);
    const QDateTime at(QDate(2026, 5, 1), QTime(23, 10, 5), Qt::UTC);
    // Three tries are allowed and a lock lasts 30 minutes. The result holds the state after this
    // try has been counted, or nothing for an unknown number.
    auto take = [&](qint64 No, const QDateTime &Now) { return store.TakeLoginAttempt(No, Now, 3, 30); };
    QCOMPARE(store.LockState(no).FailedLogins, 0);
    QCOMPARE(take(no, at)->FailedLogins, 1);
    QVERIFY(!take(no, at)->LockedDate.isValid());
    QVERIFY(!take(-5, at));
    QCOMPARE(store.LockState(no).FailedLogins, 2);
    // The third try locks before its password is checked; later ones count on.
    const auto third = take(no, at);
    QCOMPARE(third->FailedLogins, 3);
    QCOMPARE(third->LockedDate, at);
    // The fourth try is counted, but the lock keeps its first date, so trying on does not make it
    // longer.
    QCOMPARE(take(no, at.addSecs(60))->LockedDate, at);
    QCOMPARE(store.LockState(no).FailedLogins, 4);
    // A right password of another try is refused while the lock holds; the
    // try that set the lock lifts it.
    QVERIFY(!store.ClearFailedLogins(no, at.addSecs(60), 30, QDateTime()));
    QVERIFY(store.ClearFailedLogins(no, at.addSecs(60), 30, at));
    QCOMPARE(store.LockState(no).FailedLogins, 0);
    QVERIFY(!store.LockState(no).LockedDate.isValid());
    // Setting a lock keeps the count that led to it.
    take(no, at);
    take(no, at);
    store.SetLockedDate(no, at);
    QCOMPARE(store.FindByNo(no, 1)->LockedDate, at);
    QCOMPARE(store.LockState(no).LockedDate, at);
    QCOMPARE(store.LockState(no).FailedLogins, 2);
    // A lock run out is forgotten by the next try, which counts from one.
    const auto later = take(no, at.addSecs(30 * 60));
    // The try came exactly 30 minutes after the lock, at 23:40:05 for a lock of 23:10:05, so the
    // lock is already over at its last second.
    QCOMPARE(later->FailedLogins, 1);
    QVERIFY(!later->LockedDate.isValid());
    // A lock lifted by hand with the count left at the limit starts again.
    t->Execute(QStringLiteral("update UserProfile set FailedLogins = 3, LockedDate = null where UserProfileNo = :NO"),
               {{QStringLiteral("NO"), no}});
    // Counting on from the stored 3 would give 4 and lock the user again at once.
    QCOMPARE(take(no, at)->FailedLogins, 1);
    // Lifting forgets the count.
    store.SetLockedDate(no, QDateTime());
    QCOMPARE(store.LockState(no).FailedLogins, 0);
    QCOMPARE(take(no, at)->FailedLogins, 1);
    // A new password lifts the lock and forgets the failures.
    store.StorePasswordHash(no, Hash("pw"), QDateTime(QDate(2026, 5, 2), QTime(8, 0)));
    QVERIFY(!store.FindByNo(no, 1)->LockedDate.isValid());
    QCOMPARE(store.LockState(no).FailedLogins, 0);
    QCOMPARE(store.FindByNo(no, 1)->PswdLastMod, QDateTime(QDate(2026, 5, 2), QTime(8, 0)));
    // An invalid date is stored as "never set" and reads back invalid, which PasswordExpired
    // treats as expired when an expiry is configured.
    store.StorePasswordHash(no, Hash("pw2"), QDateTime());
    QVERIFY(!store.FindByNo(no, 1)->PswdLastMod.isValid());
}

void tst_UserProfileStore::historyRefusesTheLastFive()
{
    QFETCH(TSqlEngine, engine);
    auto c = Connect(engine);
    auto t = c->StartTransaction();
    const qint64 no = AddUser(*t, kAgency, "HISTORY");
    TUserProfileStore store(*t, kAgency);
    const QDateTime when(QDate(2026, 1, 1), QTime(9, 0));
    // The passwords here share one date, so the order of the history cannot rest on it.
    store.StorePasswordHash(no, Hash("first"), when);
    store.StorePasswordHash(no, Hash("second"), when);
    // The comparison is passed in, so the history check itself need not know how a hash is made.
    QVERIFY(PasswordUsedBefore("first", store.PasswordHistory(no), Matches));  // the hash before last
    QVERIFY(PasswordUsedBefore("second", store.PasswordHistory(no), Matches));
    QVERIFY(!PasswordUsedBefore("Second", store.PasswordHistory(no), Matches)); // exact, not case-blind
    for (int i = 0; i < 4; ++i)
        store.StorePasswordHash(no, Hash(QStringLiteral("later%1").arg(i)), when);
    // "first" is six passwords back now, "second" five.
    QVERIFY(!PasswordUsedBefore("first", store.PasswordHistory(no), Matches));
    QVERIFY(PasswordUsedBefore("second", store.PasswordHistory(no), Matches));
    // This is the seventh password. The last five are now later0 to later4, which pushes out
    // "second" as well.
    store.StorePasswordHash(no, Hash("later4"), when);
    QVERIFY(!PasswordUsedBefore("second", store.PasswordHistory(no), Matches));
}

void tst_UserProfileStore::legacyHashesCompareExactly()
{
    QFETCH(TSqlEngine, engine);
    auto c = Connect(engine);
    auto t = c->StartTransaction();
    const qint64 no = AddUser(*t, kAgency, "LEGACY");
    // Written by SQL because the old form is a plain MD5 in hex. Matches expects an encrypted
    // scrypt hash, so a hit on this entry has to come from PasswordUsedBefore itself.
    t->Execute(QStringLiteral("update UserProfile set LastPswdHash2 = :H, LoginPassword = 'old' where UserProfileNo = :NO"),
               {{"H", RijndaelCipher::MD5Hex("oldpass")}, {"NO", no}});
    TUserProfileStore store(*t, kAgency);
    QVERIFY(PasswordUsedBefore("oldpass", store.PasswordHistory(no), Matches));
    QVERIFY(!PasswordUsedBefore("OLDPASS", store.PasswordHistory(no), Matches));
    // Storing a hash clears the clear-text column and the legacy hashes.
    store.StorePasswordHash(no, Hash("newpass"), QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
    QVERIFY(!PasswordUsedBefore("oldpass", store.PasswordHistory(no), Matches));
    QVERIFY(t->SelectValue("select LoginPassword from UserProfile where UserProfileNo = :NO", {{"NO", no}}).isNull());
}

void tst_UserProfileStore::userListIncludesDisabledWhenAsked()
{
    QFETCH(TSqlEngine, engine);
    auto c = Connect(engine);
    auto t = c->StartTransaction();
    // The lists below are compared whole, so users left in the schema would spoil them. Items go
    // before the users they refer to.
    t->Execute("delete from UserSecurityItem");
    t->Execute("delete from UserProfile");
    const qint64 enabled = AddUser(*t, kAgency, "ENABLED");
    AddItem(*t, enabled, 5000, 0, 1);
    const qint64 disabled = AddUser(*t, kAgency, "DISABLED");
    AddItem(*t, disabled, 5000, 0, 0);
    AddUser(*t, kAgency, "QMONLY", "X");
    AddUser(*t, kAgency, "NOITEMS");
    AddUser(*t, kAgency, "SyncUser");
    AddUser(*t, 2, "OTHERAGENCY");
    TUserProfileStore store(*t, kAgency);
    // Sorted by name and not by the order of adding. SyncUser is left out even here, as is the
    // user of the other agency.
    QCOMPARE(store.UserList(true), (QStringList{"DISABLED", "ENABLED", "NOITEMS", "QMONLY"}));
    // ENABLED stays for item 5000 with value 1, QMONLY for its "X" without any item. DISABLED has
    // the item with value 0 and NOITEMS has none, so both drop out.
    QCOMPARE(store.UserList(false), (QStringList{"ENABLED", "QMONLY"}));
}

void tst_UserProfileStore::expiry_data()
{
    QTest::addColumn<QDateTime>("lastMod");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("expired");
    const QDateTime jan1(QDate(2026, 1, 1), QTime(10, 0));
    // A limit of 0 days switches expiry off, even for a password that has no date.
    QTest::newRow("no expiry setting") << QDateTime() << 0 << false;
    QTest::newRow("never set counts as expired") << QDateTime() << 90 << true;
    QTest::newRow("zero date counts as expired") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 90 << true;
    // From 1 January to 1 April 2026 there are 31 + 28 + 31 = 90 days, which is still allowed. The
    // next row starts a day earlier, makes 91, and is expired.
    QTest::newRow("on the last day still valid") << jan1 << 90 << false; // today 2026-04-01
    QTest::newRow("one day past") << jan1.addDays(-1) << 90 << true;
}

void tst_UserProfileStore::expiry()
{
    QFETCH(QDateTime, lastMod);
    QFETCH(int, days);
    QFETCH(bool, expired);
    // Today is passed in, so the result does not depend on the day the test runs.
    QCOMPARE(PasswordExpired(lastMod, QDate(2026, 4, 1), days), expired);
}

QTEST_GUILESS_MAIN(tst_UserProfileStore)
#include "tst_UserProfileStore.moc"
