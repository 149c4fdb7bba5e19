#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TClock;

// Called with every stamped line, on the thread that logs it.
using TDebugListenerProc = void (*)(const QString &line);

// The one process-wide log (see DebugLog()). A log call never touches the
// disk: it stamps the line, queues it and calls the listeners; a writer
// thread appends the queued lines every five seconds to the daily files
//   <LogPath>/<LogMask>_yyyy-mm-dd.txt and <LogPath>/<LogMask>_critical_yyyy-mm-dd.txt
// (Windows-1252, CR LF), but only while the log is enabled. Destroying the
// log writes what is still queued. Passwords and card numbers are masked
// before a line is kept anywhere.
//
// Priorities: 0 progress, 1 detail and [Slow] lines, 2 caught errors,
// 9 critical (also in the critical file).
class TDebugLog
{
public:
    static constexpr int CriticalPriority = 9;
    static constexpr int RecentLimit = 100;

    TDebugLog();
    ~TDebugLog();
    TDebugLog(const TDebugLog &) = delete;
    TDebugLog &operator=(const TDebugLog &) = delete;

    void Add(const QString &msg, bool critical = false);
    // The line is prefix followed by msg (a session's mark), masked together.
    // Stamp, join and masking wait until the line is read: most lines are
    // dropped from the recent lines unread.
    void AddPriority(const QString &msg, int priority, const QString &prefix = QString());
    // For a text that has passed LogMasking::MaskSecrets already (a statement
    // text masked once and logged for every row), after maskedPrefix (a
    // session's mark). The line shares the text instead of copying it.
    void AddMaskedPriority(const QString &maskedMsg, int priority, const QString &maskedPrefix = QString());
    // A line whose text is made only when something reads it (the recent
    // lines, the file writer, a listener), for lines logged per saved row
    // that are mostly dropped unread. It is stamped now; Build runs at most
    // once and its text is masked as any other.
    // maskedPrefix (a session's mark) comes before the built text.
    void AddDeferredPriority(std::function<QString()> build, int priority, const QString &maskedPrefix = QString());
    // The same for any callable returning the text: the line and what the
    // callable holds take one allocation.
    template <class TBuild>
    void AddDeferredPriority(TBuild build, int priority, const QString &maskedPrefix = QString())
    {
        if (Keeps(priority))
            keepDeferred(std::make_shared<DeferredOf<TBuild>>(std::move(build)), priority, maskedPrefix);
    }
    // Whether a line of this priority is kept; callers skip building lines
    // that would be dropped.
    bool Keeps(int priority) const { return priority >= m_logPriority.load(std::memory_order_relaxed); }
    // Unregister removes one registration. A new listener is called at once
    // with the recent lines (CR LF between them), or an empty text.
    void RegisterListener(TDebugListenerProc listener, bool unregister = false);
    void ClearLog(); // deletes today's two files
    QString GetLastEntry() const;

    bool Enabled() const;
    // The first enabling fills in an empty mask (program file name) and path
    // (temporary folder), starts the writer and logs "Starting <program> (<version>)".
    void SetEnabled(bool value);
    int LogPriority() const;
    void SetLogPriority(int value);
    QString LogPath() const;
    void SetLogPath(const QString &path);
    QString LogMask() const;
    void SetLogMask(const QString &mask);
    // Today's standard file, or the fixed name when path or mask is empty.
    QString LogFilename() const;
    void SetLogFilename(const QString &fileName);
    QString CriticalLogFilename() const;

    QString LogList() const;         // recent standard lines, each ended by CR LF
    QString CriticalLogList() const; // recent critical lines, each ended by CR LF
    QJsonObject StandardLogListJSON() const; // {"Log": [{"Timestamp", "Message"}...]}
    QJsonObject CriticalLogListJSON() const; // {"CriticalLog": [...]}

    // Writes the queued lines now when enabled (the writer does so every five seconds).
    void Flush();
    // The clock that stamps lines and dates the files; null is the system
    // clock. Not owned: it must outlive the log or be reset first.
    void SetClock(const TClock *clock);
    // Lines queued while the log was never enabled are kept up to this many.
    void SetPendingLimitWhileDisabled(int lines);

    // "yyyy-MM-ddTHH:mm:ss.zzz" followed by "Z" or the offset "+hh:mm".
    static QString Timestamp(const QDateTime &local);

private:
    // When a line was logged, written out only when the line is read.
    struct Stamp
    {
        qint64 utcMs = 0;
        int offsetSecs = 0;
        // A clock set for tests: the stamp is written at once.
        QString fixed;
        QString text() const;
    };
    struct Deferred
    {
        virtual ~Deferred() = default;
        // Makes the text and lets go of what it was made from.
        virtual QString build() = 0;
        std::mutex lock;
        Stamp stamp;
        QString prefix;
        bool built = false;
        QString text;
    };
    template <class TBuild>
    struct DeferredOf final : Deferred
    {
        explicit DeferredOf(TBuild &&make) : make(std::move(make)) {}
        QString build() override
        {
            QString made = (*make)();
            make.reset();
            return made;
        }
        std::optional<TBuild> make;
    };
    // A kept line: its text as it is (a line resolved already), or stamp,
    // tab, prefix and text, with prefix and text masked on reading when
    // mask is set; or a deferred one made on first read.
    struct Line
    {
        QString text;
        QString prefix;
        Stamp stamp;
        bool stamped = false;
        bool mask = false;
        std::shared_ptr<Deferred> later;
        Line(const QString &t = QString()) : text(t) {}
        QString resolved() const;
    };
    struct Queue
    {
        mutable std::mutex lock;
        std::deque<Line> lines;
    };
    static void push(Queue &q, Line line, size_t bound);
    static QStringList snapshot(const Queue &q);
    static QJsonObject listJSON(const Queue &q, const QString &name);
    QDateTime now() const;
    // Now, to be written as Timestamp(now()) writes it, without a time-zone
    // look-up per line.
    Stamp stampNow() const;
    void keep(Line line, int priority);
    void keepDeferred(std::shared_ptr<Deferred> later, int priority, const QString &maskedPrefix);
    QString fileFor(bool critical) const;
    void flushQueue(Queue &q, bool critical);
    void appendToFile(bool critical, const QByteArray &text);
    void writerLoop();

    mutable std::mutex m_settingsLock; // path, mask, file name, listeners
    QString m_logFilename;
    QString m_logPath;
    QString m_logMask;
    std::atomic<const TClock *> m_clock{nullptr};
    std::vector<TDebugListenerProc> m_listeners;
    // Lines skip the settings lock while nobody listens.
    std::atomic<int> m_listenerCount{0};

    std::atomic<bool> m_initialized{false};
    std::atomic<bool> m_enabled{false};
    std::atomic<int> m_logPriority{0};
    std::atomic<size_t> m_pendingLimit{100000};

    Queue m_recent, m_recentCritical, m_pending, m_pendingCritical;
    std::mutex m_fileLock; // one flush at a time (writer thread or Flush())

    std::thread m_writer;
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stop = false;
};

// The process-wide log, made on first use and destroyed (written out) at exit.
TDebugLog &DebugLog();
