/*
 * Checks how the agency and user settings pools keep settings records and dataset packets under a
 * tag, and when they stop serving them. A case stores something with an Update call, lets time
 * pass on a TTestClock, forces a refresh or holds the member, and then looks at the result of the
 * Get call. False from Get means that the caller has to load the data itself and store it again.
 * Both pools follow the same pattern, with the tag naming an alias or a user and a second name
 * choosing the dataset.
 */
#include "database/pools/TAgencySettingsPool.h"
#include "database/pools/TUserSettingsPool.h"
#include "platform/TClock.h"
#include "platform/dataset/ClientDataSet.h"

#include <QtTest>

class tst_SettingsPools : public QObject
{
    Q_OBJECT

private slots:
    void settingsRecordExpiry_data();
    void settingsRecordExpiry();
    void cachedDatasetExpiry_data();
    void cachedDatasetExpiry();
    void cacheServesCopiesAndNamesIgnoreCase();
    void unknownNameLeavesEmptyEntry();
    void forcedRefreshMisses();
    void busyHolderIsAMiss();
    void userPoolSwitchedOff();
    void userRefreshIntervalSetting();
    void wildcardForceRefreshesFreeHolders();
    void datasetsServedAsCopies();
};

// Age is counted in whole minutes and up to 15 of them are accepted. 959 seconds are 15 whole
// minutes and still served; 960 seconds make 16 and are not.
void tst_SettingsPools::settingsRecordExpiry_data()
{
    QTest::addColumn<int>("ageSecs");
    QTest::addColumn<bool>("served");
    QTest::newRow("fresh") << 0 << true;
    QTest::newRow("15 minutes old is served") << 15 * 60 << true;
    QTest::newRow("15:59 is still 15 whole minutes") << 15 * 60 + 59 << true;
    QTest::newRow("16 minutes old is not") << 16 * 60 << false;
}

void tst_SettingsPools::settingsRecordExpiry()
{
    QFETCH(int, ageSecs);
    QFETCH(bool, served);
    TTestClock clock;
    TAgencySettingsPool pool(&clock);
    TAgencySettingsRec rec;
    rec.TableVersion = 412;
    rec.SyncGUID = "{G}";
    rec.CipherKey[0] = 0xAB;
    // Nothing has been stored under this alias yet, so the first read has to miss.
    QVERIFY(!pool.GetAgencySettings("ALIAS1", rec));
    pool.UpdateAgencySettings("ALIAS1", rec);
    clock.AdvanceSecs(ageSecs);
    // A new record, so that the values compared below can only have come from the pool.
    TAgencySettingsRec out;
    QCOMPARE(pool.GetAgencySettings("alias1", out), served);
    if (served) {
        QCOMPARE(out.TableVersion, 412);
        QCOMPARE(out.SyncGUID, QStringLiteral("{G}"));
        QCOMPARE(out.CipherKey[0], std::uint8_t(0xAB));
        // The stamp is the time of the update, not of the read: the clock has moved on by ageSecs
        // since then.
        QCOMPARE(out.RefreshTimestamp, clock.Now().addSecs(-ageSecs));
    }
    // Get gives the holder back whether it served the record or not. An expired record stays in
    // the pool, where a later update can reuse its holder.
    QCOMPARE(pool.GetActiveCount(), 0);
    QCOMPARE(pool.Count(), 1);
}

void tst_SettingsPools::cachedDatasetExpiry_data()
{
    QTest::addColumn<int>("ageSecs");
    QTest::addColumn<bool>("served");
    QTest::newRow("10:15:59 served") << 15 * 60 + 59 << true;
    QTest::newRow("10:16 refreshed") << 16 * 60 << false;
}

void tst_SettingsPools::cachedDatasetExpiry()
{
    QFETCH(int, ageSecs);
    QFETCH(bool, served);
    // Starts at ten o'clock so that the row names read as times of day: 959 seconds later it is
    // 10:15:59.
    TTestClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    TAgencySettingsPool agency(&clock);
    TUserSettingsPool users(&clock);
    agency.UpdateAgencyCachedData("packet", "ALIAS1", true, "GlobalSettingsCDS");
    users.UpdateUserSettingsCachedData("profile", "ALIAS1/BOB/1", false, "UserProfileCDS");
    clock.AdvanceSecs(ageSecs);
    QByteArray a, u;
    QCOMPARE(agency.GetAgencyCachedData(a, "ALIAS1", "GlobalSettingsCDS"), served);
    QCOMPARE(users.GetUserSettingsCachedData(u, "ALIAS1/BOB/1", "UserProfileCDS"), served);
    // A miss leaves the caller's packet empty and does not hand over the stale data.
    QCOMPARE(a, served ? QByteArray("packet") : QByteArray());
    QCOMPARE(u, served ? QByteArray("profile") : QByteArray());
    if (!served) {
        // A new update serves again.
        agency.UpdateAgencyCachedData("packet2", "ALIAS1", true, "GlobalSettingsCDS");
        QVERIFY(agency.GetAgencyCachedData(a, "ALIAS1", "GlobalSettingsCDS"));
        QCOMPARE(a, QByteArray("packet2"));
    }
}

// Each alias has one holder that keeps its datasets by name. The same dataset name under two
// aliases must therefore stay separate, while a different spelling of alias or name finds the same
// entry.
void tst_SettingsPools::cacheServesCopiesAndNamesIgnoreCase()
{
    TTestClock clock;
    TAgencySettingsPool pool(&clock);
    pool.UpdateAgencyCachedData("one", "ALIAS1", false, "GlobalSettingsCDS");
    pool.UpdateAgencyCachedData("two", "ALIAS2", false, "GlobalSettingsCDS");
    QByteArray p;
    QVERIFY(pool.GetAgencyCachedData(p, "alias1", "GLOBALSETTINGSCDS"));
    QCOMPARE(p, QByteArray("one"));
    p[0] = 'X'; // the caller's copy is its own
    QVERIFY(pool.GetAgencyCachedData(p, "ALIAS1", "globalsettingscds"));
    QCOMPARE(p, QByteArray("one"));
    QVERIFY(pool.GetAgencyCachedData(p, "ALIAS2", "GlobalSettingsCDS"));
    QCOMPARE(p, QByteArray("two"));
    QCOMPARE(pool.Count(), 2);
}

void tst_SettingsPools::unknownNameLeavesEmptyEntry()
{
    TTestClock clock;
    TAgencySettingsPool pool(&clock);
    QByteArray p;
    QVERIFY(!pool.GetAgencyCachedData(p, "ALIAS1", "Never")); // no holder yet
    // Reading alone does not create a holder for an unknown alias.
    QCOMPARE(pool.Count(), 0);
    pool.UpdateAgencyCachedData("x", "ALIAS1", false, "Other");
    QVERIFY(!pool.GetAgencyCachedData(p, "ALIAS1", "Never"));
    // The failed read above left an entry without data under the name. It is looked up here in
    // another spelling to show that case does not matter.
    QVERIFY(pool.MemberAt(0)->Item->Contains("NEVER"));
    // Forcing a refresh of an entry without data, or of an alias without a holder, must do no
    // harm: no exception, and the next read is still a miss.
    pool.ForceAgencyCachedDataRefresh("ALIAS1", "Never");
    pool.ForceAgencyCachedDataRefresh("NOALIAS", "Never");
    QVERIFY(!pool.GetAgencyCachedData(p, "ALIAS1", "Never"));
    // The empty entry and the forced refresh affect only their own name; the other dataset in the
    // same holder is still served.
    QVERIFY(pool.GetAgencyCachedData(p, "ALIAS1", "Other"));
}

// A forced refresh makes the entry miss at once, although no time has passed, and the next update
// makes it valid again.
void tst_SettingsPools::forcedRefreshMisses()
{
    TTestClock clock;
    TAgencySettingsPool pool(&clock);
    pool.UpdateAgencyCachedData("x", "ALIAS1", false, "Module1");
    pool.ForceAgencyCachedDataRefresh("ALIAS1", "MODULE1");
    QByteArray p;
    QVERIFY(!pool.GetAgencyCachedData(p, "ALIAS1", "Module1"));
    pool.UpdateAgencyCachedData("y", "ALIAS1", false, "Module1");
    QVERIFY(pool.GetAgencyCachedData(p, "ALIAS1", "Module1"));
    QCOMPARE(p, QByteArray("y"));
}

void tst_SettingsPools::busyHolderIsAMiss()
{
    TTestClock clock;
    TAgencySettingsPool pool(&clock);
    pool.UpdateAgencyCachedData("x", "ALIAS1", false, "GlobalSettingsCDS");
    // Holds the only member for the alias, as another thread in the middle of a read or an update
    // would.
    auto *busy = pool.Grab("other thread", "ALIAS1", "", false);
    QByteArray p;
    QVERIFY(!pool.GetAgencyCachedData(p, "ALIAS1", "GlobalSettingsCDS"));
    // The read waits five times for the holder and then reports a miss instead of an exception, so
    // the caller can go on by loading the data itself.
    QCOMPARE(clock.Sleeps(), QList<int>({50, 50, 50, 50, 50}));
    // An update meanwhile makes a second holder with the same tag.
    pool.UpdateAgencyCachedData("y", "ALIAS1", false, "GlobalSettingsCDS");
    QCOMPARE(pool.Count(), 2);
    pool.Release(busy, false);
    QVERIFY(pool.GetAgencyCachedData(p, "ALIAS1", "GlobalSettingsCDS"));
    QCOMPARE(p, QByteArray("x")); // the first free holder in pool order
}

void tst_SettingsPools::userPoolSwitchedOff()
{
    TTestClock clock;
    TUserSettingsPool pool(&clock);
    pool.UpdateUserSettingsCachedData("p", "A/BOB/1", false, "UserProfileCDS");
    // A threshold of 0 turns the cache off in both directions. The entry for BOB is still in the
    // pool but no longer served, and the update for ANN adds nothing, so the count stays at 1.
    pool.SetIdleConnectionThreshold(0);
    QByteArray p;
    QVERIFY(!pool.GetUserSettingsCachedData(p, "A/BOB/1", "UserProfileCDS"));
    pool.UpdateUserSettingsCachedData("p", "A/ANN/1", false, "UserProfileCDS");
    QCOMPARE(pool.Count(), 1);
}

void tst_SettingsPools::userRefreshIntervalSetting()
{
    TTestClock clock;
    TUserSettingsPool pool(&clock);
    QCOMPARE(pool.UserSettingsCachedDatasetRefreshInterval(), 15);
    QCOMPARE(pool.IdleConnectionThreshold(), 300);
    // The interval is in minutes. Data that is 3 minutes old is past it here, though the default
    // of 15 would still serve it.
    pool.SetUserSettingsCachedDatasetRefreshInterval(2);
    pool.UpdateUserSettingsCachedData("p", "A/BOB/1", false, "UserProfileCDS");
    clock.AdvanceSecs(3 * 60);
    QByteArray p;
    QVERIFY(!pool.GetUserSettingsCachedData(p, "A/BOB/1", "UserProfileCDS"));
}

void tst_SettingsPools::wildcardForceRefreshesFreeHolders()
{
    TTestClock clock;
    TUserSettingsPool pool(&clock);
    // The first three tags match the search used below. A/BOBBY/1 does not, because the prefix
    // includes the slash after the name, and B/BOB/1 differs at its start.
    for (const char *tag : {"A/BOB/1", "A/BOB/2000", "A/BOB/2050", "A/BOBBY/1", "B/BOB/1"})
        pool.UpdateUserSettingsCachedData("p", tag, false, "UserProfileCDS");
    auto *busy = pool.Grab("x", "A/BOB/2050", "", false);
    // Drops the waits recorded so far, so that the check below sees only those of the forced
    // refresh.
    clock.ClearSleeps();
    pool.ForceUserSettingsCachedDataRefresh("a/bob/*", "UserProfileCDS");
    // No waiting for the busy one: a refused login would otherwise take the
    // waits longer than one for an unknown user.
    QCOMPARE(clock.Sleeps(), QList<int>());
    // Only the member held by this test is still taken; those the refresh used have been given
    // back.
    QCOMPARE(pool.GetActiveCount(), 1);
    pool.Release(busy, false);
    QByteArray p;
    QVERIFY(!pool.GetUserSettingsCachedData(p, "A/BOB/1", "UserProfileCDS"));
    QVERIFY(!pool.GetUserSettingsCachedData(p, "A/BOB/2000", "UserProfileCDS"));
    // The refresh skipped this holder, so it goes on serving its old data until it expires or is
    // updated.
    QVERIFY(pool.GetUserSettingsCachedData(p, "A/BOB/2050", "UserProfileCDS")); // was busy
    QVERIFY(pool.GetUserSettingsCachedData(p, "A/BOBBY/1", "UserProfileCDS"));
    QVERIFY(pool.GetUserSettingsCachedData(p, "B/BOB/1", "UserProfileCDS"));
}

void tst_SettingsPools::datasetsServedAsCopies()
{
    TTestClock clock;
    TAgencySettingsPool pool(&clock);
    TClientDataSet settings;
    settings.FieldDefs().Add(QStringLiteral("FieldNo"), ftInteger);
    settings.FieldDefs().Add(QStringLiteral("FieldStrValue"), ftString, 40);
    settings.CreateDataSet();
    for (int i = 1; i <= 2; ++i) {
        settings.Append();
        settings.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(i * 10);
        settings.FieldByName(QStringLiteral("FieldStrValue"))->SetAsString(QStringLiteral("value %1").arg(i));
        settings.Post();
    }
    // This overload takes a whole dataset instead of a ready packet. Reading it back below must
    // give the same rows and values.
    pool.UpdateAgencyCachedData(settings, "ALIAS1", false, "GlobalSettingsCDS");

    TClientDataSet copy;
    QVERIFY(pool.GetAgencyCachedData(copy, "ALIAS1", "GlobalSettingsCDS"));
    QCOMPARE(copy.RecordCount(), 2);
    copy.First();
    QCOMPARE(copy.FieldByName(QStringLiteral("FieldNo"))->AsInteger(), 10);
    QCOMPARE(copy.FieldByName(QStringLiteral("FieldStrValue"))->AsString(), QStringLiteral("value 1"));
    // Adds a row to the caller's dataset only, to find out whether it shares storage with the
    // cache.
    copy.Append();
    copy.FieldByName(QStringLiteral("FieldNo"))->SetAsInteger(30);
    copy.Post();
    TClientDataSet second;
    QVERIFY(pool.GetAgencyCachedData(second, "ALIAS1", "GlobalSettingsCDS"));
    QCOMPARE(second.RecordCount(), 2); // the cache did not change with the caller's copy
    TClientDataSet none;
    // Data was stored only under ALIAS1, so another alias gets a miss and not its neighbour's
    // settings.
    QVERIFY(!pool.GetAgencyCachedData(none, "ALIAS2", "GlobalSettingsCDS"));
}

QTEST_GUILESS_MAIN(tst_SettingsPools)
#include "tst_SettingsPools.moc"
