#pragma once

#include <QString>

// The once-only call a worker thread is serving. The database commit that
// makes the call's work durable records the key in that same transaction
// (see OnceCallTable), so a repeat of the call on any server, or after a
// restart, finds it and runs nothing. One per thread at a time; made on the
// stack around the call.
class TTransportOnceCall
{
public:
    // Longer keys are refused before anything is looked up (a client's key
    // is a UUID).
    static constexpr int MaxKeyLength = 64;

    // Request: a digest of the call's method and arguments.
    TTransportOnceCall(QString Key, QString Method, QByteArray Request = {});
    ~TTransportOnceCall();
    TTransportOnceCall(const TTransportOnceCall &) = delete;
    TTransportOnceCall &operator=(const TTransportOnceCall &) = delete;

    // The call this thread serves now; null outside one.
    static TTransportOnceCall *Current();

    const QString &Key() const { return m_key; }
    const QString &Method() const { return m_method; }
    const QByteArray &Request() const { return m_request; }

    // A commit of the call has the key with it.
    bool Recorded() const { return m_recorded; }
    void SetRecorded() { m_recorded = true; }
    // Another run with the same key committed first; this run's work was
    // rolled back and the first one's outcome is the answer.
    bool Repeated() const { return m_repeated; }
    void SetRepeated() { m_repeated = true; }

    // The call hands out what must not be stored, such as a card number:
    // its key is not recorded, and a repeat runs it again. Nothing outside
    // a once-only call.
    static void MarkUnrecorded();
    bool Unrecorded() const { return m_unrecorded; }

    // Stops being the thread's current call: later commits (the outcome's
    // own) record nothing.
    void Leave();

private:
    QString m_key;
    QString m_method;
    QByteArray m_request;
    bool m_recorded = false;
    bool m_repeated = false;
    bool m_unrecorded = false;
    bool m_current = true;
    TTransportOnceCall *m_outer = nullptr;
};
