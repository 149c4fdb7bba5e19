#include "platform/transport/TTransportConnectionCore.h"

#include "platform/transport/TTransportAdmission.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportOnceCall.h"
#include "platform/transport/TTransportOnceMemory.h"
#include "platform/transport/TTransportOnceStore.h"
#include "platform/transport/TTransportServerState.h"
#include "platform/transport/TTransportSession.h"
#include "platform/transport/TransportExceptions.h"
#include "platform/transport/TransportProtocol.h"

#include <QCryptographicHash>

namespace {

const QString kLoginsBusy = QStringLiteral("Server busy: too many logins in progress, please try again");

// The outcome of the exception being handled.
TTransportCallOutcome Failure(const TTransportServerState &state, TTransportSession &session, const QString &method)
{
    TTransportCallOutcome outcome;
    outcome.failed = true;
    try {
        throw;
    } catch (const Exception &e) {
        outcome.errorClass = e.ClassName();
        outcome.errorMessage = e.Message();
        if (state.errorFilter) {
            try {
                state.errorFilter(e, session, method, outcome.errorMessage);
            } catch (...) {
                // the call's own failure is what the peer hears of
            }
        }
    } catch (const std::exception &e) {
        outcome.errorClass = QStringLiteral("Exception");
        outcome.errorMessage = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.errorClass = QStringLiteral("Exception");
        outcome.errorMessage = QStringLiteral("%1: unknown failure").arg(method);
    }
    outcome.errorMessage.truncate(1 << 20);
    return outcome;
}

TTransportCallOutcome Execute(const TTransportServerState &state, const std::shared_ptr<TTransportSession> &session,
                              const std::shared_ptr<TTransportServerLink> &link, TransportProtocol::TMessage &call)
{
    const int answerTimeout = state.options.statusAnswerTimeoutMs;
    const quint64 callId = call.id;
    TTransportCallContext context(session, call.method, callId, [&link, callId, answerTimeout](const QString &text) {
        return link->AskStatus(callId, text, answerTimeout);
    });
    try {
        TTransportCallOutcome outcome;
        outcome.result = state.dispatcher->Dispatch(context, call.args, outcome.outs);
        return outcome;
    } catch (...) {
        return Failure(state, *session, call.method);
    }
}

// A once-only call. A run of it that committed already, on this server or
// another, answers with its outcome and nothing runs; otherwise it runs with
// its key recorded by its own commit, and the outcome is kept beside the key.
// A failed look-up raises: the call is not run blind, and may be sent again.
TTransportCallOutcome ExecuteOnce(const TTransportServerState &state,
                                  const std::shared_ptr<TTransportSession> &session,
                                  const std::shared_ptr<TTransportServerLink> &link, TransportProtocol::TMessage &call,
                                  TTransportOnceStore::TPlace *place, const QByteArray &request)
{
    if (!place)
        return Execute(state, session, link, call);
    if (auto known = place->Find(call.onceKey, call.method, request))
        return *known;
    TTransportOnceCall once(call.onceKey, call.method, request);
    TTransportCallOutcome outcome = Execute(state, session, link, call);
    once.Leave();
    try {
        if (once.Repeated()) {
            // Another run committed first and this one was rolled back.
            if (auto known = place->Find(call.onceKey, call.method, request))
                return *known;
        } else if (once.Recorded() && !once.Unrecorded()) {
            place->Keep(call.onceKey, outcome);
        }
    } catch (...) {
        // The work is committed and this caller gets its answer; a repeat
        // finds the key and is told the work was done.
    }
    return outcome;
}

// A digest of what the call asks, whatever the letter case of its method:
// its in-out values are answers, not part of the request (a client that got
// the answer holds them changed).
QByteArray RequestDigest(const TTransportServerState &state, const TransportProtocol::TMessage &call)
{
    TTransportValues asked = call.args;
    for (int at : state.dispatcher->InOutPositions(call.method))
        if (at >= 0 && at < asked.size())
            asked[at] = TTransportValue::Null();
    return QCryptographicHash::hash(TransportProtocol::EncodeCall(0, call.method.toLower(), asked),
                                    QCryptographicHash::Sha256)
        .toHex();
}

// A once-only call, looked up among the keys of the session's owner only,
// and only after its login.
TTransportCallOutcome RunOnce(const TTransportServerState &state, const std::shared_ptr<TTransportSession> &session,
                              const std::shared_ptr<TTransportServerLink> &link, TransportProtocol::TMessage &call)
{
    if (call.onceKey.size() > TTransportOnceCall::MaxKeyLength)
        throw ETransportOnceRefused(QStringLiteral("Once-Only Key Too Long"));
    if (state.options.sessionsNeedLogin && !session->IsLoggedIn())
        throw ETransportOnceRefused(QStringLiteral("Once-Only Calls Need A Login"));
    const std::unique_ptr<TTransportOnceStore::TPlace> place =
        state.onceStore ? state.onceStore->PlaceOf(*session) : nullptr;
    const QByteArray request = RequestDigest(state, call);
    const QString key = (place ? place->Owner() : QString()) + QLatin1Char('\n') + call.onceKey;
    return state.onceMemory->Run(key, request,
                                 [&] { return ExecuteOnce(state, session, link, call, place.get(), request); });
}

// The reply frame of one call; failures of the handler become an error frame.
QByteArray Run(const TTransportServerState &state, const std::shared_ptr<TTransportSession> &session,
               const std::shared_ptr<TTransportServerLink> &link, TransportProtocol::TMessage &call)
{
    const qint64 maxFrame = state.options.maxFrameSize;
    TTransportCallOutcome outcome;
    try {
        if (state.callGuard)
            state.callGuard(*session, call.method);
        if (call.onceKey.isEmpty())
            outcome = Execute(state, session, link, call);
        else
            outcome = RunOnce(state, session, link, call);
        if (!outcome.failed)
            return TransportProtocol::ReturnFrame(call.id, outcome.result, outcome.outs, maxFrame);
    } catch (...) {
        outcome = Failure(state, *session, call.method); // refused by the guard, or a reply too large
    }
    return TransportProtocol::ErrorFrame(call.id, outcome.errorClass, outcome.errorMessage, maxFrame);
}

} // namespace

TTransportConnectionCore::TTransportConnectionCore(const TTransportServerState &state, const QString &peerAddress,
                                                   bool encrypted)
    : m_state(state), m_link(std::make_shared<TTransportServerLink>(this, state.options.maxFrameSize)),
      m_session(std::make_shared<TTransportSession>(
          peerAddress, encrypted,
          [weakLink = std::weak_ptr<TTransportServerLink>(m_link)] {
              if (auto link = weakLink.lock())
                  link->PostClose();
          },
          !state.options.sessionsNeedLogin))
{
}

TTransportConnectionCore::~TTransportConnectionCore() = default;

void TTransportConnectionCore::Greet()
{
    if (m_state.sessionOpened)
        m_state.sessionOpened(m_session);
    Write(TransportFrame::Pack(TransportProtocol::EncodeHello(m_session->SessionId(), m_state.options.maxFrameSize),
                               m_state.options.maxFrameSize));
}

qint64 TTransportConnectionCore::FrameLimit() const
{
    // An anonymous peer gets no more than a login needs.
    return m_session->IsLoggedIn() ? m_state.options.maxFrameSize
                                   : qMin(m_state.options.maxFrameSizeBeforeLogin, m_state.options.maxFrameSize);
}

TTransportWorkers::TJob TTransportConnectionCore::Take(const QByteArray &body)
{
    TransportProtocol::TMessage message = TransportProtocol::Decode(body);
    switch (message.kind) {
    case TransportProtocol::EMessageKind::Call:
        break;
    case TransportProtocol::EMessageKind::Answer:
        m_link->Answer(message.id, message.cancel);
        return {};
    default:
        throw ETransportProtocolError(QStringLiteral("Unexpected message from a client"));
    }
    // The workers are shared: a session over its share is answered at once
    // instead of queueing ahead of the other sessions' calls.
    if (m_callsInFlight->fetch_add(1) >= m_state.options.CallsPerSessionCap()) {
        --*m_callsInFlight;
        Write(TransportProtocol::ErrorFrame(message.id, QStringLiteral("ETransportBusy"),
                                            QStringLiteral("Server busy: too many calls in flight for this session"),
                                            m_state.options.maxFrameSize));
        return {};
    }
    // Before its login a peer gets a bounded share, and waits in a fair line
    // beyond it, so anonymous work from many addresses cannot make a new
    // caller or everyone else wait long.
    TTransportAdmission *gate = nullptr;
    if (m_state.options.sessionsNeedLogin && m_state.admission && !m_session->IsLoggedIn())
        gate = m_state.quickAdmission && m_state.options.quickAnonymousMethods.contains(message.method)
                   ? m_state.quickAdmission
                   : m_state.admission;
    const quint64 id = message.id;
    // The call's work, given the ticket it holds until answered. A call
    // that waited for its ticket and was turned away is answered busy.
    auto work = [state = &m_state, session = m_session, link = m_link, inFlight = m_callsInFlight,
                 message = std::move(message)](TTransportAdmission::TTicketPtr ticket, bool waited) mutable {
        struct TCountDown
        {
            std::atomic<int> &count;
            ~TCountDown() { --count; }
        };
        QByteArray reply;
        {
            // Counted down before the reply leaves, so a client that calls again
            // as soon as it has the answer is not taken for one more in flight.
            TCountDown done{*inFlight};
            if (waited && (!ticket || !session->IsOpen()))
                reply = TransportProtocol::ErrorFrame(message.id, QStringLiteral("ETransportBusy"), kLoginsBusy,
                                                      state->options.maxFrameSize);
            else
                reply = Run(*state, session, link, message);
            ticket.reset();
        }
        link->Post(reply);
    };
    if (gate) {
        auto shared = std::make_shared<decltype(work)>(std::move(work));
        bool waiting = false;
        TTransportAdmission::TTicketPtr ticket = gate->Enter(
            m_session->PeerAddress(),
            [shared](TTransportAdmission::TTicketPtr admitted) { (*shared)(std::move(admitted), true); }, waiting);
        if (!ticket) {
            if (!waiting) {
                --*m_callsInFlight;
                Write(TransportProtocol::ErrorFrame(id, QStringLiteral("ETransportBusy"), kLoginsBusy,
                                                    m_state.options.maxFrameSize));
            }
            return {};
        }
        return [shared, ticket = std::move(ticket)]() mutable { (*shared)(std::move(ticket), false); };
    }
    return [work = std::move(work)]() mutable { work(nullptr, false); };
}

void TTransportConnectionCore::Refuse(const QString &errorClass, const QString &message)
{
    Write(TransportProtocol::ErrorFrame(0, errorClass, message, m_state.options.maxFrameSize));
    Hangup();
}

// A session that never logged in is not kept: it would hold a connection
// and memory for nobody.
void TTransportConnectionCore::CloseWithoutLogin()
{
    if (!m_session->HasEverLoggedIn())
        Refuse(QStringLiteral("ETransportTimeout"),
               QStringLiteral("No login within %1 seconds: connection closed")
                   .arg(m_state.options.loginTimeoutMs / 1000.0));
}

void TTransportConnectionCore::End()
{
    if (m_ended.exchange(true))
        return;
    --m_state.openConnections;
    m_link->Detach();
    m_session->MarkClosed();
    if (m_state.sessionClosed) {
        try {
            m_state.sessionClosed(m_session);
        } catch (...) {
            // a failing hook must not take the server down
        }
    }
}
