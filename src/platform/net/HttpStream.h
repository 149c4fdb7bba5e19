#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One HTTP(S) request over libcurl whose body is read piece by piece, so a
// large download never sits in memory. Certificates are always verified.
// Failures are libcurl result codes (0 = success), with ErrorText() for the
// detail; a body cut short by the server ends with an error code, never
// with a quiet end of data.
class THttpStream
{
public:
    struct TRequest
    {
        QByteArray url;
        bool post = false;
        QByteArray body;              // sent when post
        QList<QByteArray> headers;    // "Name: value"
        QByteArray userAgent;
        QByteArray proxy;             // empty: libcurl's environment (http_proxy, https_proxy, no_proxy)
        long connectTimeoutSecs = 30;
        long stallTimeoutSecs = 60;   // abort when no byte arrives for this long
        long totalTimeoutSecs = 0;    // abort the whole transfer after this long; 0: no limit
        bool httpsOnly = false;       // refuse plain http, redirects included (card data)
        QByteArray caFile;            // extra trusted certificates (PEM); empty: the system's
    };

    THttpStream();
    ~THttpStream();
    THttpStream(const THttpStream &) = delete;
    THttpStream &operator=(const THttpStream &) = delete;

    // Sends the request and waits until the response headers are in or the
    // transfer has ended. Returns the libcurl code of a failure, else 0.
    int Open(const TRequest &request);
    void Close();

    int Status() const { return m_status; }
    qint64 ContentLength() const { return m_contentLength; }
    // Header lines of the final response, CR LF after each.
    const QByteArray &RawHeaders() const { return m_headers; }

    // Up to maxBytes of the body; empty once the body is complete or failed
    // (then ResultCode() says which).
    QByteArray Read(qint64 maxBytes);
    bool AtEnd() const { return m_done && m_pending.isEmpty(); }
    int ResultCode() const { return m_result; }
    QString ErrorText() const;

private:
    static size_t WriteCallback(char *data, size_t size, size_t count, void *self);
    static size_t HeaderCallback(char *data, size_t size, size_t count, void *self);
    void Drive();

    void *m_easy = nullptr;
    void *m_multi = nullptr;
    void *m_headerList = nullptr;
    QByteArray m_body;
    QByteArray m_pending;
    QByteArray m_headers;
    QByteArray m_errorBuffer;
    bool m_paused = false;
    bool m_done = true;
    int m_result = 0;
    int m_status = 0;
    qint64 m_contentLength = -1;
};
