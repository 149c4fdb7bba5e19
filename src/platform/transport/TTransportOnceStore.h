#pragma once

#include "platform/transport/TTransportOnceMemory.h"

#include <QString>

#include <memory>
#include <optional>

class TTransportSession;

// Where a server keeps the outcomes of once-only calls beyond its own
// memory: shared by every server of the same data and kept over restarts.
// The key itself is written by the call's own commit (TTransportOnceCall);
// the store finds it and keeps the outcome next to it.
class TTransportOnceStore
{
public:
    // The keys of one session's data, held for one call: it stays usable
    // when the session ends while the call runs (its client went away).
    class TPlace
    {
    public:
        virtual ~TPlace() = default;
        // Whose keys these are (the database, agency and user): a key is
        // looked up among its owner's keys only.
        virtual QString Owner() const = 0;
        // The outcome to answer a call with Key, when a run of it has
        // committed its work (on this server or another); nothing when the
        // call is new. Request: the call's digest; a key used for another
        // request is answered EOnceCallChanged. Raises when the key cannot be
        // looked up, so nothing runs blind.
        virtual std::optional<TTransportCallOutcome> Find(const QString &Key, const QString &Method,
                                                          const QByteArray &Request) = 0;
        // Keeps the outcome of a run whose commit recorded Key.
        virtual void Keep(const QString &Key, const TTransportCallOutcome &Outcome) = 0;
    };

    virtual ~TTransportOnceStore() = default;

    // The place of the session's calls; null when it has none (before login).
    virtual std::unique_ptr<TPlace> PlaceOf(TTransportSession &Session) = 0;
};
