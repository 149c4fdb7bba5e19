#include "framework/server/TCancellableQuery.h"
#include "framework/server/ServerQueryExceptions.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"
#include <QElapsedTimer>
#include <QThreadPool>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace
{
// Threads never expire; the count stays at the most queries ever run at once.
QThreadPool &QueryThreads()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setExpiryTimeout(-1);
        p->setMaxThreadCount(1024);
        return p;
    }();
    return *pool;
}
} // namespace

TCancellableQuery::TCancellableQuery(TSqlStatement &Statement, TNotify Notify, TLog Log, QString ClassName)
    : m_statement(Statement), m_notify(std::move(Notify)), m_log(std::move(Log)), m_className(std::move(ClassName))
{
}

int TCancellableQuery::PollInterval(qint64 ElapsedSeconds, int StepMs)
{
    if (ElapsedSeconds <= 10)
        return 100;
    if (ElapsedSeconds <= 30)
        return 500;
    return StepMs;
}

qint64 TCancellableQuery::Run(bool IsExecute, const QString &StatusMsg, const QString &CancelMsg, int StepMs)
{
    std::mutex lock;
    std::condition_variable finishedSignal;
    bool finished = false;
    std::exception_ptr failure;
    qint64 rows = 0;

    auto log = [this](const QString &msg, int priority) {
        if (m_log)
            m_log(msg, priority);
    };
    auto notify = [this](const QString &msg, int progress) { return m_notify ? m_notify(msg, progress) : false; };

    // Reset before the worker starts: a quick query sets these at once.
    m_hasFirstRow = false;
    m_result = nullptr;
    QElapsedTimer started;
    started.start();
    // Long-lived threads: the database client keeps a little memory for
    // every thread that ever called it, so a thread per query grew without end.
    QueryThreads().start([&] {
        try {
            if (IsExecute)
                rows = m_statement.Execute();
            else
            {
                m_result = &m_statement.Open();
                m_hasFirstRow = m_result->Next();
            }
        } catch (const std::exception &e) {
            failure = std::current_exception();
            const QString text = dynamic_cast<const Exception *>(&e) ? static_cast<const Exception &>(e).Message()
                                                                    : QString::fromLocal8Bit(e.what());
            // Logging a cancel we asked for would only be noise.
            if (!dynamic_cast<const ESqlCancelled *>(&e))
                log(m_className + QStringLiteral(".RunQueryCancel Error: ") + text, 2);
        }
        // Notified under the lock: once the caller sees it, nothing here
        // touches the caller's locals any more.
        std::lock_guard<std::mutex> g(lock);
        finished = true;
        finishedSignal.notify_all();
    });
    auto waitFinished = [&] {
        std::unique_lock<std::mutex> g(lock);
        finishedSignal.wait(g, [&] { return finished; });
    };

    bool cancelled = false;
    try {
        cancelled = notify(StatusMsg, -2);
        qint64 lastReport = 0;
        while (!cancelled) {
            {
                std::unique_lock<std::mutex> g(lock);
                const qint64 secs = started.elapsed() / 1000;
                // Woken at once when the worker ends, so a finished query never
                // waits out a long poll step.
                finishedSignal.wait_for(g, std::chrono::milliseconds(PollInterval(secs, StepMs)),
                                        [&] { return finished; });
                if (finished)
                    break;
            }
            const qint64 secs = started.elapsed() / 1000;
            if (secs - lastReport >= 2) {
                lastReport = secs;
                cancelled = notify(StatusMsg, int(-secs));
            }
        }
    } catch (...) {
        // The client channel failed: stop the query rather than leave it running.
        cancelled = true;
    }

    if (cancelled) {
        bool done;
        {
            std::lock_guard<std::mutex> g(lock);
            done = finished;
        }
        if (!done) {
            try {
                notify(CancelMsg, -1);
            } catch (...) {
            }
            m_statement.Transaction().Connection().Cancel();
            for (int waits = 1;; ++waits) {
                std::unique_lock<std::mutex> g(lock);
                if (finishedSignal.wait_for(g, std::chrono::milliseconds(100), [&] { return finished; }))
                    break;
                g.unlock();
                log(m_className + QStringLiteral(".RunQueryCancel: Waiting for query to cancel"), 0);
                // Ask again now and then: a request that reached the server
                // between two statements of the driver is lost. Not every
                // time, since a late request could stop the next statement.
                if (waits % 20 == 0)
                    m_statement.Transaction().Connection().Cancel();
            }
        }
        waitFinished();
        // A cancelled statement leaves PostgreSQL's transaction aborted; a
        // transaction of reads is simply started again so the next read works.
        TSqlTransaction &t = m_statement.Transaction();
        if (m_restartAfterCancel || t.Options().ReadOnly) {
            try {
                if (t.IsActive())
                    t.Rollback();
            } catch (const std::exception &) {
            }
            try {
                t.Start();
            } catch (const std::exception &) {
            }
        }
        throw ECancelThreadException(CancelMsg.isEmpty() ? QStringLiteral("Thread Execution Cancelled") : CancelMsg);
    }

    waitFinished();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Exception &e) {
            throw EQueryExecuteException(e.Message());
        } catch (const std::exception &e) {
            throw EQueryExecuteException(QString::fromLocal8Bit(e.what()));
        }
    }
    return rows;
}
