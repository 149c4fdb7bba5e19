#include "platform/sql/TSqlStatementCache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <set>

namespace {

std::atomic<quint64> g_generation{0};

// Caches whose entries any thread may free, for SchemaChanged.
std::mutex &RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::set<TSqlStatementCache *> &Registry()
{
    static std::set<TSqlStatementCache *> caches;
    return caches;
}

} // namespace

TSqlStatementCache::TSqlStatementCache(int capacity, bool anyThread)
    : m_capacity(qMax(0, capacity)), m_anyThread(anyThread), m_generation(g_generation.load())
{
    if (m_anyThread) {
        std::lock_guard lock(RegistryLock());
        Registry().insert(this);
    }
}

TSqlStatementCache::~TSqlStatementCache()
{
    if (m_anyThread) {
        std::lock_guard lock(RegistryLock());
        Registry().erase(this);
    }
    Clear();
}

void TSqlStatementCache::TakeAll(TEntries &out)
{
    for (auto &item : m_lru)
        out.push_back(std::move(item.second));
    m_lru.clear();
    m_index.clear();
}

void TSqlStatementCache::TakeIfOutdated(TEntries &out)
{
    const quint64 now = g_generation.load();
    if (m_generation == now)
        return;
    TakeAll(out);
    m_generation = now;
}

TSqlStatementCache::TKey TSqlStatementCache::KeyOf(const QString &sql)
{
    // An entry holds its text, so the same characters at the same place are
    // the same text: found by that place before the whole text is hashed.
    // Four places share a set, the latest first: a save runs a score of
    // statements, and texts that met in one slot hashed each other out on
    // every row.
    constexpr size_t kSets = 32;
    constexpr size_t kWays = 4;
    thread_local std::array<std::array<TKey, kWays>, kSets> kept;
    const quint64 place = quint64(reinterpret_cast<quintptr>(sql.constData()));
    std::array<TKey, kWays> &set = kept[size_t((place * 0x9E3779B97F4A7C15ull) >> 59)]; // 5 bits: kSets
    size_t way = 0;
    for (; way < kWays; ++way) {
        const TKey &k = set[way];
        if (k.Sql.constData() == sql.constData() && k.Sql.size() == sql.size() && !sql.isNull())
            break;
    }
    if (way == kWays) {
        way = kWays - 1;
        set[way].Sql = sql;
        set[way].Hash = qHash(sql, 0);
    }
    std::rotate(set.begin(), set.begin() + way, set.begin() + way + 1);
    return set[0];
}

std::unique_ptr<TSqlStatementCache::TEntry> TSqlStatementCache::Take(const QString &sql)
{
    const TKey key = KeyOf(sql);
    TEntries freed; // freed after the lock: that calls the engine
    std::unique_ptr<TEntry> found;
    {
        std::lock_guard lock(m_lock);
        TakeIfOutdated(freed);
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            found = std::move(it.value()->second);
            m_lru.erase(it.value());
            m_index.erase(it);
            ++m_reused;
        }
    }
    return found;
}

void TSqlStatementCache::Put(const QString &sql, std::unique_ptr<TEntry> entry)
{
    const TKey key = KeyOf(sql);
    TEntries freed;
    {
        std::lock_guard lock(m_lock);
        TakeIfOutdated(freed);
        if (m_capacity == 0 || m_index.contains(key)) {
            freed.push_back(std::move(entry));
        } else {
            m_lru.emplace_front(key, std::move(entry));
            m_index.insert(key, m_lru.begin());
            while (int(m_lru.size()) > m_capacity) {
                m_index.remove(m_lru.back().first);
                freed.push_back(std::move(m_lru.back().second));
                m_lru.pop_back();
            }
        }
    }
}

void TSqlStatementCache::Clear()
{
    TEntries freed;
    std::lock_guard lock(m_lock);
    TakeAll(freed);
}

TSqlStatementCacheStats TSqlStatementCache::Stats() const
{
    std::lock_guard lock(m_lock);
    TSqlStatementCacheStats s;
    s.Cached = int(m_lru.size());
    s.Prepared = m_prepared;
    s.Reused = m_reused;
    return s;
}

quint64 TSqlStatementCache::SchemaGeneration()
{
    return g_generation.load();
}

void TSqlStatementCache::SchemaChanged()
{
    ++g_generation;
    // Freed after the locks: freeing waits for a statement another thread
    // runs on the same attachment, and must not hold up other connections.
    TEntries freed;
    std::lock_guard lock(RegistryLock());
    for (TSqlStatementCache *c : Registry()) {
        std::lock_guard cacheLock(c->m_lock);
        c->TakeIfOutdated(freed);
    }
}

bool TSqlStatementCache::ChangesSchema(const QString &sql)
{
    static const QLatin1StringView kData[] = {
        QLatin1StringView("SELECT"),    QLatin1StringView("INSERT"),  QLatin1StringView("UPDATE"),
        QLatin1StringView("DELETE"),    QLatin1StringView("MERGE"),   QLatin1StringView("WITH"),
        QLatin1StringView("EXECUTE"),   QLatin1StringView("VALUES"),  QLatin1StringView("SAVEPOINT"),
        QLatin1StringView("RELEASE"),   QLatin1StringView("ROLLBACK"), QLatin1StringView("COMMIT"),
        QLatin1StringView("SET"),       QLatin1StringView("SHOW"),    QLatin1StringView("EXPLAIN"),
        QLatin1StringView("CALL"),      QLatin1StringView("LOCK"),    QLatin1StringView("TRUNCATE"),
        QLatin1StringView("TABLE"),     QLatin1StringView("FETCH"),   QLatin1StringView("BEGIN"),
        QLatin1StringView("START"),
    };
    // The first word, past blanks, comments and opening brackets.
    qsizetype i = 0;
    const qsizetype n = sql.size();
    for (;;) {
        while (i < n && (sql[i].isSpace() || sql[i] == u'('))
            ++i;
        if (QStringView(sql).mid(i, 2) == QLatin1StringView("--")) {
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (QStringView(sql).mid(i, 2) == QLatin1StringView("/*")) {
            const qsizetype end = sql.indexOf(QLatin1StringView("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < n && sql[j].isLetter())
        ++j;
    if (j == i)
        return false;
    // Asked for every statement prepared: compared in place, without an upper-cased copy.
    const QStringView word = QStringView(sql).mid(i, j - i);
    for (const QLatin1StringView &d : kData)
        if (word.size() == d.size() && word.compare(d, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}
