/*
 * Exercises an owning item pool through its public calls: finding members by tag, waiting for busy
 * ones, making room, testing items, cleaning up idle ones, statistics, status output and locking.
 * The usual path is Grab or GrabRetry, whose last flag allows a new member, then Release, whose
 * flag chooses between keeping and freeing it. Cases that build a pool give it a TTestClock, so
 * they set the passing of time themselves and read the requested waits back from Sleeps(). Count()
 * tells how many members the pool lists, and the alive counter how many items exist, so comparing
 * them shows whether items are really deleted.
 */
#include "database/pools/TItemPool.h"
#include "platform/TClock.h"

#include <QJsonArray>
#include <QtTest>

namespace
{
// The constructor and destructor keep the shared counter in step with the number of existing
// objects. A member that left the pool without its item being deleted would show up as a counter
// that is too high.
struct TThing
{
    explicit TThing(std::atomic<int> *Alive) : alive(Alive) { ++*alive; }
    ~TThing() { --*alive; }
    std::atomic<int> *alive;
};

// An owning pool whose items count themselves and whose test can be made to fail.
class TThingPool : public TObjectPool<TThing>
{
public:
    TThingPool(int MaxItems, TClock *Clock) : TObjectPool<TThing>(QStringLiteral("TestPool"), MaxItems, Clock) {}

    // Atomic because oneHolderAtATime lets several threads create items at the same time.
    std::atomic<int> alive{0};
    // Counts calls, not successes: the increment comes before the throw, so a failed test is
    // included.
    std::atomic<int> tests{0};
    TThing *failItem = nullptr; // this item fails its test

protected:
    // The pool hands over its members as the base type. The cast holds because the members of this
    // pool are of the Member type of TObjectPool<TThing>.
    void CreatePoolItem(TPoolMemberBase &M) override { static_cast<Member &>(M).Item = new TThing(&alive); }
    // An exception is how an item reports that it is dead; returning normally means it passed.
    // While failItem is null every item passes.
    void TestPoolItem(TPoolMemberBase &M) override
    {
        ++tests;
        if (failItem && static_cast<Member &>(M).Item == failItem)
            throw Exception(QStringLiteral("dead"));
    }
};
}

class tst_ItemPool : public QObject
{
    Q_OBJECT

private slots:
    void tagMatching_data();
    void tagMatching();
    void wildcardHandsOutFirstFreeMatch();
    void earlierMemberFirst();
    void grabMissingTag();
    void grabRetryWaitsThenAdds();
    void grabRetryGivesUpWithoutCreate();
    void grabRetryMissingTagCreatesAtOnce();
    void fullPoolWaitsAndGivesUp();
    void fullPoolMakesRoomFromIdle();
    void failedTestMarksInvalidAndIsFreedFirst();
    void testThresholdSkipsRecentTests();
    void idleCleanUpFreesOldestFirst();
    void maintenanceTickLimitsIterations();
    void maintenanceThreadRuns();
    void freeAllLeavesTakenMembers();
    void releaseKeepsOrFrees();
    void releaseNothing();
    void releaseTag();
    void actionAndTagOnlyWhileLocked();
    void statistics();
    void statusJSON();
    void lockTimeoutNamesHolder();
    void oneHolderAtATime();
};

// Each row gives a search text, a member's tag and whether they should match. Plain tags are
// compared whole and a trailing star compares only the text before it, both without regard to
// case.
void tst_ItemPool::tagMatching_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact tag ignores case") << "A/x" << "a/X" << true;
    QTest::newRow("different tag") << "A/x" << "A/y" << false;
    QTest::newRow("prefix wildcard ignores case") << "A/*" << "a/x" << true;
    QTest::newRow("wildcard needs the prefix") << "A/*" << "B/y" << false;
    // The prefix is "ALIAS1/" with its slash, so a tag that ends before the slash does not start
    // with it.
    QTest::newRow("wildcard prefix covers the separator") << "ALIAS1/*" << "ALIAS1" << false;
    QTest::newRow("empty tag matches empty tag") << "" << "" << true;
    QTest::newRow("empty tag does not match a tagged member") << "" << "A" << false;
    // A star with nothing before it is not a wildcard but an ordinary tag, so it finds only a
    // member tagged "*", as the next row shows.
    QTest::newRow("lone star compares whole tags") << "*" << "anything" << false;
    QTest::newRow("lone star matches a star tag") << "*" << "*" << true;
}

void tst_ItemPool::tagMatching()
{
    QFETCH(QString, search);
    QFETCH(QString, member);
    QFETCH(bool, matches);
    QCOMPARE(TItemPoolBase::TagMatches(search, member), matches);
}

void tst_ItemPool::wildcardHandsOutFirstFreeMatch()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    // B/y is added first on purpose: a search that took the first free member without comparing
    // tags would return this one.
    auto *b = pool.Grab("u", "B/y", "", true);
    auto *a = pool.Grab("u", "a/x", "", true);
    pool.Release(a, false);
    pool.Release(b, false);
    auto *got = pool.Grab("u", "A/*", "work", false);
    QCOMPARE(got->Tag(), QStringLiteral("a/x"));
    QCOMPARE(got->Action, QStringLiteral("work"));
    pool.Release(got, false);
    // Release takes the caller's pointer by reference and clears it, so a released member cannot
    // be used through it by mistake.
    QVERIFY(got == nullptr);
}

// Among free members with equal tags the pool picks by position, not by release time. The second
// member is released first here, so a queue in release order would hand out the wrong item.
void tst_ItemPool::earlierMemberFirst()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *first = pool.Grab("u", "T", "", true);
    auto *second = pool.Grab("u", "T", "", true);
    TThing *firstItem = first->Item;
    pool.Release(second, false);
    pool.Release(first, false);
    // Three rounds show that handing a member out and taking it back does not move it within the
    // pool.
    for (int i = 0; i < 3; ++i) {
        auto *m = pool.Grab("u", "t", "", false);
        QCOMPARE(m->Item, firstItem);
        pool.Release(m, false);
    }
}

void tst_ItemPool::grabMissingTag()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    // Two errors keep two situations apart: this one means no member has the tag at all, the one
    // caught below means that members have it but all are taken.
    QVERIFY_THROWS_EXCEPTION(TPoolExceptionTagNotFound, pool.Grab("u", "X", "", false));
    auto *m = pool.Grab("u", "X", "", true);
    try {
        pool.Grab("u", "X", "", false);
        QFAIL("busy tag handed out");
    } catch (const TPoolExceptionUnlockedTagNotFound &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unlocked Tagged Session Not Found"));
    }
    pool.Release(m, false);
}

// A wildcard search that finds only a busy member waits before it adds another. The create flag
// matters only once the five waits have brought nothing.
void tst_ItemPool::grabRetryWaitsThenAdds()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *busy = pool.Grab("u", "ALIAS/SYSDBA", "", true);
    auto *second = pool.GrabRetry("u", "alias/*", "again", true, 50);
    QCOMPARE(clock.Sleeps(), QList<int>({50, 50, 50, 50, 50}));
    QVERIFY(second != busy);
    // The new member gets the search text as its tag, star included. It is not given the tag of
    // the busy member that the search matched.
    QCOMPARE(second->Tag(), QStringLiteral("alias/*"));
    QCOMPARE(pool.Count(), 2);
    pool.Release(second, false);
    pool.Release(busy, false);
}

// Same waiting as with the create flag, but the end is the error for busy tags and the pool does
// not grow.
void tst_ItemPool::grabRetryGivesUpWithoutCreate()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *busy = pool.Grab("u", "T", "", true);
    try {
        pool.GrabRetry("u", "T", "", false, 50);
        QFAIL("no error");
    } catch (const TPoolExceptionUnlockedTagNotFound &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unlocked Tagged Session Not Found"));
    }
    QCOMPARE(clock.Sleeps().size(), 5);
    QCOMPARE(pool.Count(), 1);
    pool.Release(busy, false);
}

// Waiting only helps when a matching member exists and may come back. With no such tag GrabRetry
// decides at once: it creates when allowed and otherwise throws, without a single sleep.
void tst_ItemPool::grabRetryMissingTagCreatesAtOnce()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *m = pool.GrabRetry("u", "NEW", "", true, 50);
    QVERIFY(clock.Sleeps().isEmpty());
    QVERIFY(m->Item);
    pool.Release(m, false);
    QVERIFY_THROWS_EXCEPTION(TPoolExceptionTagNotFound, pool.GrabRetry("u", "OTHER", "", false, 50));
}

void tst_ItemPool::fullPoolWaitsAndGivesUp()
{
    TTestClock clock;
    // Both places are taken and held, so nothing can be removed for C. The other cases mostly pass
    // 0, which sets no limit.
    TThingPool pool(2, &clock);
    auto *a = pool.Grab("u", "A", "", true);
    auto *b = pool.Grab("u", "B", "", true);
    try {
        pool.Grab("u", "C", "", true);
        QFAIL("no error");
    } catch (const TPoolExceptionMaxItemCount &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable To Add Item To Pool, Max Count Exceeded"));
    }
    // Each of the ten waits is 500 longer than the one before, 27500 in all, before the pool gives
    // up.
    QCOMPARE(clock.Sleeps(), QList<int>({500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000}));
    QCOMPARE(pool.Count(), 2);
    pool.Release(a, false);
    pool.Release(b, false);
}

// A full pool first tries to drop a member that has been idle too long. A has been idle for 121
// seconds against a threshold of 120, so it gives way to C with no waiting; B is held and must
// stay.
void tst_ItemPool::fullPoolMakesRoomFromIdle()
{
    TTestClock clock;
    TThingPool pool(2, &clock);
    pool.SetIdleConnectionThreshold(120);
    auto *a = pool.Grab("u", "A", "", true);
    auto *b = pool.Grab("u", "B", "", true);
    pool.Release(a, false);
    clock.AdvanceSecs(121);
    auto *c = pool.Grab("u", "C", "", true);
    QVERIFY(clock.Sleeps().isEmpty());
    QCOMPARE(pool.Count(), 2);
    QCOMPARE(pool.alive, 2);
    // Shows that it was A that made room, which the counts alone would not tell.
    QVERIFY_THROWS_EXCEPTION(TPoolExceptionTagNotFound, pool.Grab("u", "A", "", false));
    pool.Release(b, false);
    pool.Release(c, false);
}

// The pool holds I, the bad T and the good T, in that order. The bad one comes before the good
// one, so a search for T meets it first, sees its test fail and has to go on to the next match.
void tst_ItemPool::failedTestMarksInvalidAndIsFreedFirst()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    pool.SetIdleConnectionThreshold(10);
    auto *idle = pool.Grab("u", "I", "", true);
    auto *bad = pool.Grab("u", "T", "", true);
    auto *good = pool.Grab("u", "T", "", true);
    TThing *badItem = bad->Item;
    TThing *goodItem = good->Item;
    pool.Release(idle, false);
    pool.Release(bad, false);
    pool.Release(good, false);
    clock.AdvanceSecs(100); // older than the test threshold: every grab tests
    pool.failItem = badItem;
    auto *m = pool.Grab("u", "T", "", false);
    QCOMPARE(m->Item, goodItem);
    pool.Release(m, false);
    // Never handed out again, though it still sits in the pool, locked.
    QVERIFY_THROWS_EXCEPTION(TPoolExceptionUnlockedTagNotFound, [&] {
        // Takes the good T, the only usable one, so the second Grab finds nothing but locked
        // members and throws. The good one is not given back and stays locked for the rest of the
        // case.
        auto *g1 = pool.Grab("u", "T", "", false);
        auto *g2 = pool.Grab("u", "T", "", false);
        Q_UNUSED(g1);
        Q_UNUSED(g2);
    }());
    QCOMPARE(pool.Count(), 3);
    // Index 1 is the bad member. Keeping it locked is what stops later searches from choosing it.
    QVERIFY(pool.MemberAt(1)->Invalid);
    QVERIFY(pool.MemberAt(1)->Locked);
    // The invalid one goes first, though the idle one is older.
    QVERIFY(pool.PerformGarbageCollection());
    QCOMPARE(pool.Count(), 2);
    QCOMPARE(pool.MemberAt(0)->Tag(), QStringLiteral("I"));
}

// Follows the count of item tests through a run of grabs to show when a grab tests the item and
// when it trusts the last result.
void tst_ItemPool::testThresholdSkipsRecentTests()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *m = pool.Grab("u", "T", "", true);
    QCOMPARE(pool.tests, 1); // a new member is tested once when added
    pool.Release(m, false);
    m = pool.Grab("u", "T", "", false);
    QCOMPARE(pool.tests, 2); // a member never tested since it was added
    pool.Release(m, false);
    // 59 seconds after the last test is recent enough, so the next grab leaves the count at 2.
    clock.AdvanceSecs(59);
    m = pool.Grab("u", "T", "", false);
    QCOMPARE(pool.tests, 2);
    pool.Release(m, false);
    // The skipped test did not renew anything: the last one is now 59 + 61 = 120 seconds old,
    // which is past the threshold.
    clock.AdvanceSecs(61);
    m = pool.Grab("u", "T", "", false);
    QCOMPARE(pool.tests, 3);
    pool.Release(m, false);
    // With a threshold of 0 every grab tests, even though the clock has not moved since the last
    // one.
    pool.SetTestThreshold(0);
    m = pool.Grab("u", "T", "", false);
    QCOMPARE(pool.tests, 4);
    pool.Release(m, false);
}

// PerformGarbageCollection frees at most one member per call and returns whether it did. The
// choice goes by last use, not by release, and a held member is passed over however old it is.
void tst_ItemPool::idleCleanUpFreesOldestFirst()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    pool.SetIdleConnectionThreshold(120);
    auto *a = pool.Grab("u", "A", "", true);
    clock.AdvanceSecs(10);
    auto *b = pool.Grab("u", "B", "", true);
    auto *busy = pool.Grab("u", "C", "", true);
    pool.Release(b, false);
    pool.Release(a, false); // released later, but last used earlier
    // A was last used at second 0 and B at second 10, so at second 130 they have been idle for 130
    // and 120 seconds.
    clock.AdvanceSecs(120);
    QVERIFY(pool.PerformGarbageCollection()); // A: the oldest last use
    QCOMPARE(pool.Count(), 2);
    QCOMPARE(pool.MemberAt(0)->Tag(), QStringLiteral("B"));
    QVERIFY(!pool.PerformGarbageCollection()); // B: exactly 120 s idle is not more than 120
    clock.AdvanceSecs(1);
    QVERIFY(pool.PerformGarbageCollection());
    QVERIFY(!pool.PerformGarbageCollection()); // the held one stays
    QCOMPARE(pool.Count(), 1);
    QCOMPARE(pool.alive, 1);
    pool.Release(busy, false);
}

// One maintenance tick frees no more than three members, so a large backlog is worked off over
// several ticks: 5 members, then 2, then 0.
void tst_ItemPool::maintenanceTickLimitsIterations()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    pool.SetIdleConnectionThreshold(1);
    QList<TThingPool::Member *> held;
    for (int i = 0; i < 5; ++i)
        held << pool.Grab("u", QString::number(i), "", true);
    // Release clears only the loop's copy of the pointer. The list keeps the old values, which
    // must not be used once maintenance has freed the members.
    for (auto *m : held)
        pool.Release(m, false);
    clock.AdvanceSecs(5);
    pool.PerformMaintenance();
    QCOMPARE(pool.Count(), 2);
    pool.PerformMaintenance();
    QCOMPARE(pool.Count(), 0);
    QCOMPARE(pool.alive, 0);
}

void tst_ItemPool::maintenanceThreadRuns()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    QCOMPARE(pool.MaintenanceInterval(), 0);
    pool.SetIdleConnectionThreshold(1);
    auto *m = pool.Grab("u", "A", "", true);
    pool.Release(m, false);
    // The member is made overdue before the interval is set, so the first automatic run already
    // has something to free.
    clock.AdvanceSecs(5);
    pool.SetMaintenanceIntervalMs(20);
    // The removal happens on another thread, so the count is polled until it reaches 0 instead of
    // being checked once.
    QTRY_COMPARE(pool.Count(), 0);
    // This setter takes minutes while the getter answers in milliseconds: 2 * 60 * 1000 = 120000.
    pool.SetMaintenanceInterval(2);
    QCOMPARE(pool.MaintenanceInterval(), 120000);
}

void tst_ItemPool::freeAllLeavesTakenMembers()
{
    // At a stop nothing waits for idle time: every free member goes, however
    // recently used; a taken one stays with its holder and is counted.
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *a = pool.Grab("u", "A", "", true);
    auto *b = pool.Grab("u", "B", "", true);
    auto *held = pool.Grab("u", "C", "", true);
    pool.Release(a, false);
    pool.Release(b, false);
    QCOMPARE(pool.FreeAll(), 1);
    QCOMPARE(pool.Count(), 1);
    QCOMPARE(pool.alive, 1);
    QCOMPARE(pool.MemberAt(0)->Tag(), QStringLiteral("C"));
    pool.Release(held, false);
    // C is free by now, so a second call removes it and has no taken member left to report.
    QCOMPARE(pool.FreeAll(), 0);
    QCOMPARE(pool.Count(), 0);
    QCOMPARE(pool.alive, 0);
}

void tst_ItemPool::releaseKeepsOrFrees()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *m = pool.Grab("u", "A", "", true);
    pool.Release(m, false);
    QCOMPARE(pool.Count(), 1);
    QCOMPARE(pool.alive, 1);
    m = pool.Grab("u", "A", "", false);
    // With the flag set the member leaves the pool and its item is deleted, even though it has not
    // been idle at all.
    pool.Release(m, true);
    QVERIFY(m == nullptr);
    QCOMPARE(pool.Count(), 0);
    QCOMPARE(pool.alive, 0);
}

void tst_ItemPool::releaseNothing()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    // A typed variable is needed because Release takes its argument by reference.
    TThingPool::Member *m = nullptr;
    try {
        pool.Release(m, false);
        QFAIL("no error");
    } catch (const TPoolException &e) {
        QCOMPARE(e.Message(), QStringLiteral("TestPool.Release: Member not assigned"));
    }
}

void tst_ItemPool::releaseTag()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *a = pool.Grab("u", "A", "", true);
    pool.Release(a, false);
    // Frees the member by its tag, ignoring case, without the caller having to grab it first.
    pool.ReleaseTag("a");
    QCOMPARE(pool.Count(), 0);
    QCOMPARE(pool.alive, 0);
    pool.ReleaseTag("a"); // nothing there: only logged
}

void tst_ItemPool::actionAndTagOnlyWhileLocked()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    auto *m = pool.Grab("u", "A", "", true);
    // Release will clear m, so a second pointer is kept. It stays valid because the member is
    // released without being freed.
    TThingPool::Member *kept = m;
    // Moves the clock so that the time stamp checked below can only come from SetAction and not
    // from Grab.
    clock.AdvanceSecs(7);
    m->SetAction("Save", "BOB");
    QCOMPARE(m->LastAccessed, clock.Now());
    QCOMPARE(m->LastUser, QStringLiteral("BOB"));
    pool.Release(m, false);
    // After the release the member may already belong to someone else, so the setters ignore calls
    // on an unlocked member and the old values stay.
    kept->SetTag("B");
    kept->SetAction("Late");
    QCOMPARE(kept->Tag(), QStringLiteral("A"));
    QCOMPARE(kept->Action, QStringLiteral("Save"));
}

// A grab that creates a member counts as a miss and one that finds a member as a hit. Pool sizes
// are sampled when a member is added or freed, not at every grab.
void tst_ItemPool::statistics()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    QCOMPARE(pool.HitPercentageText(), QString());
    auto *a = pool.Grab("u", "A", "", true); // miss, sample: total 1 active 1
    pool.Release(a, false);
    for (int i = 0; i < 3; ++i) {
        a = pool.Grab("u", "A", "", false); // hits
        pool.Release(a, false);
    }
    // Three hits out of four grabs. Before the first grab there is nothing to divide by and the
    // text is empty.
    QCOMPARE(pool.HitPercentageText(), QStringLiteral("75.0%"));
    auto *b = pool.Grab("u", "B", "", true); // sample: total 2 active 1
    a = pool.Grab("u", "A", "", false);
    QCOMPARE(pool.HighestTotalPoolCount(), 2);
    // Both members are held now, but grabbing an existing one takes no sample, so the highest
    // active count is still 1.
    QCOMPARE(pool.HighestActivePoolCount(), 1); // counted when a member is added
    pool.Release(a, true);                      // sample: total 1 active 1
    // Whole-number division: 4 / 3 gives 1.
    QCOMPARE(pool.AverageTotalPoolCount(), (1 + 2 + 1) / 3);
    QCOMPARE(pool.AverageActivePoolCount(), 1);
    // Six grabs by now, four of them hits: 4 / 6 is 66.7 percent.
    QCOMPARE(pool.HitPercentageText(), QStringLiteral("66.7%"));
    pool.Release(b, false);
}

void tst_ItemPool::statusJSON()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    // An empty pool writes the hit percentage as the number 0 and has no Items entry. Once there
    // are members and grabs it becomes a text with a percent sign.
    QCOMPARE(pool.StatusJSONText(),
             QByteArray(R"({"Name":"TestPool","TotalCount":0,"TotalAverage":0,"TotalHighest":0,"ActiveCount":0,)"
                        R"("ActiveAverage":0,"ActiveHighest":0,"HitPercentage":0})"));
    auto *a = pool.Grab("ann", "A", "", true);
    a->SetAction("Load");
    auto *b = pool.Grab("bob", "B", "", true);
    pool.Release(b, false);
    // 2600 milliseconds are reported as a duration of 3, so seconds are rounded and not cut off.
    clock.AdvanceMs(2600);
    const QByteArray text = pool.StatusJSONText();
    // The text is compared to pin down the order of the keys. A QJsonObject sorts its keys, so the
    // object below is checked only for values.
    QVERIFY2(text.contains(R"("HitPercentage":"0.0%","Items":[{"Duration":3,"Status":"Locked","LockCount":0,)"
                           R"("Tag":"A","Last User":"ann","Last Action":"Load"},{"Duration":3,"Status":"",)"),
             text.constData());
    const QJsonObject o = pool.StatusJSON();
    QCOMPARE(o.value("TotalCount").toInt(), 2);
    QCOMPARE(o.value("ActiveCount").toInt(), 1);
    QCOMPARE(o.value("Items").toArray().size(), 2);
    pool.Release(a, false);
}

namespace
{
// Holds the pool lock while it writes a member's status, until told to go on.
class TSlowStatusPool : public TThingPool
{
public:
    using TThingPool::TThingPool;
    // The dumper releases entered once it is inside the status call and then blocks on goOn until
    // the test releases it.
    QSemaphore entered, goOn;

protected:
    // The method is const, so the semaphores are reached through a cast. The pool object itself is
    // not const, which makes changing them legal.
    QJsonObject GetItemStatusJSON(const TPoolMemberBase &M) const override
    {
        const_cast<TSlowStatusPool *>(this)->entered.release();
        const_cast<TSlowStatusPool *>(this)->goOn.acquire();
        return TThingPool::GetItemStatusJSON(M);
    }
};
}

void tst_ItemPool::lockTimeoutNamesHolder()
{
    TTestClock clock;
    TSlowStatusPool pool(0, &clock);
    // One member is needed: with an empty pool no item status would be written and entered would
    // never be released.
    auto *m = pool.Grab("u", "A", "", true);
    pool.Release(m, false);
    pool.SetLockTimeout(50);
    std::unique_ptr<QThread> dumper(QThread::create([&] { pool.StatusJSONText(); }));
    dumper->start();
    // Without this wait the Grab below could get the lock before the dumper does, and no timeout
    // would occur.
    pool.entered.acquire();
    try {
        pool.Grab("u", "A", "", false);
        QFAIL("grabbed while the lock was held");
    } catch (const TPoolException &e) {
        QCOMPARE(e.Message(), QStringLiteral("Unable to acquire Pool Critical Section, Owned Method=TestPool:DumpPoolItems, "
                                             "Calling Method=TestPool:Grab/FindItem"));
    }
    // Must come before the wait on the thread, which would otherwise never end because the dumper
    // is still blocked.
    pool.goOn.release();
    dumper->wait();
}

// Eight threads grab and release 300 times each. A set of the items in use, guarded by its own
// mutex and not by the pool's lock, records a clash whenever an item is handed out while another
// thread still has it.
void tst_ItemPool::oneHolderAtATime()
{
    TTestClock clock;
    TThingPool pool(0, &clock);
    std::atomic<int> clashes{0};
    QList<QThread *> threads;
    QMutex inUseLock;
    QSet<TThing *> inUse;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // thread runs.
        threads << QThread::create([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Alternates between an exact tag and a wildcard that also matches it, so both
                // kinds of search compete for the same members.
                auto *m = pool.GrabRetry(QString::number(t), i % 2 ? "ALIAS/U1" : "alias/*", "work", true, 50);
                {
                    QMutexLocker l(&inUseLock);
                    if (inUse.contains(m->Item))
                        ++clashes;
                    inUse.insert(m->Item);
                }
                // Gives other threads a chance to run while the item is marked as in use, which
                // makes a double hand-out more likely to be seen.
                QThread::yieldCurrentThread();
                {
                    QMutexLocker l(&inUseLock);
                    // The item is unmarked before its release. In the opposite order another
                    // thread could grab and mark it first, which would count as a false clash.
                    inUse.remove(m->Item);
                }
                pool.Release(m, false);
            }
        });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    QCOMPARE(clashes.load(), 0);
    QVERIFY(pool.Count() <= 16); // at most one busy member per thread and tag
    QCOMPARE(pool.GetActiveCount(), 0);
    // Every item still belongs to a listed member, so the concurrent creation lost none.
    QCOMPARE(pool.alive, pool.Count());
}

QTEST_GUILESS_MAIN(tst_ItemPool)
#include "tst_ItemPool.moc"
