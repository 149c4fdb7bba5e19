/*
 * Collects log lines from many threads and writes them out from one. The Add methods stamp a line
 * and pass it to keep(), which copies it to a short recent queue and a pending queue, with a
 * second pair for critical lines, and calls the listeners. Text is mostly joined, masked or built
 * only in Line::resolved(), when a snapshot, listener or flush reads it. Flush() empties the
 * pending queues into the files. Each queue has its own lock, and no lock on a queue is held while
 * text is resolved or written.
 */
#include "foundation/log/DebugLog.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/log/LogMasking.h"
#include "foundation/text/Misc.h"
#include "foundation/system/MiscSystem.h"
#include "platform/TClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <chrono>
#include <limits>
#include <cstdio>

namespace
{
const QString kCrLf = QStringLiteral("\r\n");
constexpr auto kWriteInterval = std::chrono::milliseconds(5000);
constexpr int kWriteAttempts = 3;
} // namespace

TDebugLog::TDebugLog()
{
    // Made first so that it is destroyed after a process-wide log, whose
    // last flush at exit still reads the clock.
    (void)TClock::System();
}

TDebugLog::~TDebugLog()
{
    // The writer exists only after the log has been enabled once. A log that never was enabled
    // drops its pending lines here.
    if (m_writer.joinable()) {
        {
            // Setting the flag under the lock keeps the signal from falling between the writer's
            // check and its wait, which would delay the join by up to a full interval.
            std::lock_guard<std::mutex> l(m_stopLock);
            m_stop = true;
        }
        m_stopSignal.notify_all();
        m_writer.join(); // the writer flushes once more on its way out
    }
}

// Formatted by hand: Qt's locale-based formatting is gone during the last
// flush at program exit, and a log call should stay cheap.
QString TDebugLog::Timestamp(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(),
                          t.minute(), t.second(), t.msec());
    const int offset = local.offsetFromUtc();
    if (offset == 0) {
        std::snprintf(buf + n, sizeof buf - size_t(n), "Z");
    } else {
        // The sign is printed separately, so the division works on a positive number: -12600
        // seconds give 210 minutes and "-03:30".
        const int minutes = std::abs(offset) / 60;
        std::snprintf(buf + n, sizeof buf - size_t(n), "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return QString::fromLatin1(buf);
}

static QString fileDate(const QDate &d)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(buf);
}

QDateTime TDebugLog::now() const
{
    const TClock *clock = m_clock.load();
    return clock ? clock->Now() : TClock::System().Now();
}

TDebugLog::Stamp TDebugLog::stampNow() const
{
    Stamp stamp;
    // With a clock set, the text is made now, since the clock may be replaced before the line is
    // read.
    if (m_clock.load()) {
        stamp.fixed = Timestamp(now());
        return stamp;
    }
    // The local offset asked once a minute per thread: reading the time zone
    // costs a file check on every call, and offsets only change on whole
    // minutes.
    struct TOffsetCache
    {
        qint64 Minute = std::numeric_limits<qint64>::min();
        int OffsetSecs = 0;
    };
    thread_local TOffsetCache cache;
    const qint64 utcMs = QDateTime::currentMSecsSinceEpoch();
    // Rounds down for times before 1970 too: -1 ms belongs to minute -1, where plain division
    // would give 0.
    const qint64 minute = utcMs >= 0 ? utcMs / 60000 : (utcMs - 59999) / 60000;
    if (minute != cache.Minute) {
        // Asks for the offset at the start of the minute: 125000 ms is minute 2, looked up at
        // 120000 ms.
        cache.OffsetSecs = QDateTime::fromMSecsSinceEpoch(minute * 60000, Qt::LocalTime).offsetFromUtc();
        cache.Minute = minute;
    }
    stamp.utcMs = utcMs;
    stamp.offsetSecs = cache.OffsetSecs;
    return stamp;
}

// Works out date and time by plain arithmetic from the stored offset, so reading a line needs no
// time-zone look-up. The result must match what Timestamp() writes.
QString TDebugLog::Stamp::text() const
{
    if (!fixed.isEmpty())
        return fixed;
    const qint64 localMs = utcMs + qint64(offsetSecs) * 1000;
    const qint64 dayMs = qint64(86400) * 1000;
    // Rounds down, so msOfDay is never negative: a local time of -1 ms gives day -1 and 86399999
    // ms.
    const qint64 day = localMs >= 0 ? localMs / dayMs : (localMs - dayMs + 1) / dayMs;
    const int msOfDay = int(localMs - day * dayMs);
    // Day 0 is 1 January 1970, which is Julian day 2440588.
    const QDate d = QDate::fromJulianDay(day + 2440588);
    // The buffer has room for four year digits only; other years take the slower Timestamp().
    if (d.year() < 1000 || d.year() > 9999)
        return Timestamp(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime));
    // "yyyy-MM-ddTHH:mm:ss.zzz" and "Z" or "+hh:mm", digit by digit.
    char16_t buf[29];
    int n = 0;
    // Fills the digits from the right and pads with zeros, then moves n past them.
    auto put = [&](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[n + i] = char16_t(u'0' + value % 10);
        n += digits;
    };
    put(d.year(), 4);
    buf[n++] = u'-';
    put(d.month(), 2);
    buf[n++] = u'-';
    put(d.day(), 2);
    buf[n++] = u'T';
    // For 45296789 ms the four steps give 12, 34, 56 and 789, written as 12:34:56.789.
    put(msOfDay / 3600000, 2);
    buf[n++] = u':';
    put(msOfDay / 60000 % 60, 2);
    buf[n++] = u':';
    put(msOfDay / 1000 % 60, 2);
    buf[n++] = u'.';
    put(msOfDay % 1000, 3);
    if (offsetSecs == 0) {
        buf[n++] = u'Z';
    } else {
        const int minutes = std::abs(offsetSecs) / 60;
        buf[n++] = offsetSecs < 0 ? u'-' : u'+';
        put(minutes / 60, 2);
        buf[n++] = u':';
        put(minutes % 60, 2);
    }
    return QString(reinterpret_cast<const QChar *>(buf), n);
}

// Turns a kept line into its final text. A deferred line is built once and remembered; a stamped
// one is joined anew on each read; a line that is neither already holds its full text.
QString TDebugLog::Line::resolved() const
{
    if (later) {
        // Copies of the line in several queues share one Deferred, so two threads may read it at
        // once. The second waits here and then finds the text built. The prefix was masked by the
        // caller, so only the built text is masked.
        std::lock_guard<std::mutex> l(later->lock);
        if (!later->built) {
            later->text = later->stamp.text() + u'\t' + later->prefix + LogMasking::MaskSecrets(later->build());
            later->built = true;
            later->prefix.clear();
        }
        return later->text;
    }
    if (!stamped)
        return text;
    // Prefix and text are joined before masking, so a secret that runs across the join is seen
    // whole.
    return stamp.text() + u'\t' + (mask ? LogMasking::MaskSecrets(prefix + text) : prefix + text);
}

// Appends a line and, at the bound, drops the oldest. A bound of 0 means no limit. Only one line
// goes per call, so a queue already above its bound stops growing but does not shrink.
void TDebugLog::push(Queue &q, Line line, size_t bound)
{
    // A line dropped for the bound is freed after the lock: a deferred one
    // may hold a row's values.
    Line dropped;
    std::lock_guard<std::mutex> l(q.lock);
    if (bound > 0 && q.lines.size() >= bound) {
        dropped = std::move(q.lines.front());
        q.lines.pop_front();
    }
    q.lines.push_back(std::move(line));
}

QStringList TDebugLog::snapshot(const Queue &q)
{
    // Copies the lines under the lock and resolves them after it. Building a deferred text may be
    // slow or may log a line itself, which would need the same lock.
    std::vector<Line> lines;
    {
        std::lock_guard<std::mutex> l(q.lock);
        lines.assign(q.lines.begin(), q.lines.end());
    }
    QStringList texts;
    texts.reserve(qsizetype(lines.size()));
    for (const Line &line : lines)
        texts << line.resolved();
    return texts;
}

void TDebugLog::Add(const QString &msg, bool critical)
{
    AddPriority(msg, critical ? CriticalPriority : 0);
}

void TDebugLog::AddPriority(const QString &msg, int priority, const QString &prefix)
{
    if (!Keeps(priority))
        return;
    Line line(msg);
    line.prefix = prefix;
    line.stamp = stampNow();
    line.stamped = true;
    // Masking is left to resolved(), so kept text must leave the log only through that method.
    line.mask = true;
    keep(std::move(line), priority);
}

void TDebugLog::AddMaskedPriority(const QString &maskedMsg, int priority, const QString &maskedPrefix)
{
    if (!Keeps(priority))
        return;
    // A statement's text runs to hundreds of characters and is mostly
    // dropped unread: joined to its stamp only when read.
    Line line(maskedMsg);
    // The mask flag stays false, because message and prefix arrive masked.
    line.prefix = maskedPrefix;
    line.stamp = stampNow();
    line.stamped = true;
    keep(std::move(line), priority);
}

void TDebugLog::AddDeferredPriority(std::function<QString()> build, int priority, const QString &maskedPrefix)
{
    if (!Keeps(priority) || !build)
        return;
    keepDeferred(std::make_shared<DeferredOf<std::function<QString()>>>(std::move(build)), priority, maskedPrefix);
}

void TDebugLog::keepDeferred(std::shared_ptr<Deferred> later, int priority, const QString &maskedPrefix)
{
    Line line;
    // Stamp and prefix are set before keep() makes the object visible to other threads, so no lock
    // is needed yet.
    later->stamp = stampNow();
    later->prefix = maskedPrefix;
    line.later = std::move(later);
    keep(std::move(line), priority);
}

// Puts a line into the queues and calls the listeners on the calling thread. Only a priority of
// exactly CriticalPriority reaches the critical queues, and such a line goes to the standard ones
// as well.
void TDebugLog::keep(Line line, int priority)
{
    std::vector<TDebugListenerProc> listeners;
    if (m_listenerCount.load(std::memory_order_acquire) > 0) {
        // The list is copied so that listeners run without the settings lock; one that registers
        // or unregisters would otherwise block on it.
        std::lock_guard<std::mutex> l(m_settingsLock);
        listeners = m_listeners;
    }
    // A listener sees every line as it comes: nothing is left for later then.
    if (!listeners.empty() && (line.later || line.stamped))
        line = Line(line.resolved());
    // While enabled, nothing may be dropped, as the writer empties the queue. While disabled
    // nothing does, so the limit applies.
    const size_t pendingBound = m_enabled.load() ? 0 : m_pendingLimit.load();
    if (priority == CriticalPriority) {
        push(m_pendingCritical, line, pendingBound);
        push(m_recentCritical, line, RecentLimit);
    }
    push(m_pending, line, pendingBound);
    if (listeners.empty()) {
        push(m_recent, std::move(line), RecentLimit);
        return;
    }
    push(m_recent, line, RecentLimit);
    for (TDebugListenerProc listener : listeners)
        listener(line.text);
}

void TDebugLog::RegisterListener(TDebugListenerProc listener, bool unregister)
{
    if (!listener)
        return;
    {
        std::lock_guard<std::mutex> l(m_settingsLock);
        // Removes the first match only: a listener registered twice is called twice per line and
        // must be removed twice.
        if (unregister) {
            auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
            if (it != m_listeners.end())
                m_listeners.erase(it);
            m_listenerCount.store(int(m_listeners.size()), std::memory_order_release);
            return;
        }
        m_listeners.push_back(listener);
        m_listenerCount.store(int(m_listeners.size()), std::memory_order_release);
    }
    // Called after the lock is released, since the listener may use the log's settings.
    listener(snapshot(m_recent).join(kCrLf));
}

QString TDebugLog::GetLastEntry() const
{
    Line last;
    {
        std::lock_guard<std::mutex> l(m_recent.lock);
        if (m_recent.lines.empty())
            return QString();
        last = m_recent.lines.back();
    }
    // Resolved outside the queue's lock, for the same reason as in snapshot().
    return last.resolved();
}

QString TDebugLog::LogList() const
{
    QString out;
    for (const QString &line : snapshot(m_recent))
        out += line + kCrLf;
    return out;
}

QString TDebugLog::CriticalLogList() const
{
    QString out;
    for (const QString &line : snapshot(m_recentCritical))
        out += line + kCrLf;
    return out;
}

QJsonObject TDebugLog::listJSON(const Queue &q, const QString &name)
{
    QJsonArray items;
    for (const QString &line : snapshot(q)) {
        // The stamp contains no tab, so the first one is the separator and tabs within a message
        // do no harm.
        const qsizetype tab = line.indexOf(u'\t');
        QJsonObject o;
        o.insert(QStringLiteral("Timestamp"), tab < 0 ? line : line.left(tab));
        o.insert(QStringLiteral("Message"), tab < 0 ? QString() : line.mid(tab));
        items.append(o);
    }
    QJsonObject root;
    root.insert(name, items);
    return root;
}

QJsonObject TDebugLog::StandardLogListJSON() const
{
    return listJSON(m_recent, QStringLiteral("Log"));
}

QJsonObject TDebugLog::CriticalLogListJSON() const
{
    return listJSON(m_recentCritical, QStringLiteral("CriticalLog"));
}

bool TDebugLog::Enabled() const
{
    return m_enabled.load();
}

void TDebugLog::SetEnabled(bool value)
{
    m_enabled.store(value);
    // Disabling does not use up the first start, because exchange() runs only when value is true.
    // Later enabling finds the flag set and starts no second thread.
    if (!value || m_initialized.exchange(true))
        return;
    {
        std::lock_guard<std::mutex> l(m_settingsLock);
        // A fixed file name suppresses the defaults; with path and mask filled in, fileFor() would
        // ignore that name.
        if (m_logFilename.isEmpty()) {
            if (m_logMask.isEmpty())
                m_logMask = QFileInfo(Misc::ExeFileName()).fileName();
            if (m_logPath.isEmpty())
                m_logPath = QDir::tempPath();
        }
    }
    // Started after the defaults are stored, as its first flush may ask for the file name at once.
    // The settings lock is free by now, because fileFor() and keep() take it.
    m_writer = std::thread([this] { writerLoop(); });
    const QString exe = Misc::ExeFileName();
    AddPriority(Misc::FormatTabArgs(QStringLiteral("Starting %1 (%2)"),
                                    QFileInfo(exe).fileName() + u'\t' + Misc::FileVersionStr(exe, QStringLiteral("%1.%2.%3.%4"), 2)),
                0);
}

int TDebugLog::LogPriority() const
{
    return m_logPriority.load();
}

void TDebugLog::SetLogPriority(int value)
{
    m_logPriority.store(value);
}

QString TDebugLog::LogPath() const
{
    std::lock_guard<std::mutex> l(m_settingsLock);
    return m_logPath;
}

void TDebugLog::SetLogPath(const QString &path)
{
    std::lock_guard<std::mutex> l(m_settingsLock);
    m_logPath = path;
}

QString TDebugLog::LogMask() const
{
    std::lock_guard<std::mutex> l(m_settingsLock);
    return m_logMask;
}

void TDebugLog::SetLogMask(const QString &mask)
{
    std::lock_guard<std::mutex> l(m_settingsLock);
    m_logMask = mask;
}

void TDebugLog::SetLogFilename(const QString &fileName)
{
    std::lock_guard<std::mutex> l(m_settingsLock);
    m_logFilename = fileName;
}

void TDebugLog::SetClock(const TClock *clock)
{
    m_clock.store(clock);
}

void TDebugLog::SetPendingLimitWhileDisabled(int lines)
{
    m_pendingLimit.store(size_t(qMax(0, lines)));
}

// The date is that of the call, not of the lines: a line stamped 23:59:58 and flushed at 00:00:02
// lands in the new day's file. With the fixed name, critical and standard lines share one file.
QString TDebugLog::fileFor(bool critical) const
{
    const QString date = fileDate(now().date());
    std::lock_guard<std::mutex> l(m_settingsLock);
    if (m_logPath.isEmpty() || m_logMask.isEmpty())
        return m_logFilename;
    return QDir(m_logPath).filePath(m_logMask + (critical ? QStringLiteral("_critical_") : QStringLiteral("_")) + date +
                                    QStringLiteral(".txt"));
}

QString TDebugLog::LogFilename() const
{
    return fileFor(false);
}

QString TDebugLog::CriticalLogFilename() const
{
    return fileFor(true);
}

// Only the files go. Lines still pending are written at the next flush, which creates the files
// again.
void TDebugLog::ClearLog()
{
    for (const QString &name : {LogFilename(), CriticalLogFilename()})
        if (!name.isEmpty() && QFileInfo::exists(name))
            QFile::remove(name);
}

// Tries three times, 100 ms apart, then throws. The name is worked out anew for each attempt, so
// it follows a change of date or settings.
void TDebugLog::appendToFile(bool critical, const QByteArray &text)
{
    for (int attempt = 1;; ++attempt) {
        const QString name = fileFor(critical);
        if (name.isEmpty())
            throw std::runtime_error("no log file name");
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const bool ok = f.write(text) == text.size() && f.flush();
            f.close();
            if (ok)
                return;
        }
        if (attempt >= kWriteAttempts)
            throw std::runtime_error("cannot append to the log file");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void TDebugLog::flushQueue(Queue &q, bool critical)
{
    std::deque<Line> lines;
    {
        std::lock_guard<std::mutex> l(q.lock);
        // Taking the whole queue at once keeps the lock short, so logging threads do not wait for
        // the disk. The lines have left the queue by then, so a failed write loses them.
        lines.swap(q.lines);
    }
    if (lines.empty())
        return;
    QString text;
    for (const Line &line : lines)
        text += line.resolved() + kCrLf;
    appendToFile(critical, AnsiCodec::ToAnsi(text));
}

void TDebugLog::Flush()
{
    if (!m_enabled.load())
        return;
    // Held over both queues, so batches reach the files in the order they were taken. If the
    // critical write throws, the standard lines stay queued for the next flush.
    std::lock_guard<std::mutex> l(m_fileLock);
    flushQueue(m_pendingCritical, true);
    flushQueue(m_pending, false);
}

void TDebugLog::writerLoop()
{
    // Flushes first and waits afterwards, so lines queued before the log was enabled are written
    // without delay. Exceptions are caught because one leaving a thread function ends the program.
    for (;;) {
        try {
            Flush();
        } catch (...) {
            // the batch is lost; the writer goes on at its next cycle
        }
        std::unique_lock<std::mutex> l(m_stopLock);
        // Returns true as soon as m_stop is set, even if that happened during the flush, and false
        // after the interval.
        if (m_stopSignal.wait_for(l, kWriteInterval, [this] { return m_stop; }))
            break;
    }
    // Writes lines queued since the last cycle. Flush() does nothing if the log is disabled at
    // this point.
    try {
        Flush();
    } catch (...) {
    }
}

TDebugLog &DebugLog()
{
    // Made on first use; its destructor at exit writes what is still queued.
    static TDebugLog log;
    return log;
}
