/*
 * Runs the streaming HTTP client against a small local server, so nothing here needs the outside
 * network. A request is opened first, which yields the transfer result, status and length, and the
 * body is then pulled with Read until an empty chunk comes. An empty chunk ends a good and a
 * broken transfer alike, so the tests ask ResultCode afterwards. The proxy tests change the
 * process environment, which is therefore cleared before each test.
 */
#include "platform/net/HttpStream.h"
#include "support/HttpTestServer.h"

#include <QtTest>
#include <curl/curl.h>

namespace {

QByteArray Pattern(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    // The first term repeats every 256 bytes, and the second moves it on by one per 64 KiB block:
    // byte 0 is 0 and byte 65536 is 1. A lost, repeated or swapped block therefore shows up in the
    // comparison.
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 65536) & 0xFF);
    return b;
}

// Lets the system pick a free port and gives it back at once, so that a connection to it is
// refused.
quint16 ClosedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace

class TestHttpStream : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // libcurl takes its proxy from these variables, so one set on the machine would divert the
        // requests meant for the local server.
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        qunsetenv("https_proxy");
        qunsetenv("all_proxy");
        qunsetenv("ALL_PROXY");
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
    }

    void largeBody_readInChunks()
    {
        THttpTestServer server;
        const QByteArray data = Pattern(5 * 1024 * 1024);
        server.SetRoute("/file", {200, data});
        THttpStream s;
        THttpStream::TRequest r;
        r.url = server.BaseUrl() + "/file";
        QCOMPARE(s.Open(r), 0);
        QCOMPARE(s.Status(), 200);
        QCOMPARE(s.ContentLength(), data.size());
        QByteArray got;
        int pieces = 0;
        for (QByteArray chunk = s.Read(65536); !chunk.isEmpty(); chunk = s.Read(65536)) {
            QVERIFY(chunk.size() <= 65536);
            got += chunk;
            ++pieces;
        }
        QCOMPARE(s.ResultCode(), 0);
        QVERIFY(got == data);
        // 5 MiB in pieces of at most 65536 bytes makes no fewer than 80 of them.
        QVERIFY(pieces >= 80);
        QVERIFY(s.AtEnd());
    }

    void truncatedBody_isAnError()
    {
        THttpTestServer server;
        THttpTestServer::TRoute route{200, Pattern(1024 * 1024)};
        // The header promises 5 MiB while the body stops after 1 MiB, so the bytes received are
        // still handed out and only the result code tells of the cut.
        route.declaredLength = 5 * 1024 * 1024;
        server.SetRoute("/cut", route);
        THttpStream s;
        THttpStream::TRequest r;
        r.url = server.BaseUrl() + "/cut";
        QCOMPARE(s.Open(r), 0);
        qint64 total = 0;
        for (QByteArray chunk = s.Read(65536); !chunk.isEmpty(); chunk = s.Read(65536))
            total += chunk.size();
        QCOMPARE(total, 1024 * 1024);
        QCOMPARE(s.ResultCode(), int(CURLE_PARTIAL_FILE));
        QVERIFY(!s.ErrorText().isEmpty());
    }

    void post_sendsBodyAndHeaders()
    {
        THttpTestServer server;
        THttpStream s;
        THttpStream::TRequest r;
        r.url = server.BaseUrl() + "/echo";
        r.post = true;
        r.body = QStringLiteral("name=Zoë").toUtf8();
        r.headers = {"Content-Type: application/x-www-form-urlencoded", "X-Extra: 1"};
        r.userAgent = "VeskoTest";
        QCOMPARE(s.Open(r), 0);
        QCOMPARE(s.Read(1 << 20), r.body);
        const auto req = server.Requests().value(0);
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.Header("X-Extra"), QByteArray("1"));
        QCOMPARE(req.Header("User-Agent"), QByteArray("VeskoTest"));
    }

    void statusAndMissingLength()
    {
        THttpTestServer server;
        THttpTestServer::TRoute noLength{200, "abc"};
        noLength.sendLength = false;
        server.SetRoute("/nolength", noLength);
        THttpStream s;
        THttpStream::TRequest r;
        r.url = server.BaseUrl() + "/nolength";
        QCOMPARE(s.Open(r), 0);
        QCOMPARE(s.ContentLength(), -1);
        QCOMPARE(s.Read(100), QByteArray("abc"));
        r.url = server.BaseUrl() + "/missing";
        // An HTTP error status is no transfer error: Open still returns 0, and the caller has to
        // look at Status.
        QCOMPARE(s.Open(r), 0);
        QCOMPARE(s.Status(), 404);
    }

    void proxy_fromEnvironmentAndExplicit()
    {
        THttpTestServer proxy;
        proxy.SetRoute("/file", {200, "via proxy"});
        qputenv("http_proxy", proxy.BaseUrl());
        THttpStream s;
        THttpStream::TRequest r;
        // Names under .invalid never resolve, so an answer can only have come through the proxy.
        r.url = "http://vesko-update.invalid/file";
        QCOMPARE(s.Open(r), 0);
        QCOMPARE(s.Read(100), QByteArray("via proxy"));
        // A proxy is asked with the whole URL as the target, not with the path alone.
        QCOMPARE(proxy.Requests().value(0).target, QByteArray("http://vesko-update.invalid/file"));
        qunsetenv("http_proxy");

        r.proxy = proxy.BaseUrl();
        QCOMPARE(s.Open(r), 0);
        QCOMPARE(s.Read(100), QByteArray("via proxy"));
        QCOMPARE(proxy.Requests().size(), 2);
    }

    void refusedConnection()
    {
        THttpStream s;
        THttpStream::TRequest r;
        r.url = "http://127.0.0.1:" + QByteArray::number(ClosedPort()) + "/x";
        QCOMPARE(s.Open(r), int(CURLE_COULDNT_CONNECT));
        QCOMPARE(s.Status(), 0);
        QVERIFY(s.Read(10).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHttpStream)
#include "tst_HttpStream.moc"
