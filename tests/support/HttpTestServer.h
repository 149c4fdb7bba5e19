/*
 * Answers requests from a table of canned responses keyed by path and records what the client
 * sent, so a test can set routes, run its client code and then look at the requests. The
 * constructor starts the thread and returns once the port is known; run() then takes connections
 * and hands them one at a time to Serve(), which reads the request, picks the route and writes the
 * answer. The test thread and the server thread share the routes and the request list under
 * m_lock, and m_stop ends the loop on destruction.
 */
#pragma once

// A small HTTP/1.1 server on loopback for tests. It runs on its own thread
// with blocking sockets so the code under test may block the test thread.
// Every response closes the connection.

#include <QHash>
#include <QMutex>
#include <QSemaphore>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>

class THttpTestServer : public QThread
{
public:
    struct TRoute
    {
        TRoute(int status_ = 200, QByteArray body_ = {}) : status(status_), body(std::move(body_)) {}
        int status = 200;
        QByteArray body;
        // Lets the header disagree with the body: 100 with a 10-byte body announces 100 bytes and
        // closes after 10, as a broken transfer would.
        qint64 declaredLength = -1; // -1: the body's size
        bool sendLength = true;
        QByteArray extraHeaders;    // "Name: value\r\n" lines
        int delayMs = 0;            // wait this long before answering
    };
    struct TRequest
    {
        QByteArray method;
        QByteArray target;
        QByteArray headers;
        QByteArray body;
        // The first line with the name wins, whatever its case; trimming also drops the CR that
        // splitting at LF leaves.
        QByteArray Header(const QByteArray &name) const
        {
            for (const QByteArray &line : headers.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }
    };

    THttpTestServer() { start(); m_ready.acquire(); }
    // Serves HTTPS with the given PEM certificate and key.
    THttpTestServer(const QSslCertificate &certificate, const QSslKey &key)
        : m_certificate(certificate), m_key(key), m_tls(true)
    {
        start();
        m_ready.acquire();
    }
    // The thread uses the members until run() returns, so it must be joined here, before they are
    // destroyed.
    ~THttpTestServer() override { m_stop = true; wait(); }

    quint16 Port() const { return m_port; }
    QByteArray BaseUrl() const
    {
        return (m_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + QByteArray::number(m_port);
    }
    void SetRoute(const QByteArray &path, const TRoute &route)
    {
        QMutexLocker l(&m_lock);
        m_routes.insert(path, route);
    }
    QList<TRequest> Requests() const
    {
        QMutexLocker l(&m_lock);
        return m_requests;
    }

protected:
    class TServer : public QTcpServer
    {
    public:
        explicit TServer(bool tls) : m_tls(tls) {}

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            // The socket must be of the TLS class from the start, as Serve() casts it back when
            // m_tls is set.
            QTcpSocket *s = m_tls ? new QSslSocket : new QTcpSocket;
            s->setSocketDescriptor(descriptor);
            addPendingConnection(s);
        }

    private:
        bool m_tls;
    };

    void run() override
    {
        // Created inside run() so that the listener and its sockets belong to the thread that
        // blocks on them.
        TServer server(m_tls);
        server.listen(QHostAddress::LocalHost, 0);
        // Stored before the release that lets the constructor return, so Port() needs no lock.
        m_port = server.serverPort();
        m_ready.release();
        while (!m_stop) {
            // The short timeout is what lets the loop notice m_stop while no client connects.
            if (!server.waitForNewConnection(50))
                continue;
            while (QTcpSocket *s = server.nextPendingConnection()) {
                Serve(*s);
                delete s;
            }
        }
    }

private:
    void Serve(QTcpSocket &s)
    {
        if (m_tls) {
            auto &ssl = static_cast<QSslSocket &>(s);
            ssl.setLocalCertificate(m_certificate);
            ssl.setPrivateKey(m_key);
            ssl.startServerEncryption();
            if (!ssl.waitForEncrypted(5000))
                return; // the client refused the certificate
        }
        QByteArray in = s.readAll(); // some may have come with the TLS handshake
        while (!in.contains("\r\n\r\n")) {
            if (!s.waitForReadyRead(5000))
                return;
            in += s.readAll();
        }
        const qsizetype headEnd = in.indexOf("\r\n\r\n");
        TRequest req;
        const QByteArray head = in.left(headEnd);
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        req.method = first.value(0);
        req.target = first.value(1);
        req.headers = head.mid(head.indexOf("\r\n") + 2);
        req.body = in.mid(headEnd + 4);
        // Without the header this is 0, and the body is just what arrived along with the head.
        const qint64 length = req.Header("Content-Length").toLongLong();
        while (req.body.size() < length && s.waitForReadyRead(5000))
            req.body += s.readAll();
        // A proxy request names the whole URL; routes are by path.
        QByteArray path = req.target;
        if (path.startsWith("http://")) {
            const qsizetype slash = path.indexOf('/', 7);
            path = slash < 0 ? QByteArray("/") : path.mid(slash);
        }
        TRoute route;
        {
            // Held only to record the request and copy the route, so SetRoute() and Requests()
            // don't wait through a delay or a long write.
            QMutexLocker l(&m_lock);
            m_requests.append(req);
            if (path == "/echo") {
                route.body = req.body;
            } else if (m_routes.contains(path)) {
                route = m_routes.value(path);
            } else if (m_routes.contains(path.left(path.indexOf('?')))) {
                route = m_routes.value(path.left(path.indexOf('?')));
            } else {
                route.status = 404;
                route.body = "not found";
            }
        }
        // Sleeps in steps of 20 ms so that m_stop can cut it short; a delay of 50 takes three
        // steps, about 60 ms.
        for (int waited = 0; waited < route.delayMs && !m_stop; waited += 20)
            QThread::msleep(20);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nConnection: close\r\n";
        if (route.sendLength)
            out += "Content-Length: "
                   + QByteArray::number(route.declaredLength >= 0 ? route.declaredLength : route.body.size()) + "\r\n";
        out += route.extraHeaders + "\r\n";
        s.write(out);
        qsizetype sent = 0;
        // Each chunk is drained before the next is queued, so a client that leaves or a stop is
        // noticed between chunks of a large body.
        while (sent < route.body.size() && s.state() == QAbstractSocket::ConnectedState && !m_stop) {
            const qsizetype n = s.write(route.body.constData() + sent, std::min<qsizetype>(65536, route.body.size() - sent));
            if (n < 0)
                break;
            sent += n;
            while (s.bytesToWrite() > 0 && s.waitForBytesWritten(5000)) {
            }
        }
        while (s.bytesToWrite() > 0 && s.waitForBytesWritten(5000)) {
        }
        s.disconnectFromHost();
        if (s.state() != QAbstractSocket::UnconnectedState)
            s.waitForDisconnected(2000);
    }

    QSslCertificate m_certificate;
    QSslKey m_key;
    bool m_tls = false;
    mutable QMutex m_lock;
    QHash<QByteArray, TRoute> m_routes;
    QList<TRequest> m_requests;
    QSemaphore m_ready;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
};
