#pragma once

#include "database/pools/TPoolException.h"
#include "database/pools/TPoolMember.h"

#include <QJsonObject>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TClock;
class TTimerThread;

// A pool of tagged members handed to one caller at a time. A tag ending in
// "*" finds members by prefix, any other tag by equality; case is ignored.
// One re-entrant lock guards the member list; tests, creation and
// destruction of items run outside it on a member nobody else can reach.
// The typed front is TItemPool<T> below.
class TItemPoolBase
{
public:
    // An empty name becomes "DMPool"; MaxItems <= 0 means unlimited. A null
    // clock means the system clock.
    TItemPoolBase(const QString &PoolName, int MaxItems, TClock *Clock = nullptr);
    virtual ~TItemPoolBase();

    TItemPoolBase(const TItemPoolBase &) = delete;
    TItemPoolBase &operator=(const TItemPoolBase &) = delete;

    const QString &PoolName() const { return m_poolName; }
    int MaxItems() const { return m_maxItems; }
    int GrabThreshold() const { return m_grabThreshold; }
    void SetGrabThreshold(int Value) { m_grabThreshold = Value; }
    int TestThreshold() const { return m_testThreshold; }
    void SetTestThreshold(int Secs) { m_testThreshold = Secs; }
    int IdleConnectionThreshold() const { return m_idleConnectionThreshold; }
    void SetIdleConnectionThreshold(int Secs);
    int MaxRetries() const { return m_maxRetries; }
    void SetMaxRetries(int Value) { m_maxRetries = Value; }
    bool FailFlag() const { return m_failFlag; }
    void SetFailFlag(bool Value) { m_failFlag = Value; }
    // How long a caller waits for the pool lock (5000 ms).
    int LockTimeout() const { return m_lockTimeout; }
    void SetLockTimeout(int Ms) { m_lockTimeout = Ms; }
    int MaintenanceIterations() const { return m_maintenanceIterations; }
    void SetMaintenanceIterations(int Value) { m_maintenanceIterations = Value; }
    // Read in milliseconds, written in minutes; a positive value starts the
    // maintenance thread.
    int MaintenanceInterval() const;
    void SetMaintenanceInterval(int Minutes);
    void SetMaintenanceIntervalMs(int Ms);

    int Count() const;
    int GetActiveCount() const;
    int AverageTotalPoolCount() const;
    int HighestTotalPoolCount() const { return m_highestTotalPoolCount; }
    int AverageActivePoolCount() const;
    int HighestActivePoolCount() const { return m_highestActivePoolCount; }
    int PoolHitCount() const { return m_poolHitCount; }
    int PoolMissCount() const { return m_poolMissCount; }
    // "0.0%" of hits among grabs; empty before the first grab.
    QString HitPercentageText() const;

    // The status object: Name, TotalCount, TotalAverage, TotalHighest,
    // ActiveCount, ActiveAverage, ActiveHighest, HitPercentage, Items.
    QJsonObject StatusJSON() const;
    // The same object as compact text with its pairs in that order.
    QByteArray StatusJSONText() const;

    // Frees the first invalid member, else the longest idle free one.
    bool PerformGarbageCollection();
    virtual void PerformMaintenance();
    // Finds a free member with Tag and destroys it.
    void ReleaseTag(const QString &Tag);
    // Destroys every free member with Tag (an alias that goes away takes its
    // idle members with it). Taken members are left to their holders and
    // logged; the result is how many of them there are.
    int FreeTagged(const QString &Tag);
    // Destroys every free member (before the engines shut down at the
    // server's stop); returns how many members are still taken.
    int FreeAll();

    TClock &Clock() const { return m_clock; }

    static bool TagMatches(const QString &SearchTag, const QString &MemberTag);

protected:
    virtual QJsonObject GetItemStatusJSON(const TPoolMemberBase &Member) const;
    virtual void CreatePoolItem(TPoolMemberBase &Member);
    virtual void TestPoolItem(TPoolMemberBase &Member);
    virtual void DestroyPoolItem(TPoolMemberBase *Member);
    virtual bool CanFreePoolItem(const TPoolMemberBase &Member);
    virtual void RefreshSettings();
    virtual QString FormatTag(const TPoolMemberBase &Member) const;
    virtual std::unique_ptr<TPoolMemberBase> NewMember() = 0;

    TPoolMemberBase *DoGrab(const QString &User, const QString &Tag, const QString &Action, bool CreateNew);
    virtual TPoolMemberBase *DoGrabRetry(const QString &User, const QString &Tag, const QString &Action,
                                         bool CreateNew, int RetryInterval);
    void DoRelease(TPoolMemberBase *Member, bool FreeItem);
    TPoolMemberBase *AddNew(const QString &User, const QString &Tag);
    TPoolMemberBase *FindItem(const QString &User, const QString &Tag, bool &LockedMatch);
    TPoolMemberBase *MemberAtBase(int Index) const;
    // Destroys every free member Match accepts (called under the pool lock);
    // returns how many taken members it accepts.
    int FreeMatching(const std::function<bool(const TPoolMemberBase &)> &Match);

    // Stops maintenance and destroys every member. The most derived pool
    // calls it from its destructor, while its overrides still exist.
    void Shutdown();

    void Log(int Priority, const QString &Text) const;

private:
    class Guard;
    void Enter(const QString &Label) const;
    void Leave() const;
    void TakePoolSample();
    int ActiveCountUnlocked() const;
    void WriteStatus(QByteArray &Out) const;

    std::vector<TPoolMemberBase *> m_items;
    int m_grabThreshold = 600;
    int m_testThreshold = 60;
    int m_idleConnectionThreshold = 1800;
    int m_maxRetries = 3;
    mutable QRecursiveMutex m_poolLock;
    mutable QMutex m_holderLock;
    mutable QString m_holder;
    QString m_poolName;
    int m_maxItems;
    bool m_failFlag = false;
    std::unique_ptr<TTimerThread> m_timer;
    int m_maintenanceIterations = 3;
    int m_lockTimeout = 5000;
    qint64 m_runningTotalPoolCount = 0;
    int m_highestTotalPoolCount = 0;
    qint64 m_runningActivePoolCount = 0;
    int m_highestActivePoolCount = 0;
    int m_poolCountIterations = 0;
    std::atomic<int> m_poolHitCount{0};
    std::atomic<int> m_poolMissCount{0};
    TClock &m_clock;
    bool m_shutDown = false;
};

// The typed pool. Members come back as TPoolMember<T>; Release empties the
// caller's reference. Items are not owned (see TObjectPool).
template <class T>
class TItemPool : public TItemPoolBase
{
public:
    using Member = TPoolMember<T>;
    using TItemPoolBase::TItemPoolBase;

    ~TItemPool() override { Shutdown(); }

    Member *Grab(const QString &User, const QString &Tag, const QString &Action, bool CreateNew)
    {
        return static_cast<Member *>(DoGrab(User, Tag, Action, CreateNew));
    }
    // Waits RetryInterval ms up to five times while every matching member is
    // busy, then adds one when CreateNew is set.
    Member *GrabRetry(const QString &User, const QString &Tag, const QString &Action, bool CreateNew,
                      int RetryInterval)
    {
        return static_cast<Member *>(DoGrabRetry(User, Tag, Action, CreateNew, RetryInterval));
    }
    // Gives the member back; with FreeItem it is removed and destroyed.
    void Release(Member *&M, bool FreeItem)
    {
        TPoolMemberBase *m = M;
        M = nullptr;
        DoRelease(m, FreeItem);
    }
    Member *MemberAt(int Index) const { return static_cast<Member *>(MemberAtBase(Index)); }

protected:
    std::unique_ptr<TPoolMemberBase> NewMember() override { return std::make_unique<Member>(Clock()); }
};

// A pool that owns its items and frees them with their members.
template <class T>
class TObjectPool : public TItemPool<T>
{
public:
    using TItemPool<T>::TItemPool;
    ~TObjectPool() override { this->Shutdown(); }

protected:
    void DestroyPoolItem(TPoolMemberBase *M) override
    {
        auto *member = static_cast<TPoolMember<T> *>(M);
        try {
            delete member->Item;
        } catch (const std::exception &e) {
            this->Log(2, QStringLiteral("DestroyPoolItem Error ") + QString::fromUtf8(e.what()));
        }
        member->Item = nullptr;
        TItemPool<T>::DestroyPoolItem(M);
    }
};
