#pragma once
#include <QString>
#include <functional>
#include <future>

// In-process progress channel from a running server query to its client:
// Progress is negative for seconds elapsed (-2 at the start, -1 while a
// cancel is honoured), positive for rows or waited seconds. Setting Cancel
// asks the server to stop.
using TLocalQueryStatusCallbackMethod = std::function<void(const QString &Msg, int Progress, bool &Cancel)>;

// The same channel when the client is elsewhere (the server-method
// transport): the report travels as one text, Msg, a TAB and Progress, and
// the answer is the client's cancel flag. Send must not block; the server
// module waits on the future for a bounded time and treats a missing answer
// as a cancel, so a client that went silent cannot hold a query open.
class TQueryStatusCallback
{
public:
    virtual ~TQueryStatusCallback();
    virtual std::future<bool> Send(const QString &Text) = 0;
};

namespace QueryStatusText
{
// "Msg<TAB>Progress".
QString Compose(const QString &Msg, int Progress);
// Splits at the last TAB; false when the text has no TAB or no number after it.
bool Parse(const QString &Text, QString &Msg, int &Progress);
}

// An in-process method behind the remote form of the channel (tests, and
// the in-process client when it wants the transport's behaviour). The
// method runs on the calling thread, so the answer is ready at once.
class TMethodQueryStatusCallback : public TQueryStatusCallback
{
public:
    explicit TMethodQueryStatusCallback(TLocalQueryStatusCallbackMethod Method) : m_method(std::move(Method)) {}
    std::future<bool> Send(const QString &Text) override;

private:
    TLocalQueryStatusCallbackMethod m_method;
};
