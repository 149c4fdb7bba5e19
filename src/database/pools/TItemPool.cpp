/*
 * Keeps a list of tagged members and lends each to one holder at a time, reusing a free one before
 * adding another. A grab goes through FindItem, which marks a match Locked under the pool lock,
 * and falls back to AddNew when creation is allowed. DoRelease clears the mark or removes the
 * member. Garbage collection, run by the timer and by AddNew when the pool is full, destroys
 * invalid and long-idle members. Slow work on an item runs without the pool lock, once the mark or
 * removal from the list keeps others away.
 */
#include "database/pools/TItemPool.h"

#include "database/session/DatabaseLog.h"
#include "database/pools/TTimerThread.h"
#include "platform/TClock.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QMutexLocker>

// Scoped hold of the pool lock with the label its time-out message shows.
class TItemPoolBase::Guard
{
public:
    // If Enter times out it throws out of this constructor, so the destructor does not run and a
    // lock that was never obtained is not given back.
    Guard(const TItemPoolBase &Pool, const QString &Label) : m_pool(Pool) { m_pool.Enter(Label); }
    ~Guard()
    {
        if (m_held)
            m_pool.Leave();
    }
    void Unlock()
    {
        if (m_held) {
            m_pool.Leave();
            m_held = false;
        }
    }

private:
    const TItemPoolBase &m_pool;
    bool m_held = true;
};

TItemPoolBase::TItemPoolBase(const QString &PoolName, int MaxItems, TClock *Clock)
    : m_poolName(PoolName.isEmpty() ? QStringLiteral("DMPool") : PoolName)
    , m_maxItems(MaxItems)
    , m_clock(Clock ? *Clock : TClock::System())
{
    // A pool without a timer still works: m_timer stays null, MaintenanceInterval reads 0, and
    // garbage collection runs only when AddNew or an outside caller asks for it.
    try {
        m_timer = std::make_unique<TTimerThread>([this] { PerformMaintenance(); });
    } catch (const std::exception &e) {
        Log(9, QStringLiteral("TItemPool: Unable to create Timer thread: ") + QString::fromUtf8(e.what()));
    }
    // Derived overrides are not live yet; the base hook does nothing.
    TItemPoolBase::RefreshSettings();
}

TItemPoolBase::~TItemPoolBase()
{
    Shutdown();
}

// Several destructor levels call this, and m_shutDown lets only the first call do the work. The
// timer goes before the members, so that maintenance does not start on a list being torn down.
void TItemPoolBase::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    Log(0, QStringLiteral("Destroy (%1)").arg(m_items.size()));
    if (m_timer) {
        m_timer->Terminate();
        m_timer.reset();
    }
    std::vector<TPoolMemberBase *> items;
    items.swap(m_items);
    for (TPoolMemberBase *m : items) {
        // This runs inside destructors, where an escaping exception would end the program, and one
        // failure must not keep the rest from being destroyed.
        try {
            DestroyPoolItem(m);
        } catch (...) {
        }
    }
}

void TItemPoolBase::Log(int Priority, const QString &Text) const
{
    DatabaseLog::Add(Priority, m_poolName + QLatin1Char('\t') + Text);
}

// Waits at most m_lockTimeout ms, then throws with both labels instead of hanging the caller. A
// thread may enter again while it holds the lock, but needs one Leave for each Enter.
void TItemPoolBase::Enter(const QString &Label) const
{
    const QString caller = m_poolName + QLatin1Char(':') + Label;
    if (!m_poolLock.tryLock(m_lockTimeout)) {
        QString holder;
        {
            QMutexLocker l(&m_holderLock);
            holder = m_holder;
        }
        const QString text = QStringLiteral("Unable to acquire Pool Critical Section, Owned Method=") + holder
                             + QStringLiteral(", Calling Method=") + caller;
        Log(9, text);
        throw TPoolException(text);
    }
    QMutexLocker l(&m_holderLock);
    m_holder = caller;
}

void TItemPoolBase::Leave() const
{
    {
        // Cleared before the unlock; the other way round it could wipe the label of the next
        // holder.
        QMutexLocker l(&m_holderLock);
        m_holder.clear();
    }
    m_poolLock.unlock();
}

void TItemPoolBase::SetIdleConnectionThreshold(int Secs)
{
    if (Secs == m_idleConnectionThreshold)
        return;
    m_idleConnectionThreshold = Secs;
    Log(0, QStringLiteral("IdleConnectionThreshold=%1").arg(Secs));
}

int TItemPoolBase::MaintenanceInterval() const
{
    return m_timer ? m_timer->Interval() : 0;
}

void TItemPoolBase::SetMaintenanceInterval(int Minutes)
{
    SetMaintenanceIntervalMs(Minutes * 60000);
}

void TItemPoolBase::SetMaintenanceIntervalMs(int Ms)
{
    if (m_timer)
        m_timer->SetInterval(Ms);
}

int TItemPoolBase::Count() const
{
    Guard g(*this, QStringLiteral("Count"));
    return static_cast<int>(m_items.size());
}

// The caller must hold the pool lock. Members that failed their test stay Locked until they are
// collected, so they count as active.
int TItemPoolBase::ActiveCountUnlocked() const
{
    int n = 0;
    for (const TPoolMemberBase *m : m_items)
        if (m->Locked)
            ++n;
    return n;
}

int TItemPoolBase::GetActiveCount() const
{
    Guard g(*this, QStringLiteral("GetActiveCount"));
    return ActiveCountUnlocked();
}

int TItemPoolBase::AverageTotalPoolCount() const
{
    return m_poolCountIterations > 0 ? static_cast<int>(m_runningTotalPoolCount / m_poolCountIterations) : 0;
}

int TItemPoolBase::AverageActivePoolCount() const
{
    return m_poolCountIterations > 0 ? static_cast<int>(m_runningActivePoolCount / m_poolCountIterations) : 0;
}

QString TItemPoolBase::HitPercentageText() const
{
    // Counts reused and newly added members, not grabs that end in a not-found error: 3 hits and 1
    // miss give "75.0%".
    const int total = m_poolHitCount + m_poolMissCount;
    if (total < 1)
        return QString();
    return QString::number(100.0 * m_poolHitCount / total, 'f', 1) + QLatin1Char('%');
}

// Samples follow additions and removals, not the clock, so the averages do not weigh how long the
// pool kept a size.
void TItemPoolBase::TakePoolSample()
{
    Guard g(*this, QStringLiteral("TakePoolSample"));
    m_runningTotalPoolCount += static_cast<qint64>(m_items.size());
    m_runningActivePoolCount += ActiveCountUnlocked();
    ++m_poolCountIterations;
}

bool TItemPoolBase::TagMatches(const QString &SearchTag, const QString &MemberTag)
{
    if (SearchTag.endsWith(QLatin1Char('*'))) {
        const QString prefix = SearchTag.left(SearchTag.size() - 1);
        if (!prefix.isEmpty())
            return MemberTag.startsWith(prefix, Qt::CaseInsensitive);
        // "*" alone has an empty prefix and so compares whole tags.
    }
    return SearchTag.compare(MemberTag, Qt::CaseInsensitive) == 0;
}

// Returns a member already marked Locked, or null. LockedMatch then tells a busy match from none
// at all; an empty Tag never sets it. The loop ends because each failed test makes one member
// Invalid, which later passes skip.
TPoolMemberBase *TItemPoolBase::FindItem(const QString &User, const QString &Tag, bool &LockedMatch)
{
    bool retested = false;
    for (;;) {
        TPoolMemberBase *found = nullptr;
        LockedMatch = false;
        // One reading stamps the take and ages the last test.
        const QDateTime now = m_clock.NowUtc();
        {
            Guard g(*this, QStringLiteral("Grab/FindItem"));
            for (TPoolMemberBase *m : m_items) {
                if (m->Invalid || m->Locked) {
                    if (m->Locked && !Tag.isEmpty() && TagMatches(Tag, m->Tag()))
                        LockedMatch = true;
                    continue;
                }
                if (!TagMatches(Tag, m->Tag()))
                    continue;
                m->Locked = true;
                ++m->LockCount;
                QMutexLocker fields(&m->m_fieldLock);
                m->LastAccessed = now;
                if (!User.isEmpty())
                    m->LastUser = User;
                LockedMatch = false;
                found = m;
                break;
            }
        }
        if (!found)
            return nullptr;
        // With the default 60 s, a member tested 30 s ago is returned untested and one tested 60 s
        // ago is tested again. After one failure in this call the age no longer counts, so the
        // next candidates are tested too.
        if (!retested && m_testThreshold > 0 && found->LastTestTime.isValid()
            && found->LastTestTime.msecsTo(now) < qint64(m_testThreshold) * 1000)
            return found;
        try {
            TestPoolItem(*found);
            found->LastTestTime = m_clock.NowUtc();
            return found;
        } catch (const std::exception &e) {
            // Kept locked so nobody takes it; garbage collection frees it first.
            found->Invalid = true;
            Log(1, QStringLiteral("Mark Bad Item: ") + QString::fromUtf8(e.what()));
            retested = true;
        }
    }
}

// CreateNew wins over a busy match: a member is added at once, and waiting for the busy one is
// left to DoGrabRetry. Without it the exception class tells busy from missing.
TPoolMemberBase *TItemPoolBase::DoGrab(const QString &User, const QString &Tag, const QString &Action, bool CreateNew)
{
    bool lockedMatch = false;
    if (TPoolMemberBase *m = FindItem(User, Tag, lockedMatch)) {
        {
            // Just stamped by the take: no second clock reading.
            QMutexLocker fields(&m->m_fieldLock);
            m->Action = Action;
        }
        ++m_poolHitCount;
        return m;
    }
    if (CreateNew) {
        TPoolMemberBase *m = AddNew(User, Tag);
        TakePoolSample();
        return m;
    }
    if (lockedMatch)
        throw TPoolExceptionUnlockedTagNotFound();
    throw TPoolExceptionTagNotFound();
}

// Starts without creation to give busy members a chance to come back. With RetryInterval 50 it
// sleeps five times, 250 ms in all, and on the sixth busy answer either throws or turns creation
// on.
TPoolMemberBase *TItemPoolBase::DoGrabRetry(const QString &User, const QString &Tag, const QString &Action,
                                            bool CreateNew, int RetryInterval)
{
    bool create = false;
    int waits = 0;
    for (;;) {
        try {
            TPoolMemberBase *m = DoGrab(User, Tag, Action, create);
            if (create)
                m->SetTag(Tag);
            return m;
        } catch (const TPoolExceptionUnlockedTagNotFound &) {
            if (waits < 5) {
                ++waits;
                m_clock.Sleep(RetryInterval);
                continue;
            }
            if (!CreateNew)
                throw;
            create = true;
        } catch (const TPoolExceptionTagNotFound &) {
            // No wait here: nobody holds a match that could be given back.
            if (!CreateNew)
                throw;
            create = true;
        }
    }
}

// Makes room, lists a locked member, then fills and tests it outside the lock. It is returned
// still Locked, and LastTestTime stays null here, so FindItem tests it on its first reuse.
TPoolMemberBase *TItemPoolBase::AddNew(const QString &User, const QString &Tag)
{
    int attempt = 0;
    for (;;) {
        int count;
        {
            Guard g(*this, QStringLiteral("Grab/Add Item"));
            count = static_cast<int>(m_items.size());
        }
        if (m_maxItems <= 0 || count < m_maxItems)
            break;
        if (PerformGarbageCollection())
            continue;
        ++attempt;
        if (attempt > 10) {
            TPoolExceptionMaxItemCount e;
            Log(2, e.Message());
            throw e;
        }
        // The waits grow from 500 ms to 5000 ms, 27.5 s over ten attempts, before the eleventh
        // throws.
        m_clock.Sleep(attempt * 500);
    }

    TPoolMemberBase *m = nullptr;
    {
        Guard g(*this, QStringLiteral("Grab/Add Item"));
        std::unique_ptr<TPoolMemberBase> created = NewMember();
        // Listed as Locked before its item exists, so it counts towards the limit and others see
        // it as busy while a slow connect runs.
        created->Locked = true;
        created->LastUser = User;
        created->m_tag = Tag;
        created->LastAccessed = m_clock.NowUtc();
        created->LockCount = 0;
        m = created.release();
        m_items.push_back(m);
        m_highestTotalPoolCount = std::max(m_highestTotalPoolCount, static_cast<int>(m_items.size()));
        m_highestActivePoolCount = std::max(m_highestActivePoolCount, ActiveCountUnlocked());
        ++m_poolMissCount;
    }
    try {
        CreatePoolItem(*m);
        TestPoolItem(*m);
    } catch (...) {
        {
            Guard g(*this, QStringLiteral("Grab/Add Item"));
            std::erase(m_items, m);
        }
        DestroyPoolItem(m);
        throw;
    }
    return m;
}

// After a plain release another thread may take the member at once, so it must not be touched past
// that point. LastAccessed is not stamped here: idle time runs from the last take or SetAction.
void TItemPoolBase::DoRelease(TPoolMemberBase *Member, bool FreeItem)
{
    if (!Member)
        throw TPoolException(m_poolName + QStringLiteral(".Release: Member not assigned"));
    try {
        QString note;
        if (FreeItem) {
            Guard g(*this, QStringLiteral("Release"));
            if (Member->Locked)
                Member->Locked = false;
            else
                note = QStringLiteral("Release Unlocked Item ") + Member->CurrentLastUser();
            std::erase(m_items, Member);
            g.Unlock();
            DestroyPoolItem(Member);
            TakePoolSample();
        } else {
            if (Member->Locked)
                Member->Locked = false;
            else
                note = QStringLiteral("Release Unlocked Item ") + Member->CurrentLastUser();
        }
        if (!note.isEmpty())
            Log(1, note);
    } catch (Exception &e) {
        e.SetMessage(e.Message() + QStringLiteral(" ItemPool.Release()"));
        throw;
    }
}

// Destroys one member per call, even for a prefix tag. FindItem marks it Locked first, as
// DoRelease expects, and may test it; a busy match is logged just like a missing one.
void TItemPoolBase::ReleaseTag(const QString &Tag)
{
    bool lockedMatch = false;
    if (TPoolMemberBase *m = FindItem(QString(), Tag, lockedMatch))
        DoRelease(m, true);
    else
        Log(1, QStringLiteral("Attempt to Release Item not in pool"));
}

int TItemPoolBase::FreeTagged(const QString &Tag)
{
    return FreeMatching([&](const TPoolMemberBase &m) { return TagMatches(Tag, m.Tag()); });
}

int TItemPoolBase::FreeAll()
{
    return FreeMatching([](const TPoolMemberBase &) { return true; });
}

// With two free members and one taken that match, the two are destroyed and 1 is returned. Match
// runs under the pool lock, so it must not block.
int TItemPoolBase::FreeMatching(const std::function<bool(const TPoolMemberBase &)> &Match)
{
    std::vector<TPoolMemberBase *> chosen;
    int taken = 0;
    {
        Guard g(*this, QStringLiteral("FreeMatching"));
        for (TPoolMemberBase *m : m_items) {
            if (!Match(*m))
                continue;
            // Members marked Invalid by FindItem are Locked as well, so they count here and are
            // left to garbage collection.
            if (m->Locked) {
                ++taken;
                Log(1, QStringLiteral("Free: Item in use ") + FormatTag(*m) + QLatin1Char(' ') + m->CurrentLastUser()
                           + QLatin1Char(' ') + m->CurrentAction());
                continue;
            }
            chosen.push_back(m);
        }
        std::erase_if(m_items, [&](TPoolMemberBase *m) { return std::find(chosen.begin(), chosen.end(), m) != chosen.end(); });
    }
    // Nobody can reach the chosen members any more: destroy them unlocked.
    for (TPoolMemberBase *m : chosen) {
        Log(0, QStringLiteral("Freeing Pool Item ") + FormatTag(*m));
        try {
            DestroyPoolItem(m);
        } catch (const std::exception &e) {
            Log(2, QStringLiteral("FreeMatching Error: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!chosen.empty())
        TakePoolSample();
    return taken;
}

// Removes at most one member per call and returns false when nothing qualifies. Invalid members go
// first, whatever their idle time and without asking CanFreePoolItem.
bool TItemPoolBase::PerformGarbageCollection()
{
    TPoolMemberBase *chosen = nullptr;
    {
        Guard g(*this, QStringLiteral("PerformGarbageCollection"));
        const QDateTime now = m_clock.NowUtc();
        for (TPoolMemberBase *m : m_items) {
            if (m->Invalid) {
                chosen = m;
                break;
            }
        }
        if (!chosen) {
            for (TPoolMemberBase *m : m_items) {
                // A member exactly at the threshold stays: with 1800 s, idle times of 1800, 2000
                // and 2500 s leave two candidates, and the one idle for 2500 s is freed.
                if (m->Locked || m->CurrentLastAccessed().msecsTo(now) <= qint64(m_idleConnectionThreshold) * 1000)
                    continue;
                if (!CanFreePoolItem(*m))
                    continue;
                if (!chosen || m->LastAccessed < chosen->LastAccessed)
                    chosen = m;
            }
        }
        if (!chosen)
            return false;
        std::erase(m_items, chosen);
    }
    Log(0, QStringLiteral("Freeing Pool Item ") + FormatTag(*chosen) + QLatin1Char(' ')
               + QString::number(chosen->LockCount) + QLatin1Char(' ')
               + chosen->LastAccessed.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    try {
        DestroyPoolItem(chosen);
    } catch (const std::exception &e) {
        Log(2, QStringLiteral("PerformGarbageCollection Error: ") + QString::fromUtf8(e.what()));
        throw;
    }
    return true;
}

void TItemPoolBase::PerformMaintenance()
{
    const int count = Count();
    if (count > 0) {
        Log(0, QStringLiteral("Start PerformMaintenance, Max Iterations=%1, PoolCount=%2")
                   .arg(m_maintenanceIterations)
                   .arg(count));
        // At the default of 3 per run, ten idle members need four runs.
        for (int i = 0; i < m_maintenanceIterations; ++i)
            if (!PerformGarbageCollection())
                break;
        Log(0, QStringLiteral("Finish PerformMaintenance"));
    }
    RefreshSettings();
}

TPoolMemberBase *TItemPoolBase::MemberAtBase(int Index) const
{
    Guard g(*this, QStringLiteral("MemberAt"));
    if (Index < 0 || Index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(Index)];
}

QJsonObject TItemPoolBase::GetItemStatusJSON(const TPoolMemberBase &Member) const
{
    QJsonObject o;
    o.insert(QStringLiteral("Duration"), qRound64(Member.CurrentLastAccessed().msecsTo(m_clock.NowUtc()) / 1000.0));
    o.insert(QStringLiteral("Status"), Member.Locked ? QStringLiteral("Locked") : QString());
    o.insert(QStringLiteral("LockCount"), Member.LockCount);
    o.insert(QStringLiteral("Tag"), FormatTag(Member));
    o.insert(QStringLiteral("Last User"), Member.CurrentLastUser());
    o.insert(QStringLiteral("Last Action"), Member.CurrentAction());
    return o;
}

namespace
{
// JSON objects sort their keys; the status text keeps the pairs in the order
// operators read them.
void AppendPair(QByteArray &Out, const QString &Key, const QJsonValue &Value)
{
    if (!Out.endsWith('{'))
        Out += ',';
    // Wrapping the pair in an array leaves the escaping to Qt. For LockCount 3 the text becomes
    // "LockCount",3 and the comma at index 11 gives way to a colon. The key must not contain a
    // quote followed by a comma, or the split would come too early.
    QJsonArray wrap{QJsonValue(Key), Value};
    QByteArray text = QJsonDocument(wrap).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2); // "key",value
    const int comma = text.indexOf("\",") + 1;
    Out += text.left(comma) + ':' + text.mid(comma + 1);
}

// Keys that Order does not name are left out, so a pair added by an override of GetItemStatusJSON
// shows only if ItemOrder lists it.
void AppendObject(QByteArray &Out, const QJsonObject &O, const QStringList &Order)
{
    Out += '{';
    for (const QString &k : Order)
        if (O.contains(k))
            AppendPair(Out, k, O.value(k));
    Out += '}';
}

const QStringList StatusOrder = {QStringLiteral("Name"),          QStringLiteral("TotalCount"),
                                 QStringLiteral("TotalAverage"),  QStringLiteral("TotalHighest"),
                                 QStringLiteral("ActiveCount"),   QStringLiteral("ActiveAverage"),
                                 QStringLiteral("ActiveHighest"), QStringLiteral("HitPercentage")};
const QStringList ItemOrder = {QStringLiteral("Duration"),  QStringLiteral("Status"),
                               QStringLiteral("LockCount"), QStringLiteral("Tag"),
                               QStringLiteral("Last User"), QStringLiteral("Last Action")};
}

QJsonObject TItemPoolBase::StatusJSON() const
{
    return QJsonDocument::fromJson(StatusJSONText()).object();
}

QByteArray TItemPoolBase::StatusJSONText() const
{
    QByteArray out;
    WriteStatus(out);
    return out;
}

void TItemPoolBase::WriteStatus(QByteArray &Out) const
{
    Guard g(*this, QStringLiteral("DumpPoolItems"));
    QJsonObject head;
    head.insert(QStringLiteral("Name"), m_poolName);
    head.insert(QStringLiteral("TotalCount"), static_cast<int>(m_items.size()));
    head.insert(QStringLiteral("TotalAverage"), AverageTotalPoolCount());
    head.insert(QStringLiteral("TotalHighest"), m_highestTotalPoolCount);
    head.insert(QStringLiteral("ActiveCount"), ActiveCountUnlocked());
    head.insert(QStringLiteral("ActiveAverage"), AverageActivePoolCount());
    head.insert(QStringLiteral("ActiveHighest"), m_highestActivePoolCount);
    const QString hits = HitPercentageText();
    head.insert(QStringLiteral("HitPercentage"), hits.isEmpty() ? QJsonValue(0) : QJsonValue(hits));
    AppendObject(Out, head, StatusOrder);
    if (m_items.empty())
        return;
    // Cuts the closing brace so that the Items array joins the same object; an empty pool has no
    // Items key.
    Out.chop(1);
    Out += ",\"Items\":[";
    bool first = true;
    for (const TPoolMemberBase *m : m_items) {
        if (!first)
            Out += ',';
        first = false;
        AppendObject(Out, GetItemStatusJSON(*m), ItemOrder);
    }
    Out += "]}";
}

// An override fills the item; with this one the taker gets the member without it and creates it.
void TItemPoolBase::CreatePoolItem(TPoolMemberBase &)
{
}

// An override rejects a member by throwing; returning means it can be handed out.
void TItemPoolBase::TestPoolItem(TPoolMemberBase &)
{
}

// An override frees the item first and must still end here, or the member itself leaks.
void TItemPoolBase::DestroyPoolItem(TPoolMemberBase *Member)
{
    delete Member;
}

// Asked under the pool lock, and only for free members past the idle threshold.
bool TItemPoolBase::CanFreePoolItem(const TPoolMemberBase &)
{
    return true;
}

void TItemPoolBase::RefreshSettings()
{
}

QString TItemPoolBase::FormatTag(const TPoolMemberBase &Member) const
{
    return Member.Tag();
}
