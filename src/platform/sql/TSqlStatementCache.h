#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <list>
#include <memory>
#include <mutex>
#include <vector>

// What a connection's statement cache holds and has done.
struct TSqlStatementCacheStats
{
    int Cached = 0;      // prepared statements kept, not in use
    qint64 Prepared = 0; // texts the server was asked to prepare
    qint64 Reused = 0;   // Prepare calls served from the cache
};

// Prepared statements of one server session, kept by statement text for the
// next Prepare of the same text. A statement is taken out while a
// TSqlStatement uses it and comes back when that one goes; beyond the
// capacity the least recently used one is freed.
//
// A schema change made through the layer anywhere in the process
// (SchemaChanged) empties every cache: at once where the engine lets another
// thread free statements (a Firebird statement keeps the tables it reads
// from being dropped), else at the cache's next use.
class TSqlStatementCache
{
public:
    // The engine's side of one prepared statement; destroying it frees that.
    class TEntry
    {
    public:
        virtual ~TEntry() = default;
    };

    // anyThread: entries may be freed from any thread.
    TSqlStatementCache(int capacity, bool anyThread);
    ~TSqlStatementCache();
    TSqlStatementCache(const TSqlStatementCache &) = delete;
    TSqlStatementCache &operator=(const TSqlStatementCache &) = delete;

    // The entry kept for the text, taken out of the cache; null when none.
    std::unique_ptr<TEntry> Take(const QString &sql);
    // Keeps the entry as the most recent one (freed at once when the
    // capacity is 0 or the text is kept already).
    void Put(const QString &sql, std::unique_ptr<TEntry> entry);
    // Counts a text the caller had the server prepare.
    void NotePrepared() { ++m_prepared; }
    // Frees every entry kept.
    void Clear();
    TSqlStatementCacheStats Stats() const;
    int Capacity() const { return m_capacity; }

    // True for texts that change the schema (CREATE, ALTER, DROP, GRANT ...):
    // anything but queries, data changes, procedure calls and transaction
    // control. They are never kept.
    static bool ChangesSchema(const QString &sql);
    // Puts every cache of the process out of date.
    static void SchemaChanged();
    // Counts the schema changes made through the layer in this process.
    static quint64 SchemaGeneration();

private:
    // A text with its hash. The same few texts come back for every save, and
    // a statement's hundreds of characters cost more to hash than the rest
    // of a look-up: a text met lately has its hash found by its place.
    struct TKey
    {
        QString Sql;
        size_t Hash = 0;
        bool operator==(const TKey &Other) const
        {
            return Hash == Other.Hash && Sql.size() == Other.Sql.size() &&
                   (Sql.constData() == Other.Sql.constData() || Sql == Other.Sql);
        }
        friend size_t qHash(const TKey &Key, size_t Seed = 0) noexcept { return Key.Hash ^ Seed; }
    };
    static TKey KeyOf(const QString &sql);

    using TEntries = std::vector<std::unique_ptr<TEntry>>;
    using TList = std::list<std::pair<TKey, std::unique_ptr<TEntry>>>;

    // Under m_lock: moves every entry into out, or only the outdated ones.
    void TakeAll(TEntries &out);
    void TakeIfOutdated(TEntries &out);

    mutable std::mutex m_lock;
    TList m_lru; // most recent first
    QHash<TKey, TList::iterator> m_index;
    const int m_capacity;
    const bool m_anyThread;
    quint64 m_generation;
    qint64 m_prepared = 0;
    qint64 m_reused = 0;
};
