/*
 * Rewrites named parameters in SQL text into engine placeholders and remembers the results. One
 * left-to-right scan copies quoted text, comments and casts as they stand and replaces the names
 * it meets outside them. Parse and ParseApart run that scan each time, while ParseCached looks
 * first in a table of the calling thread, then in a hash shared under a mutex, and scans only when
 * both miss. Results are handed out by value, so a caller keeps its own when a cache entry is
 * replaced.
 */
#include "platform/sql/SqlParamParser.h"
#include "platform/sql/SqlParamParserApart.h"
#include "platform/sql/TSqlStatementCache.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace {

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// Tested on the character before a ':' or '$' as well, so a sign inside a word, as in a$b$c, opens
// nothing.
bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

SqlParamParser::TParsedSql ParseText(const QString &sql, TSqlEngine engine, bool eachOccurrence)
{
    using namespace SqlParamParser;
    TParsedSql out;
    out.ChangesSchema = TSqlStatementCache::ChangesSchema(sql);
    QString text;
    text.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    // Each branch below must move i forward, through this copy or directly, or the loop would not
    // end.
    auto copyUntil = [&](int end) {
        text += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    // A doubled quote is an escaped one and stays inside: 'it''s :A' is copied
                    // whole and :A is no parameter.
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(qMin(n, j + 1));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            copyUntil(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == QLatin1Char('$') && engine == TSqlEngine::PostgreSQL
                   && (i == 0 || !IsNameChar(sql[i - 1]))) {
            // $tag$ ... $tag$
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            // $$ has an empty tag and skips the digit test; $1$ opens nothing, since a tag cannot
            // start with a digit.
            if (j < n && sql[j] == QLatin1Char('$') && !(j > i + 1 && sql[i + 1].isDigit())) {
                const QString tag = sql.mid(i, j - i + 1);
                int end = sql.indexOf(tag, j + 1);
                copyUntil(end < 0 ? n : end + tag.size());
            } else {
                copyUntil(i + 1);
            }
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            // Both colons go together, else the second one of x::int would start a parameter INT.
            copyUntil(i + 2);
        } else if (c == QLatin1Char(':') && i + 1 < n && IsNameStart(sql[i + 1])
                   && (i == 0 || !IsNameChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && IsNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1).toUpper();
            int idx = out.Names.indexOf(name);
            if (idx < 0) {
                idx = out.Names.size();
                out.Names << name;
            }
            // One entry per occurrence: ":A + :B + :a" gives Names A, B and Placeholders 0, 1, 0.
            // The PostgreSQL text becomes "$1 + $2 + $1", or "$1 + $2 + $3" with eachOccurrence.
            out.Placeholders << idx;
            if (engine == TSqlEngine::Firebird)
                text += QLatin1Char('?');
            else
                text += QStringLiteral("$%1").arg(eachOccurrence ? out.Placeholders.size() : idx + 1);
            i = j;
        } else {
            copyUntil(i + 1);
        }
    }
    out.Text = text.toUtf8();
    return out;
}

} // namespace

SqlParamParser::TParsedSql SqlParamParser::Parse(const QString &sql, TSqlEngine engine)
{
    return ParseText(sql, engine, false);
}

SqlParamParser::TParsedSql SqlParamParser::ParseApart(const QString &sql)
{
    return ParseText(sql, TSqlEngine::PostgreSQL, true);
}

namespace {

// Parse through a bounded cache that every thread shares.
SqlParamParser::TParsedSql ParseShared(const QString &sql, TSqlEngine engine)
{
    constexpr qsizetype kEntries = 512;
    static QMutex lock;
    static QHash<QPair<int, QString>, SqlParamParser::TParsedSql> cache;
    const QPair<int, QString> key(int(engine), sql);
    {
        QMutexLocker guard(&lock);
        const auto hit = cache.constFind(key);
        if (hit != cache.constEnd())
            return *hit;
    }
    // Parsed outside the lock, so other threads need not wait. Two threads may parse the same text
    // at once; the later insert replaces an equal result.
    SqlParamParser::TParsedSql parsed = SqlParamParser::Parse(sql, engine);
    QMutexLocker guard(&lock);
    // A full cache is emptied whole, which bounds it to 512 entries without tracking their use.
    if (cache.size() >= kEntries)
        cache.clear();
    cache.insert(key, parsed);
    return parsed;
}

} // namespace

SqlParamParser::TParsedSql SqlParamParser::ParseCached(const QString &sql, TSqlEngine engine)
{
    // Long texts (key lists) rarely repeat and would crowd the cache.
    constexpr qsizetype kLongestKept = 4096;
    if (sql.size() > kLongestKept)
        return Parse(sql, engine);
    // A module's statement comes back with the same shared text for every
    // saved row: the thread's recent texts are found by their characters'
    // address (one slot per address) before the whole text is hashed. An
    // entry holds its text, so the address stays its own.
    struct TRecent
    {
        QString Sql;
        int Engine = -1;
        TParsedSql Parsed;
    };
    constexpr size_t kSlots = 128;
    thread_local std::unique_ptr<TRecent[]> recent;
    if (!recent)
        recent = std::make_unique<TRecent[]>(kSlots);
    const quint64 key = quint64(reinterpret_cast<quintptr>(sql.constData())) ^ quint64(engine);
    // Multiplying spreads the address into the high bits and shifting by 57 leaves 0 to 127, so
    // kSlots and the shift must change together.
    TRecent &r = recent[size_t((key * 0x9E3779B97F4A7C15ull) >> 57)]; // 7 bits: kSlots
    if (r.Engine == int(engine) && r.Sql.constData() == sql.constData() && r.Sql.size() == sql.size() && !sql.isNull())
        return r.Parsed;
    TParsedSql parsed = ParseShared(sql, engine);
    // The slot matches no engine while its fields are replaced, so a half-filled entry stays a
    // miss.
    r.Engine = -1;
    r.Parsed = parsed;
    r.Sql = sql;
    r.Engine = int(engine);
    return parsed;
}
