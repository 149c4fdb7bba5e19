/*
 * Creates the charge gateway for a processor code and gives the gateways their common parts:
 * masked messages, amount and form text, and the HTTPS request. Charge and Settle hand the work to
 * DoCharge and DoSettle inside Scrubbed, so result messages and gateway exceptions have the card
 * number and the registered secrets masked. The card number and secrets stay in the object, so a
 * Settle after a Charge masks that charge's values too. SendRequest reports transfer failures in
 * its answer, and can run the transfer on a second thread while the caller's wait callback keeps
 * being called.
 */
#include "reconciliation/client/gateways/TCCChargeGateway.h"

#include "reconciliation/client/gateways/TCCGatewaySettings.h"
#include "reconciliation/client/gateways/soap/TCardServicesIntlCharge.h"
#include "reconciliation/client/gateways/soap/TPinnacleCharge.h"
#include "reconciliation/client/gateways/soap/TPinnaclePPSCharge.h"
#include "reconciliation/client/gateways/valuepair/TCaledonCharge.h"
#include "reconciliation/client/gateways/valuepair/TNTCCharge.h"
#include "reconciliation/client/gateways/valuepair/TPRICharge.h"
#include "reconciliation/client/gateways/valuepair/TTMCharge.h"

#include "foundation/text/CreditCardFuncs.h"
#include "platform/net/HttpStream.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

// Keeps its own copy of the settings, so later changes to the caller's object don't reach this
// gateway.
TCCChargeGateway::TCCChargeGateway(const TCCGatewaySettings &settings)
    : m_settings(std::make_unique<TCCGatewaySettings>(settings))
{
}

// Defined here because the unique_ptr needs the complete TCCGatewaySettings type to delete it.
TCCChargeGateway::~TCCChargeGateway() = default;

QString TCCChargeGateway::ProcessorTypeName(int processorType)
{
    switch (processorType) {
    case ptEcho: return QStringLiteral("Echo");
    case ptTicketMaster: return QStringLiteral("TicketMaster");
    case ptPRI: return QStringLiteral("PRI");
    case ptPinnacle: return QStringLiteral("Pinnacle");
    case ptCardServicesIntl: return QStringLiteral("Card Services Intl");
    case ptPinnaclePPS: return QStringLiteral("Pinnacle PPS");
    case ptNTC: return QStringLiteral("NTC");
    case ptCaledon: return QStringLiteral("Caledon");
    default: return {};
    }
}

// True means the value is blank and the result is already filled as a refusal, so the caller can
// return it at once. On false the result is untouched.
bool TCCChargeGateway::MissingSetting(const QString &value, const QString &name, TResult &result)
{
    if (!value.trimmed().isEmpty())
        return false;
    result.Approved = false;
    result.Message = QStringLiteral("Gateway Setting Not Specified: ") + name;
    return true;
}

// A code without a case gives null, and that includes ptEcho although it has a name above; test
// the pointer before use.
std::unique_ptr<TCCChargeGateway> TCCChargeGateway::Create(int processorType, const TCCGatewaySettings &settings)
{
    switch (processorType) {
    case ptTicketMaster: return std::make_unique<TTMCharge>(settings);
    case ptPRI: return std::make_unique<TPRICharge>(settings);
    case ptPinnacle: return std::make_unique<TPinnacleCharge>(settings);
    case ptCardServicesIntl: return std::make_unique<TCardServicesIntlCharge>(settings);
    case ptPinnaclePPS: return std::make_unique<TPinnaclePPSCharge>(settings);
    case ptNTC: return std::make_unique<TNTCCharge>(settings);
    case ptCaledon: return std::make_unique<TCaledonCharge>(settings);
    default: return nullptr;
    }
}

template <typename F> TCCChargeGateway::TResult TCCChargeGateway::Scrubbed(F call)
{
    try {
        TResult r = call();
        r.Message = Scrub(r.Message);
        return r;
    } catch (const ECCGatewayException &e) {
        // Thrown as a new exception so that it carries the masked text instead of the original
        // message.
        throw ECCGatewayException(Scrub(e.Message()));
    }
}

TCCChargeGateway::TResult TCCChargeGateway::Charge(const TCharge &charge)
{
    // The card number and secrets must be in place before DoCharge runs, since Scrub masks just
    // what it knows by then.
    m_cardNumber = charge.CardNumber;
    AddSecret(charge.Password);
    AddSecret(m_settings->NTCRegKey);
    AddSecret(m_settings->UATPAccessKeyId);
    return Scrubbed([&] { return DoCharge(charge); });
}

TCCChargeGateway::TResult TCCChargeGateway::Settle()
{
    return Scrubbed([&] { return DoSettle(); });
}

void TCCChargeGateway::AddSecret(const QString &secret)
{
    // very short values would blank ordinary words
    const QString s = secret.trimmed();
    // The duplicate test ignores case because Scrub replaces without regard to case as well.
    if (s.size() >= 4 && !m_secrets.contains(s, Qt::CaseInsensitive))
        m_secrets << s;
}

QString TCCChargeGateway::Scrub(const QString &text) const
{
    QString t = text;
    // The length test also keeps out an empty number, which would match between all characters of
    // the text.
    if (m_cardNumber.size() >= 4)
        t.replace(m_cardNumber, CreditCardFuncs::MaskCardNumber(m_cardNumber));
    for (const QString &s : m_secrets)
        t.replace(s, QStringLiteral("XXXX"), Qt::CaseInsensitive);
    return t;
}

// Drops needless decimals: 1200 gives "12", 1250 gives "12.5", 1205 gives "12.05" and -5 gives
// "-0.05".
QString TCCChargeGateway::AmountText(qint64 cents)
{
    const bool negative = cents < 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart.
    const quint64 abs = negative ? 0 - quint64(cents) : quint64(cents);
    QString text = QString::number(abs / 100);
    const int rest = int(abs % 100);
    if (rest != 0) {
        text += QLatin1Char('.') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
        if (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return negative ? QLatin1Char('-') + text : text;
}

QString TCCChargeGateway::Encode(const QString &value)
{
    // Spaces are left out of the percent encoding and then become "+". A real plus sign is already
    // "%2B" by then, so "a b+c" gives "a+b%2Bc".
    QByteArray e = value.toUtf8().toPercentEncoding(" ");
    e.replace(' ', '+');
    return QString::fromLatin1(e);
}

QString TCCChargeGateway::SchemeAndHost(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return url.section(QLatin1Char('/'), 0, 0).section(QLatin1Char('?'), 0, 0);
    const qsizetype slash = url.indexOf(QLatin1Char('/'), scheme + 3);
    QString head = slash < 0 ? url : url.left(slash);
    // a query straight after the host is no part of it either
    const qsizetype q = head.indexOf(QLatin1Char('?'), scheme + 3);
    return q < 0 ? head : head.left(q);
}

bool TCCChargeGateway::IsHttps(const QString &url)
{
    return url.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

TCCChargeGateway::THttpAnswer TCCChargeGateway::SendRequest(const QString &url, const QByteArray &body,
                                                            const QList<QByteArray> &headers, int timeOut) const
{
    THttpAnswer answer;
    if (!IsHttps(url)) {
        answer.Error = QStringLiteral("Card Data Requires an HTTPS Address");
        return answer;
    }
    const long seconds = timeOut > 0 ? timeOut : 15;
    THttpStream::TRequest r;
    r.url = url.trimmed().toUtf8();
    // An empty body makes this a request without POST.
    r.post = !body.isEmpty();
    r.body = body;
    r.headers = headers;
    r.connectTimeoutSecs = seconds;
    r.stallTimeoutSecs = seconds;
    r.totalTimeoutSecs = seconds;
    r.httpsOnly = true;
    r.caFile = QFile::encodeName(Settings().CAFile);
    const auto transfer = [&r, &answer] {
        THttpStream stream;
        int rc = stream.Open(r);
        if (rc == 0) {
            answer.Status = stream.Status();
            for (const QByteArray &line : stream.RawHeaders().split('\n')) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "content-type")
                    answer.ContentType = line.mid(colon + 1).trimmed();
            }
            // gateway answers are short; a runaway body is cut
            constexpr qint64 Limit = 4 * 1024 * 1024;
            // The size is tested before each read, so the body can end up longer than the limit by
            // the last part.
            while (!stream.AtEnd() && answer.Body.size() < Limit) {
                const QByteArray part = stream.Read(64 * 1024);
                if (part.isEmpty())
                    break;
                answer.Body += part;
            }
            // Asked again because a transfer that opened well can still fail while the body is
            // read.
            rc = stream.ResultCode();
        }
        if (rc != 0)
            answer.Error = stream.ErrorText();
        // Tells only that the transfer succeeded; the HTTP status has to be judged from Status.
        answer.Arrived = rc == 0;
    };
    if (!m_wait) {
        transfer();
        return answer;
    }
    // The transfer ends by itself within the time-out, so the wait always ends.
    std::atomic<bool> done{false};
    // The worker fills the local answer by reference, so nothing here may read it before the join.
    std::thread worker([&] {
        transfer();
        done = true;
    });
    std::exception_ptr failure;
    while (!done) {
        // After the callback has thrown once it isn't called again; the loop then just waits for
        // the transfer.
        if (!failure) {
            try {
                m_wait();
            } catch (...) {
                // the request is out already: its thread must end before this frame does
                failure = std::current_exception();
            }
        }
        // Leaves about 100 ms between callback calls, in short steps so that the end of the
        // transfer is noticed early.
        for (int i = 0; i < 10 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Must come before the rethrow: destroying a thread that is still joinable ends the program.
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return answer;
}
