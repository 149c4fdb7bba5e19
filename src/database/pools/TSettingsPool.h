#pragma once

#include "database/pools/TItemPool.h"

// Common ground of the settings pools: a new member gets an empty holder,
// and "not found" (missing or busy) is no error but an empty grab.
template <class THolder>
class TSettingsPool : public TObjectPool<THolder>
{
public:
    using Member = typename TObjectPool<THolder>::Member;
    using TObjectPool<THolder>::TObjectPool;

protected:
    // Holds one member for the length of an operation; gives it back on
    // every exit without freeing it.
    class THold
    {
    public:
        THold(TSettingsPool &Pool, const QString &Tag, bool CreateNew)
            : m_pool(Pool), m_member(Pool.GrabRetry(QString(), Tag, QString(), CreateNew, 50))
        {
        }
        ~THold()
        {
            if (m_member)
                m_pool.Release(m_member, false);
        }
        THolder *operator->() const { return m_member->Item; }
        explicit operator bool() const { return m_member != nullptr; }

    private:
        TSettingsPool &m_pool;
        Member *m_member;
    };

    void CreatePoolItem(TPoolMemberBase &M) override
    {
        static_cast<Member &>(M).Item = new THolder(this->Clock());
    }

    TPoolMemberBase *DoGrabRetry(const QString &User, const QString &Tag, const QString &Action, bool CreateNew,
                                 int RetryInterval) override
    {
        try {
            return TObjectPool<THolder>::DoGrabRetry(User, Tag, Action, CreateNew, RetryInterval);
        } catch (const TPoolExceptionTagNotFound &) {
            return nullptr;
        } catch (const TPoolExceptionUnlockedTagNotFound &) {
            return nullptr;
        }
    }
};
