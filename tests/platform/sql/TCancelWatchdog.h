#pragma once

// Makes a cancel test fail in seconds rather than at the test program's
// timeout: when the cancel has not ended the statement within the limit, the
// watched session is killed from a second connection, which ends the
// statement too (with a lost connection instead of a cancel).
#include "platform/sql/SqlSessions.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TCancelWatchdog
{
public:
    TCancelWatchdog(const TTestDatabase &db, int limitMs) : m_db(db)
    {
        m_thread = std::thread([this, limitMs] {
            std::unique_lock lock(m_lock);
            if (m_signal.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return m_done; }))
                return;
            lock.unlock();
            m_fired = true;
            const qint64 id = m_session.load();
            if (id < 0)
                return;
            try {
                SqlSessions::Kill(m_db, id);
            } catch (const std::exception &e) {
                qWarning("watchdog could not end session %lld: %s", id, e.what());
            }
        });
    }
    ~TCancelWatchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_signal.notify_all();
        m_thread.join();
    }
    TCancelWatchdog(const TCancelWatchdog &) = delete;
    TCancelWatchdog &operator=(const TCancelWatchdog &) = delete;

    // The session to end when the limit passes.
    void Watch(qint64 sessionId) { m_session = sessionId; }
    bool Fired() const { return m_fired; }

private:
    const TTestDatabase &m_db;
    std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_done = false;
    std::atomic<qint64> m_session{-1};
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};
