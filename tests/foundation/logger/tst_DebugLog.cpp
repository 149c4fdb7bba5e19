// The debug log: daily files, priorities, recent lists, listeners, masking,
// and no line lost when the program ends.
#include <QtTest>

#include "foundation/text/AnsiCodec.h"
#include "foundation/log/DebugLog.h"
#include "foundation/log/LogMasking.h"
#include "platform/TClock.h"

#include <memory>
#include <thread>

namespace
{
// Each entry starts with the letter of the listener that heard the line, so one list shows both
// who was called and in what order. The listeners are free functions, so what they hear has to
// live outside the test object.
QStringList g_heard;
void listenerA(const QString &line)
{
    g_heard << QStringLiteral("A:") + line;
}
void listenerB(const QString &line)
{
    g_heard << QStringLiteral("B:") + line;
}

// Returns the lines of a log file without their line ends. A file that cannot be opened gives an
// empty list, just as an empty file does, so tests that care about the difference ask
// QFileInfo::exists instead.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = AnsiCodec::FromAnsi(f.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text ending in a line break splits with an empty last piece: "a\r\nb\r\n" gives "a", "b" and
    // "". Dropping it makes the size of the list the number of lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Cuts at the first tab only, so tabs inside a message survive: "stamp\tbroken\tbadly" gives
// "broken\tbadly". A line without a tab comes back whole, because indexOf gives -1 and the cut
// then starts at 0.
QString messageOf(const QString &line)
{
    return line.mid(line.indexOf(u'\t') + 1);
}

QStringList messages(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        out << messageOf(l);
    return out;
}

const int kChildThreads = 4;
const int kChildLines = 500;

// Run as a child process: logs from several threads, then leaves through exit().
int childMain(const QString &dir)
{
    // The shared log is used because std::exit() does not destroy local objects: a log on this
    // stack would end without its destructor.
    TDebugLog &log = DebugLog();
    // Path and mask are set before the log is enabled, so nothing can be written under another
    // name.
    log.SetLogPath(dir);
    log.SetLogMask(QStringLiteral("child"));
    log.SetEnabled(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < kChildThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kChildLines; ++i)
                DebugLog().Add(QStringLiteral("thread %1 line %2").arg(t).arg(i), i % 100 == 0);
        });
    // All threads have ended before the closing line is added, which lets the parent expect that
    // line at the very end of the file.
    for (auto &th : threads)
        th.join();
    DebugLog().Add(QStringLiteral("last line"));
    // There is no Flush() before this. Lines still queued have to reach the files during exit, and
    // the parent counts them.
    std::exit(0);
}
} // namespace

// Most tests build their own log over a test clock, so stamps and file names are known in advance.
// Files are read only after a Flush() or after the log has been destroyed, hence the inner scopes.
// All tests share one directory.
class TestDebugLog : public QObject
{
    Q_OBJECT
private:
    // Static because it runs while the members are still being initialised. The directory is
    // created first, since QTemporaryDir makes only its own last level and fails when the parent
    // is missing.
    static QString tmpRoot()
    {
        const QString root = qEnvironmentVariable("VESKO_TEST_TMP", QDir::tempPath());
        QDir().mkpath(root);
        return root;
    }
    // Logs get the address of this clock, so it has to outlive them; as a member it does. Its day
    // is the 2024-03-05 found in the expected file names.
    TTestClock m_clock{QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 456))};
    QTemporaryDir m_dir{tmpRoot() + QStringLiteral("/debuglog-XXXXXX")};
    // Hands back a log that is set up but still disabled, so a test can add lines or change
    // settings before anything goes to a file.
    std::unique_ptr<TDebugLog> makeLog(const QString &mask = QStringLiteral("app"))
    {
        auto log = std::make_unique<TDebugLog>();
        log->SetClock(&m_clock);
        log->SetLogPath(m_dir.path());
        log->SetLogMask(mask);
        return log;
    }
    // A log stamping from Clock that keeps every line, set up for its reader.
    std::unique_ptr<TDebugLog> logReadBy(const QString &ReadBy, const TClock &Clock)
    {
        auto log = makeLog();
        // Replaces the clock set by makeLog. It is passed by address, so the caller's clock must
        // live as long as the log, and moving it later changes the stamps of later lines only.
        log->SetClock(&Clock);
        // With the threshold at 0, lines of priority 0 are kept and a line of priority -1 is
        // dropped.
        log->SetLogPriority(0);
        // Only the file reader enables the log. Enabling adds a start line, which the other
        // readers would otherwise have to leave out of their counts.
        if (ReadBy == QLatin1String("file"))
            log->SetEnabled(true);
        if (ReadBy == QLatin1String("listener"))
            log->RegisterListener(listenerA);
        // Registering already calls the listener once with the history, so the list is emptied
        // afterwards and holds only lines logged by the test.
        g_heard.clear();
        return log;
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void init()
    {
        // Tests write to the same file names, because their clock stands on the same day. Without
        // this, lines of an earlier test would be counted in the next one.
        for (const QString &f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(f));
        g_heard.clear();
    }

    // The rows fix the format: milliseconds are padded to three digits (4 becomes .004), UTC is
    // written as Z, and other offsets as hours and minutes. 5 * 3600 + 1800 seconds becomes
    // +05:30.
    void timestamp_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utc is Z") << QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3, 4), Qt::UTC) << "2024-03-05T01:02:03.004Z";
        QTest::newRow("behind utc") << QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3, 4), Qt::OffsetFromUTC, -5 * 3600)
                                    << "2024-03-05T01:02:03.004-05:00";
        QTest::newRow("ahead with minutes") << QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 5 * 3600 + 1800)
                                            << "2024-03-05T23:59:59.999+05:30";
    }
    void timestamp()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(TDebugLog::Timestamp(when), expected);
    }

    // Without a clock of its own the log stamps lines with the local time
    // and offset, as Timestamp writes them.
    void systemClockStamp()
    {
        TDebugLog log;
        // Stamps taken just before and just after the call bracket the one the log makes, as the
        // real time cannot be known in advance.
        const QString before = TDebugLog::Timestamp(QDateTime::currentDateTime());
        log.Add(QStringLiteral("stamped"));
        const QString after = TDebugLog::Timestamp(QDateTime::currentDateTime());
        const QString entry = log.GetLastEntry();
        const QString stamp = entry.left(entry.indexOf(QLatin1Char('\t')));
        QCOMPARE(stamp.size(), before.size());
        // Date and time with milliseconds take 23 characters, so what follows position 23 is the
        // offset.
        QCOMPARE(stamp.mid(23), before.mid(23)); // the offset
        // Comparing as text orders the stamps by time, because their fields have fixed widths, run
        // from year to millisecond and carry the same offset.
        QVERIFY2(before <= stamp && stamp <= after, qPrintable(before + QLatin1Char(' ') + stamp + QLatin1Char(' ') + after));
    }

    void dailyFilesAndStartLine()
    {
        {
            auto log = makeLog();
            // A line added while the log is off is held back, not dropped: it comes first in the
            // file, even ahead of the start line.
            log->Add(QStringLiteral("before enabling"));
            log->SetEnabled(true);
            log->Add(QStringLiteral("ordinary"));
            log->Add(QStringLiteral("broken\tbadly"), true);
            QCOMPARE(log->LogFilename(), file(QStringLiteral("app_2024-03-05.txt")));
        } // destruction writes what is queued
        const QStringList standard = readLines(file(QStringLiteral("app_2024-03-05.txt")));
        const QStringList critical = readLines(file(QStringLiteral("app_critical_2024-03-05.txt")));
        // The early line, the start line, the ordinary line and the critical one.
        QCOMPARE(standard.size(), 4);
        QCOMPARE(standard[0], QStringLiteral("2024-03-05T10:20:30.456Z\tbefore enabling"));
        QCOMPARE(messageOf(standard[1]), QStringLiteral("Starting tst_DebugLog (4.10.00.002)"));
        QCOMPARE(messageOf(standard[2]), QStringLiteral("ordinary"));
        QCOMPARE(messageOf(standard[3]), QStringLiteral("broken\tbadly"));
        // A critical line stands in both files, and the critical file gets no start line.
        QCOMPARE(messages(critical), QStringList{QStringLiteral("broken\tbadly")});
    }

    // The threshold in these rows is 3. Critical means exactly 9, not 9 and above, so 10 is an
    // ordinary line.
    void priorities_data()
    {
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("inStandard");
        QTest::addColumn<bool>("inCritical");
        QTest::newRow("below threshold is found nowhere") << 2 << false << false;
        QTest::newRow("at threshold") << 3 << true << false;
        QTest::newRow("nine is critical") << 9 << true << true;
        QTest::newRow("ten is not critical") << 10 << true << false;
    }
    // Follows one line to each place it can turn up: both recent lists, the listener and both
    // files. A line below the threshold must be missing from all of them.
    void priorities()
    {
        QFETCH(int, priority);
        QFETCH(bool, inStandard);
        QFETCH(bool, inCritical);
        {
            auto log = makeLog();
            log->SetEnabled(true);
            log->SetLogPriority(3);
            log->RegisterListener(listenerA);
            // Drops the call made at registration, so that only the probe is counted.
            g_heard.clear();
            log->AddPriority(QStringLiteral("probe"), priority);
            QCOMPARE(log->LogList().contains(QLatin1String("probe")), inStandard);
            QCOMPARE(log->CriticalLogList().contains(QLatin1String("probe")), inCritical);
            // A critical line is heard once, although it is kept in two lists.
            QCOMPARE(g_heard.size(), inStandard ? 1 : 0);
            log->RegisterListener(listenerA, true);
        }
        QCOMPARE(messages(readLines(file(QStringLiteral("app_2024-03-05.txt")))).contains(QStringLiteral("probe")), inStandard);
        // The critical file comes into being with its first critical line, so its mere existence
        // answers the question.
        QCOMPARE(QFileInfo::exists(file(QStringLiteral("app_critical_2024-03-05.txt"))), inCritical);
    }

    void recentListKeepsLastHundred()
    {
        TDebugLog log;
        for (int i = 1; i <= 101; ++i)
            log.Add(QString::number(i));
        // Each line in the list ends in a line break, so the empty piece after the last one is
        // skipped.
        const QStringList lines = log.LogList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 100);
        QCOMPARE(messageOf(lines.first()), QStringLiteral("2"));
        QCOMPARE(messageOf(log.GetLastEntry()), QStringLiteral("101"));
    }

    // With an empty mask the log writes to the name it was given, without a date, and ordinary and
    // critical lines share that one file.
    void emptyMaskUsesFixedFile()
    {
        const QString fixed = file(QStringLiteral("fixed.log"));
        {
            auto log = makeLog(QString());
            log->SetLogFilename(fixed);
            log->SetEnabled(true);
            log->Add(QStringLiteral("plain"));
            log->Add(QStringLiteral("bad"), true);
            QCOMPARE(log->LogFilename(), fixed);
        }
        // the critical line lands there twice: once per kind
        QCOMPARE(messages(readLines(fixed)).count(QStringLiteral("bad")), 2);
        QVERIFY(messages(readLines(fixed)).contains(QStringLiteral("plain")));
    }

    void listeners()
    {
        TDebugLog log;
        log.RegisterListener(listenerA);
        // Even an empty log calls a new listener once, with an empty text.
        QCOMPARE(g_heard, QStringList{QStringLiteral("A:")});
        log.Add(QStringLiteral("one"));
        log.RegisterListener(listenerB);
        QCOMPARE(messageOf(g_heard.last()), QStringLiteral("one")); // B starts with the history
        // A second registration counts on its own: the next line is heard by A once and by B
        // twice, three calls in all.
        log.RegisterListener(listenerB);
        g_heard.clear();
        log.Add(QStringLiteral("two"));
        QCOMPARE(g_heard.size(), 3);
        // Removes one registration of B, not both, so A and B each hear the next line once, in the
        // order they were registered.
        log.RegisterListener(listenerB, true);
        g_heard.clear();
        log.Add(QStringLiteral("three"));
        QCOMPARE(g_heard.size(), 2);
        QVERIFY(g_heard[0].startsWith(QLatin1String("A:")) && g_heard[1].startsWith(QLatin1String("B:")));
    }

    void json()
    {
        TTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3), Qt::UTC));
        TDebugLog log;
        log.SetClock(&clock);
        log.Add(QStringLiteral("hello"), true);
        const QJsonArray items = log.StandardLogListJSON().value(QStringLiteral("Log")).toArray();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].toObject().value(QStringLiteral("Timestamp")).toString(), QStringLiteral("2024-03-05T01:02:03.000Z"));
        // The tab stays at the front of Message, so Timestamp and Message joined give the full
        // line back. The later tests rebuild lines in this way.
        QCOMPARE(items[0].toObject().value(QStringLiteral("Message")).toString(), QStringLiteral("\thello"));
        QCOMPARE(log.CriticalLogListJSON().value(QStringLiteral("CriticalLog")).toArray().size(), 1);
    }

    // A password value is replaced up to its delimiter or the end of the text. A card number keeps
    // its first two and last four digits, whether written plain or with blanks, dots or slashes.
    // It must also pass the mod 10 check: sixteen digits 4111...1111 sum to 30 and are masked,
    // while the same number ending in 2 sums to 31 and stays. Masking a masked text changes
    // nothing.
    void masking_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");
        QTest::newRow("conninfo password") << "host=db password=s3cret user=x" << "host=db password=<XXXX> user=x";
        QTest::newRow("json password") << "{\"Password\":\"abc\",\"User\":\"u\"}" << "{\"Password\":\"<XXXX>\",\"User\":\"u\"}";
        QTest::newRow("command line switch") << "veskowin -USERNAME bob -PASSWORD hunter2 -DEBUG"
                                             << "veskowin -USERNAME bob -PASSWORD <XXXX> -DEBUG";
        QTest::newRow("old password param") << "OldPassword=a;NewPwd=b" << "OldPassword=<XXXX>;NewPwd=<XXXX>";
        QTest::newRow("card number with blanks") << "charge 4111 1111 1111 1111 ok" << "charge 41-XXXX-1111 ok";
        QTest::newRow("card number plain") << "CC=5500000000000004." << "CC=55-XXXX-0004.";
        QTest::newRow("card number with dots") << "paid 4111.1111.1111.1111" << "paid 41-XXXX-1111";
        QTest::newRow("card number with slashes") << "ref 3782/822463/10005 ok" << "ref 37-XXXX-0005 ok";
        QTest::newRow("dates stay") << "due 2026/12/13, 2026.12.14" << "due 2026/12/13, 2026.12.14";
        QTest::newRow("long number failing mod 10 stays") << "Invoice 4111111111111112" << "Invoice 4111111111111112";
        QTest::newRow("short numbers stay") << "keys 123456 and 2024-03-05" << "keys 123456 and 2024-03-05";
        QTest::newRow("already masked") << "password=<XXXX> 41-XXXX-1111" << "password=<XXXX> 41-XXXX-1111";
        QTest::newRow("key at the very end") << "x pwd=z" << "x pwd=<XXXX>";
        QTest::newRow("p near the end only") << "help p pw pas" << "help p pw pas";
        QTest::newRow("accented text before the key") << "Café PASSWORD=x" << "Café PASSWORD=<XXXX>";
    }
    // Goes through Add and GetLastEntry and never calls the masking directly, so each row also
    // shows that the log applies it.
    void masking()
    {
        QFETCH(QString, message);
        QFETCH(QString, logged);
        TDebugLog log;
        log.Add(message);
        QCOMPARE(messageOf(log.GetLastEntry()), logged);
    }

    void deferredLines_data()
    {
        QTest::addColumn<QString>("readBy");
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("prefix");
        // The prefix brings its own tab, so a prefixed line has two tabs and messageOf returns
        // prefix and text together.
        const QString mark = QStringLiteral("{1A2B3C-XXXX}\t");
        QTest::newRow("recent list") << "list" << 0 << true << QString();
        QTest::newRow("last entry") << "last" << 0 << true << QString();
        QTest::newRow("json") << "json" << 0 << true << QString();
        QTest::newRow("file") << "file" << 0 << true << QString();
        QTest::newRow("listener, made at once") << "listener" << 0 << true << QString();
        QTest::newRow("below the threshold, never made") << "list" << -1 << false << QString();
        QTest::newRow("recent list, session prefix") << "list" << 0 << true << mark;
        QTest::newRow("file, session prefix") << "file" << 0 << true << mark;
        QTest::newRow("listener, session prefix") << "listener" << 0 << true << mark;
    }
    // A deferred line reads as the plain line would have: stamped when it was
    // logged, masked, in its place among the others; it is made once.
    void deferredLines()
    {
        QFETCH(QString, readBy);
        QFETCH(int, priority);
        QFETCH(bool, kept);
        QFETCH(QString, prefix);
        TTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3), Qt::UTC));
        auto log = logReadBy(readBy, clock);
        // Counts how often the callable runs, which tells when a line is made and that it is made
        // once.
        int made = 0;
        log->AddPriority(QStringLiteral("before"), 0);
        log->AddDeferredPriority(
            [&made] {
                ++made;
                return QStringLiteral("row CC=4111111111111111, password=abc");
            },
            priority, prefix);
        // Moves the time between logging and reading. A stamp taken when the text is made would
        // read 01:03:04 instead of the expected 01:02:03.
        clock.AdvanceSecs(61);
        log->AddPriority(QStringLiteral("after"), 0);
        // A listener needs the text at once, so the callable has already run. For the other
        // readers nothing has been made yet.
        QCOMPARE(made, readBy == QLatin1String("listener") && kept ? 1 : 0);
        const QString expected =
            QStringLiteral("2024-03-05T01:02:03.000Z\t") + prefix + QStringLiteral("row CC=41-XXXX-1111, password=<XXXX>");
        QStringList lines;
        if (readBy == QLatin1String("list") || readBy == QLatin1String("listener")) {
            lines = log->LogList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            // The second reading must give the same lines without running the callable again; the
            // count is checked further down.
            QCOMPARE(log->LogList().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), lines);
        } else if (readBy == QLatin1String("last")) {
            // The last entry is now "after", so another deferred line is added to be last. It is
            // logged after the clock moved, hence its stamp of 01:03:04.
            log->AddDeferredPriority([&made] { ++made; return QStringLiteral("row CC=4111111111111111, password=abc"); }, 0);
            // From here the counter covers reading alone. Ending at 1 after two readings shows
            // that the text was kept, and that the earlier deferred line was not made along with
            // it.
            made = 0;
            lines << log->GetLastEntry() << log->GetLastEntry();
            QCOMPARE(lines[0], QStringLiteral("2024-03-05T01:03:04.000Z\trow CC=41-XXXX-1111, password=<XXXX>"));
            QCOMPARE(lines[1], lines[0]);
            QCOMPARE(made, 1);
            return;
        } else if (readBy == QLatin1String("json")) {
            const QJsonArray items = log->StandardLogListJSON().value(QStringLiteral("Log")).toArray();
            for (const QJsonValue &i : items)
                lines << i.toObject().value(QStringLiteral("Timestamp")).toString() +
                             i.toObject().value(QStringLiteral("Message")).toString();
        } else {
            log->Flush();
            lines = readLines(log->LogFilename());
            lines.removeFirst(); // the start line
        }
        QCOMPARE(made, kept ? 1 : 0);
        // "before" and "after" are there in each case; the deferred line between them only when
        // its priority reached the threshold.
        QCOMPARE(lines.size(), kept ? 3 : 2);
        QCOMPARE(messageOf(lines.first()), QStringLiteral("before"));
        QCOMPARE(messageOf(lines.last()), QStringLiteral("after"));
        if (kept)
            QCOMPARE(lines[1], expected);
        if (readBy == QLatin1String("listener")) {
            QCOMPARE(g_heard.size(), 3);
            // The listener gets the finished line, masked and with its prefix.
            QCOMPARE(g_heard[1], QStringLiteral("A:") + expected);
            log->RegisterListener(listenerA, true);
        }
    }

    void deferredLineLetsGoOfItsValues_data()
    {
        QTest::addColumn<bool>("asFunction");
        QTest::newRow("callable") << false;
        QTest::newRow("std::function") << true;
    }
    // A made line keeps its text only: the row's values it was made from are
    // let go at once, not when the line leaves the recent lines.
    void deferredLineLetsGoOfItsValues()
    {
        QFETCH(bool, asFunction);
        auto log = logReadBy(QStringLiteral("list"), m_clock);
        // The shared pointer serves as a counter: its use count tells how many holders of the
        // values are left.
        auto values = std::make_shared<QString>(QStringLiteral("row 7"));
        auto build = [values] { return *values; };
        // Both forms must behave alike. The temporary std::function is gone at the end of its
        // statement, so it does not show in the count.
        if (asFunction)
            log->AddDeferredPriority(std::function<QString()>(build), 0);
        else
            log->AddDeferredPriority(build, 0);
        QCOMPARE(values.use_count(), 3); // here, build's copy and the line's
        QCOMPARE(messageOf(log->GetLastEntry()), QStringLiteral("row 7"));
        // Reading made the text and released the line's copy. The next reading has to come from
        // the stored text.
        QCOMPARE(values.use_count(), 2);
        QCOMPARE(messageOf(log->GetLastEntry()), QStringLiteral("row 7"));
        // An empty function has nothing to call and adds no line, so the last entry is still the
        // earlier one.
        log->AddDeferredPriority(std::function<QString()>(), 0);
        QCOMPARE(messageOf(log->GetLastEntry()), QStringLiteral("row 7"));
    }

    void maskedLines_data()
    {
        QTest::addColumn<QString>("readBy");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("maskedByLog");
        // Five readers with four rows each, 20 in all: with and without a prefix, for a text
        // already masked by the caller and for a plain one.
        for (const char *by : {"list", "last", "json", "file", "listener"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, no prefix").arg(QLatin1String(by)))) << by << QString() << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, session prefix").arg(QLatin1String(by))))
                << by << QStringLiteral("{1A2B3C-XXXX}\t") << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, plain line").arg(QLatin1String(by)))) << by << QString() << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, plain line, session prefix").arg(QLatin1String(by))))
                << by << QStringLiteral("{1A2B3C-XXXX}\t") << true;
        }
    }
    // A text masked by the caller reads as stamp, prefix and text, whoever
    // reads it; a plain line's prefix and text read masked.
    void maskedLines()
    {
        QFETCH(QString, readBy);
        QFETCH(QString, prefix);
        QFETCH(bool, maskedByLog);
        TTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(1, 2, 3), Qt::UTC));
        auto log = logReadBy(readBy, clock);
        QString text = QStringLiteral("Running Q [SQL] select CODE from T where NO=:NO");
        if (maskedByLog) {
            // The plain line gets a card number and a password added, so the masking has something
            // to replace; the text is then extended with their masked forms for the comparison.
            log->AddPriority(text + QStringLiteral(" CC=4111111111111111, password=abc"), 0, prefix);
            clock.AdvanceSecs(61);
            text += QStringLiteral(" CC=41-XXXX-1111, password=<XXXX>");
        } else {
            log->AddMaskedPriority(text, 0, prefix);
        }
        const QString expected = QStringLiteral("2024-03-05T01:02:03.000Z\t") + prefix + text;
        QString line;
        if (readBy == QLatin1String("list")) {
            line = log->LogList();
            // Takes off the line break that ends the only line.
            line.chop(2);
        } else if (readBy == QLatin1String("last")) {
            line = log->GetLastEntry();
        } else if (readBy == QLatin1String("json")) {
            const QJsonArray items = log->StandardLogListJSON().value(QStringLiteral("Log")).toArray();
            QCOMPARE(items.size(), 1);
            line = items.first().toObject().value(QStringLiteral("Timestamp")).toString() +
                   items.first().toObject().value(QStringLiteral("Message")).toString();
        } else if (readBy == QLatin1String("file")) {
            log->Flush();
            const QStringList lines = readLines(log->LogFilename());
            QCOMPARE(lines.size(), 2); // the start line first
            line = lines.last();
        } else {
            QCOMPARE(g_heard.size(), 1);
            // Skips the two characters "A:" put there by the listener.
            line = g_heard.first().mid(2);
            log->RegisterListener(listenerA, true);
        }
        QCOMPARE(line, expected);
    }

    void clearLog()
    {
        auto log = makeLog();
        log->SetEnabled(true);
        log->Add(QStringLiteral("x"), true);
        log->Flush();
        // Both files have to exist first, or finding them missing after ClearLog() would prove
        // nothing.
        QVERIFY(QFileInfo::exists(log->LogFilename()));
        QVERIFY(QFileInfo::exists(log->CriticalLogFilename()));
        log->ClearLog();
        QVERIFY(!QFileInfo::exists(log->LogFilename()));
        QVERIFY(!QFileInfo::exists(log->CriticalLogFilename()));
    }

    void disabledLogWritesNothing()
    {
        {
            auto log = makeLog();
            log->SetEnabled(true);
            log->SetEnabled(false);
            log->Add(QStringLiteral("while off"));
            // A flush while the log is off leaves the line in the queue; it neither writes nor
            // drops it.
            log->Flush();
            QVERIFY(!messages(readLines(log->LogFilename())).contains(QStringLiteral("while off")));
            log->SetEnabled(true); // written when turned on again
        }
        QVERIFY(messages(readLines(file(QStringLiteral("app_2024-03-05.txt")))).contains(QStringLiteral("while off")));
    }

    void noLineLostAtExit()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // This variable makes the same program run as the child, since main() looks at it before
        // anything else.
        env.insert(QStringLiteral("VESKO_LOG_CHILD_DIR"), m_dir.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // The limit of 60 seconds turns a child that hangs while exiting into a failed test.
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // The child runs on the system clock, so its files carry today's date, not that of the
        // test clock.
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        const QStringList lines = messages(readLines(file(QStringLiteral("child_%1.txt").arg(day))));
        // The start line, 2000 thread lines and the closing line: 2002. Lines of different threads
        // may be mixed, so only their number and the order within a thread are checked.
        QCOMPARE(lines.size(), 1 + kChildThreads * kChildLines + 1);
        QCOMPARE(lines.last(), QStringLiteral("last line"));
        for (int t = 0; t < kChildThreads; ++t) // each thread's lines in its own order
            QVERIFY(lines.indexOf(QStringLiteral("thread %1 line 0").arg(t)) <
                    lines.indexOf(QStringLiteral("thread %1 line %2").arg(t).arg(kChildLines - 1)));
        QCOMPARE(readLines(file(QStringLiteral("child_critical_%1.txt").arg(day))).size(), kChildThreads * kChildLines / 100);
    }
};

int main(int argc, char **argv)
{
    // The check comes before the application object and the test run, so a child only logs and
    // leaves and does not start the tests again.
    const QString childDir = qEnvironmentVariable("VESKO_LOG_CHILD_DIR");
    if (!childDir.isEmpty())
        return childMain(childDir);
    QCoreApplication app(argc, argv);
    TestDebugLog t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_DebugLog.moc"
