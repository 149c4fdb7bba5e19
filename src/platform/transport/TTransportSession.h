#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Anything a server keeps per session (logged-in user, server-module
// instances per class). Freed when the session ends.
class TTransportSessionItem
{
public:
    virtual ~TTransportSessionItem();
};

// The server side of one client connection. It lives as long as the
// connection and every call still running for it. Calls of one session may
// run at the same time on different workers, so the item store is locked.
class TTransportSession
{
public:
    // loggedIn: the server has no login step, the session is past it already.
    TTransportSession(QString peerAddress, bool encrypted, std::function<void()> closer, bool loggedIn = true);
    ~TTransportSession();

    // A fresh braced UUID, made when the connection is accepted.
    const QString &SessionId() const { return m_sessionId; }
    const QString &PeerAddress() const { return m_peerAddress; }
    bool IsEncrypted() const { return m_encrypted; }
    bool IsOpen() const { return m_open.load(); }

    // Set by the application at login and cleared at logout; the transport
    // keeps an anonymous session to its smaller limits (TTransportServerOptions).
    void SetLoggedIn(bool loggedIn);
    bool IsLoggedIn() const { return m_loggedIn.load(); }
    bool HasEverLoggedIn() const { return m_everLoggedIn.load(); }

    std::shared_ptr<TTransportSessionItem> Item(const QString &key) const;
    template <class T> std::shared_ptr<T> ItemAs(const QString &key) const
    {
        return std::dynamic_pointer_cast<T>(Item(key));
    }
    void SetItem(const QString &key, std::shared_ptr<TTransportSessionItem> item);
    // Returns the item under key, made by make() under the store's lock when missing.
    std::shared_ptr<TTransportSessionItem> ItemOrCreate(const QString &key,
                                                        const std::function<std::shared_ptr<TTransportSessionItem>()> &make);
    void RemoveItem(const QString &key);

    // Drops the connection (after a logout, say); calls still running finish.
    void Close();

    // Called by the server when the connection is gone.
    void MarkClosed();

private:
    const QString m_sessionId;
    const QString m_peerAddress;
    const bool m_encrypted;
    std::function<void()> m_closer;
    std::atomic<bool> m_open{true};
    std::atomic<bool> m_loggedIn;
    std::atomic<bool> m_everLoggedIn;
    mutable QMutex m_mutex;
    QHash<QString, std::shared_ptr<TTransportSessionItem>> m_items;
};
