#pragma once

#include <QDateTime>
#include <QMutex>
#include <QString>

#include <atomic>

class TClock;

// Bookkeeping of one pooled object. The pool changes these fields under its
// lock; the holder of a locked member may set its tag and action.
class TPoolMemberBase
{
public:
    explicit TPoolMemberBase(TClock &Clock);
    virtual ~TPoolMemberBase();

    // Cleared by a plain release without the pool lock, hence atomic.
    std::atomic<bool> Locked{false};
    // Both times are kept in UTC: stamping needs no time-zone lookup.
    QDateTime LastAccessed;
    QString LastUser;
    QString Action;
    bool Invalid = false;
    QDateTime LastTestTime; // null = never tested
    int LockCount = 0;

    // Read under the member's own lock: the holder may retag or note an
    // action while the pool reads the member for its status.
    QString Tag() const;
    QString CurrentAction() const;
    QString CurrentLastUser() const;
    QDateTime CurrentLastAccessed() const;
    // Only the holder may retag: an unlocked member is left unchanged.
    void SetTag(const QString &Value);
    // Notes what the holder does and stamps the access time.
    void SetAction(const QString &Value, const QString &Username = QString());

protected:
    friend class TItemPoolBase;
    QString m_tag;
    TClock &m_clock;
    mutable QMutex m_fieldLock;
};

template <class T>
class TPoolMember : public TPoolMemberBase
{
public:
    using TPoolMemberBase::TPoolMemberBase;
    T *Item = nullptr; // may stay empty until the taker creates it
};
