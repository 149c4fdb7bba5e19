/*
 * Runs one HTTP request on a libcurl multi handle that makes progress while the owner is inside
 * Open or Read. Both call Drive, which lets libcurl pass header lines and body bytes to the two
 * static callbacks; the body waits in m_pending until Read takes it. At HighWater the transfer is
 * paused, and Read resumes it once there is room. Open closes the previous request first, so one
 * object can be used again.
 */
#include "platform/net/HttpStream.h"

#include "platform/net/CurlGlobal.h"

#include <curl/curl.h>

namespace {

// Data held before libcurl is asked to wait for the reader.
constexpr qsizetype HighWater = 1 << 20;

} // namespace

THttpStream::THttpStream()
{
    CurlGlobal::EnsureInitialized();
}

THttpStream::~THttpStream()
{
    Close();
}

// May be called twice or before Open, as the pointers are null then. m_result and the response
// fields keep their values and can still be asked for.
void THttpStream::Close()
{
    auto *multi = static_cast<CURLM *>(m_multi);
    auto *easy = static_cast<CURL *>(m_easy);
    // libcurl requires the easy handle to leave the multi handle before either is freed. The
    // header list and m_body go after it because the handle merely points at them.
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    if (multi)
        curl_multi_cleanup(multi);
    curl_slist_free_all(static_cast<curl_slist *>(m_headerList));
    m_easy = m_multi = m_headerList = nullptr;
    m_pending.clear();
    m_body.clear();
    m_paused = false;
    m_done = true;
}

size_t THttpStream::WriteCallback(char *data, size_t size, size_t count, void *self)
{
    auto *s = static_cast<THttpStream *>(self);
    // The level is tested before appending, so m_pending can pass HighWater by one delivery: with
    // 1,048,575 bytes held, the next block is still accepted. A refused block is not lost; libcurl
    // hands over the same bytes again after the resume.
    if (s->m_pending.size() >= HighWater) {
        s->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    s->m_pending.append(data, qsizetype(size * count));
    return size * count;
}

size_t THttpStream::HeaderCallback(char *data, size_t size, size_t count, void *self)
{
    auto *s = static_cast<THttpStream *>(self);
    const QByteArray line(data, qsizetype(size * count));
    if (line.startsWith("HTTP/"))
        s->m_headers.clear(); // a new response (after 100 Continue or a redirect)
    s->m_headers.append(line);
    return size * count;
}

int THttpStream::Open(const TRequest &request)
{
    Close();
    m_headers.clear();
    m_status = 0;
    m_contentLength = -1;
    m_result = CURLE_OK;
    m_errorBuffer = QByteArray(CURL_ERROR_SIZE + 1, '\0');

    CURL *easy = curl_easy_init();
    CURLM *multi = curl_multi_init();
    m_easy = easy;
    m_multi = multi;
    if (!easy || !multi) {
        m_result = CURLE_OUT_OF_MEMORY;
        return m_result;
    }
    curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer.data());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    const char *protocols = request.httpsOnly ? "https" : "http,https";
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSecs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSecs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, request.totalTimeoutSecs);
    if (!request.userAgent.isEmpty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.constData());
    if (!request.proxy.isEmpty())
        curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.constData());
    curl_slist *list = nullptr;
    for (const QByteArray &h : request.headers)
        list = curl_slist_append(list, h.constData());
    m_headerList = list;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    if (request.post) {
        // CURLOPT_POSTFIELDS does not copy the data, so it must point at the member, which
        // outlives the caller's request.
        m_body = request.body;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_body.constData());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_body.size()));
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &THttpStream::WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &THttpStream::HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_multi_add_handle(multi, easy);
    m_done = false;

    while (!m_done && m_pending.isEmpty())
        Drive();

    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    m_status = int(code);
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        m_contentLength = length;
    // Once a status has arrived this is 0, even for a 404 or a transfer that broke off later; the
    // latter shows in m_result.
    return m_status == 0 ? m_result : CURLE_OK;
}

void THttpStream::Drive()
{
    auto *multi = static_cast<CURLM *>(m_multi);
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) {
            m_done = true;
            m_result = msg->data.result;
        }
    }
    // A failure of the multi handle itself need not bring a CURLMsg, so the transfer is ended
    // here, or the loops in Open and Read could run on. An earlier failure code is kept.
    if (mc != CURLM_OK) {
        m_done = true;
        if (m_result == CURLE_OK)
            m_result = CURLE_RECV_ERROR;
        return;
    }
    if (!m_done && running == 0) {
        m_done = true; // finished without a message: treat as ended
        return;
    }
    // Waits at most 100 ms for network activity instead of spinning. A paused transfer has data in
    // m_pending, so the caller's loop is about to end and needs no wait.
    if (!m_done && !m_paused)
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
}

QByteArray THttpStream::Read(qint64 maxBytes)
{
    if (!m_easy)
        return {};
    while (m_pending.isEmpty() && !m_done) {
        if (m_paused) {
            // The flag is cleared first because curl_easy_pause may call WriteCallback at once,
            // which can set it again.
            m_paused = false;
            curl_easy_pause(static_cast<CURL *>(m_easy), CURLPAUSE_CONT);
        }
        Drive();
    }
    const QByteArray chunk = m_pending.left(maxBytes);
    m_pending.remove(0, chunk.size());
    // With 1,050,000 bytes held, reading 1,000 leaves 1,049,000 and the pause stays; reading
    // 65,536 leaves 984,464, below 1,048,576, and the transfer resumes.
    if (m_paused && m_pending.size() < HighWater) {
        m_paused = false;
        curl_easy_pause(static_cast<CURL *>(m_easy), CURLPAUSE_CONT);
    }
    return chunk;
}

QString THttpStream::ErrorText() const
{
    if (m_result == CURLE_OK)
        return {};
    const QString detail = QString::fromUtf8(m_errorBuffer.constData());
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(CURLcode(m_result))) : detail;
}
