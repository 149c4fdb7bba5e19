/*
 * Sends one message, or tries out the connection, with a fresh libcurl handle per call. Send
 * refuses line breaks, applies the settings through Setup, adds envelope, headers and MIME parts,
 * and performs the transfer last, so a missing recipient or attachment is reported before a
 * connection is made. A failed transfer leaves as ESmtpError, whose stage StageOf derives from the
 * libcurl code. TCurlHandles owns the handle, the lists and the MIME tree and releases them when
 * an exception is thrown too.
 */
#include "platform/net/SmtpClient.h"

#include "platform/net/CurlGlobal.h"
#include "platform/net/MailHeaders.h"

#include <QDateTime>
#include <QFileInfo>
#include <curl/curl.h>

namespace SmtpClient {

namespace {

// Create it after CurlGlobal::EnsureInitialized, since the member initializer already calls
// curl_easy_init; easy may be null. Pass it by reference: a copy would free the same pointers
// twice.
struct TCurlHandles
{
    CURL *easy = curl_easy_init();
    curl_slist *recipients = nullptr;
    curl_slist *headers = nullptr;
    curl_mime *mime = nullptr;
    ~TCurlHandles()
    {
        curl_slist_free_all(recipients);
        curl_slist_free_all(headers);
        curl_mime_free(mime);
        curl_easy_cleanup(easy);
    }
};

TStage StageOf(CURLcode code)
{
    // CURLE_USE_SSL_FAILED belongs to Connect: it is what a server without STARTTLS gives when TLS
    // is required. Codes not listed, a timeout among them, count as Send.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return TStage::Connect;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return TStage::Authenticate;
    default:
        return TStage::Send;
    }
}

QByteArray Address(const QString &address)
{
    QString a = address.trimmed();
    if (!a.startsWith(u'<'))
        a = u'<' + a + u'>';
    return a.toUtf8();
}

void Setup(TCurlHandles &h, const TSettings &s, char *errorBuffer)
{
    CURL *easy = h.easy;
    // minTlsVersion 0 rules out smtps, even on port 465 or with implicitTls set. Above 0, other
    // ports without implicitTls start as smtp and upgrade with STARTTLS.
    const bool implicitTls = s.minTlsVersion > 0 && (s.implicitTls || s.port == 465);
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), s.host)
                               .arg(s.port)
                               .toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, s.timeoutSecs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, s.timeoutSecs * 5);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, s.caFile.toLocal8Bit().constData());
    if (s.minTlsVersion > 0) {
        // CURLUSESSL_ALL fails the transfer when the server offers no STARTTLS, so login and mail
        // do not go out in clear; CURLUSESSL_TRY below carries on without TLS.
        curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        const long versions[] = {CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_TLSv1_1, CURL_SSLVERSION_TLSv1_2,
                                 CURL_SSLVERSION_TLSv1_3};
        // The value is a lower bound for the version. 3 picks index 2, TLS 1.2; anything above 4
        // is held at TLS 1.3, and the branch keeps the index from going below 0.
        curl_easy_setopt(easy, CURLOPT_SSLVERSION, versions[std::min(s.minTlsVersion, 4) - 1]);
    } else if (s.tlsWhenOffered) {
        curl_easy_setopt(easy, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    }
    if (s.login) {
        // libcurl copies string options, so these temporaries may end with the statement.
        curl_easy_setopt(easy, CURLOPT_USERNAME, s.username.toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, s.password.toUtf8().constData());
        if (s.loginMechanismOnly)
            curl_easy_setopt(easy, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
}

// A line break in an address or header would start a command or header of
// its own: such a message is not sent at all.
void RefuseLineBreaks(const TMessage &m)
{
    // from and sender are checked along with the recipients and give the same refusal text. The
    // body is left out, as line breaks are normal there.
    const QString refusal =
        MailHeaders::LineBreakRefusal(m.to + QStringList{m.from, m.sender}, m.subject, m.attachments);
    if (!refusal.isEmpty())
        throw ESmtpError(TStage::Send, refusal);
}

// Text bodies travel with CR LF line ends: a bare LF or CR would go out as
// "=0A" or "=0D" and reach the reader as one long line.
QByteArray CanonicalLineEnds(const QString &Body)
{
    QString text = Body;
    // CR LF becomes LF first, or its CR would turn into a second line end: "a\r\nb\rc" goes
    // through "a\nb\nc" to "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text.toUtf8();
}

[[noreturn]] void Fail(CURLcode code, const char *errorBuffer)
{
    QString text = QString::fromUtf8(errorBuffer);
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    throw ESmtpError(StageOf(code), text);
}

} // namespace

void Send(const TSettings &settings, const TMessage &message)
{
    RefuseLineBreaks(message);
    CurlGlobal::EnsureInitialized();
    TCurlHandles h;
    if (!h.easy)
        throw ESmtpError(TStage::Connect, QStringLiteral("Out of memory"));
    char errorBuffer[CURL_ERROR_SIZE + 1] = {};
    Setup(h, settings, errorBuffer);

    const QByteArray sender = Address(message.sender.isEmpty() ? message.from : message.sender);
    curl_easy_setopt(h.easy, CURLOPT_MAIL_FROM, sender.constData());
    QStringList to;
    for (const QString &r : message.to)
        if (!r.trimmed().isEmpty()) {
            to.append(r.trimmed());
            // curl_slist_append copies the text, but CURLOPT_MAIL_RCPT keeps just the list
            // pointer, so h holds the list until after the transfer.
            h.recipients = curl_slist_append(h.recipients, Address(r).constData());
        }
    if (!h.recipients)
        throw ESmtpError(TStage::Send, QStringLiteral("No recipients"));
    curl_easy_setopt(h.easy, CURLOPT_MAIL_RCPT, h.recipients);

    const QList<QByteArray> headerLines = {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "From: " + Address(message.from),
        "Sender: " + sender,
        MailHeaders::AddressList("To", to),
        MailHeaders::Text("Subject", message.subject),
        "Message-ID: " + MailHeaders::MessageId(message.sender.isEmpty() ? message.from : message.sender),
        "MIME-Version: 1.0"};
    for (const QByteArray &line : headerLines)
        h.headers = curl_slist_append(h.headers, line.constData());
    curl_easy_setopt(h.easy, CURLOPT_HTTPHEADER, h.headers);

    h.mime = curl_mime_init(h.easy);
    curl_mimepart *text = curl_mime_addpart(h.mime);
    const QByteArray body = CanonicalLineEnds(message.body);
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const QString &path : message.attachments) {
        if (!QFileInfo(path).isFile())
            throw ESmtpError(TStage::Send, QStringLiteral("Attachment not found: %1").arg(path));
        curl_mimepart *part = curl_mime_addpart(h.mime);
        // This records the path; the content is read during curl_easy_perform, so the file has to
        // stay in place until then.
        if (curl_mime_filedata(part, QFile::encodeName(path).constData()) != CURLE_OK)
            throw ESmtpError(TStage::Send, QStringLiteral("Attachment not readable: %1").arg(path));
        // Set here rather than by curl, which would send a UTF-8 name raw.
        curl_slist *partHeaders = curl_slist_append(
            nullptr, ("Content-Disposition: " + MailHeaders::AttachmentDisposition(QFileInfo(path).fileName())).constData());
        // The final 1 hands partHeaders to the part, which frees it with h.mime; it must not be
        // freed here as well.
        curl_mime_headers(part, partHeaders, 1);
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(h.easy, CURLOPT_MIMEPOST, h.mime);

    const CURLcode rc = curl_easy_perform(h.easy);
    if (rc != CURLE_OK)
        Fail(rc, errorBuffer);
}

void Test(const TSettings &settings)
{
    CurlGlobal::EnsureInitialized();
    TCurlHandles h;
    if (!h.easy)
        throw ESmtpError(TStage::Connect, QStringLiteral("Out of memory"));
    char errorBuffer[CURL_ERROR_SIZE + 1] = {};
    Setup(h, settings, errorBuffer);
    // With no recipients set, libcurl sends this command instead of a mail, once the connection,
    // TLS and login steps are through.
    curl_easy_setopt(h.easy, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(h.easy, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(h.easy);
    if (rc != CURLE_OK)
        Fail(rc, errorBuffer);
}

} // namespace SmtpClient
