/*
 * Runs TWinHTTPRequest against a local HTTP test server and checks what callers get back: parsed
 * URLs, error texts, files, response text, POST headers, proxy use and certificate checks. A
 * typical test gives the server a route, builds a request on the server's base URL, calls
 * OpenRequest and then reads the status, the text or a file. Downloads report to a recorder that
 * keeps the progress calls and can ask for a cancel. Proxy settings belong to the whole process,
 * so they are reset before a test function runs.
 */
#include "foundation/net/WinHTTPRequest.h"
#include "support/HttpTestServer.h"
#include "support/TestCertificate.h"

#include <QTemporaryDir>
#include <QtTest>
#include <zlib.h>

namespace {

constexpr qint64 FiveMB = 5 * 1024 * 1024;

// The factor 5 is odd, so the bytes run through 256 values before repeating, and i / 4096 shifts
// the sequence by one per 4 KiB block. Byte 0 is 0 and byte 4096 is (20480 + 1) & 0xFF = 1, so a
// lost or doubled block shows up in a comparison.
QByteArray Pattern(qsizetype size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char((i * 5 + i / 4096) & 0xFF);
    return b;
}

QString Url(const THttpTestServer &s)
{
    return QString::fromLatin1(s.BaseUrl());
}

// Records the progress calls as (bytes so far, total) pairs. The callback holds a pointer to this
// object, so the object must outlive the DownloadFile call that uses it.
struct TProgress
{
    QList<QPair<qint64, qint64>> calls;
    // A negative value means no cancel; otherwise the first report at or above this byte count
    // asks for one.
    qint64 cancelAfter = -1;
    TProgressProc Proc()
    {
        return [this](const QString &, bool &cancel, qint64 soFar, qint64 total) {
            calls.append({soFar, total});
            if (cancelAfter >= 0 && soFar >= cancelAfter)
                cancel = true;
        };
    }
};

} // namespace

class TestWinHTTPRequest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and data row. Without it a proxy from the
    // environment, or the fixed proxy left by an earlier proxy test, would take the requests meant
    // for the local server.
    void init()
    {
        qunsetenv("http_proxy");
        qunsetenv("all_proxy");
        qunsetenv("ALL_PROXY");
        TWinHTTPRequest::SetFixedProxy(QString());
    }

    // The expected path has no leading slash, and the port falls back to 443 for https and to 80
    // for http or a missing scheme.
    void parseHTTPURL_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("port");
        QTest::newRow("secure scheme without port") << "https://updates.example.com/vesko/manifest.txt"
                                                    << "updates.example.com" << "vesko/manifest.txt" << 443;
        QTest::newRow("secure scheme in any case, blanks") << "  HtTpS://h.example" << "h.example" << "" << 443;
        QTest::newRow("plain scheme with port 8080") << "http://h.example:8080/a/b" << "h.example" << "a/b" << 8080;
        QTest::newRow("port without path") << "http://h.example:81" << "h.example" << "" << 81;
        QTest::newRow("no scheme: host from the first character") << "h.example/x" << "h.example" << "x" << 80;
        QTest::newRow("host only") << "http://h.example" << "h.example" << "" << 80;
    }
    void parseHTTPURL()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QFETCH(int, port);
        QString h, p;
        int n = 0;
        TWinHTTPRequest::ParseHTTPURL(url, h, p, n);
        QCOMPARE(h, host);
        QCOMPARE(p, path);
        QCOMPARE(n, port);
    }

    void errorText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("listed") << 12029 << "Can not connect.";
        QTest::newRow("last listed") << 12184 << "Response Drain Overflow.";
        QTest::newRow("unlisted inside the range") << 12003 << "Unspecified error.";
        QTest::newRow("range start unlisted") << 12000 << "Unspecified error.";
    }
    void errorText()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(TWinHTTPRequest::ErrorText(code), text);
    }

    void download_reportsProgress()
    {
        THttpTestServer server;
        const QByteArray data = Pattern(FiveMB);
        server.SetRoute("/setup.exe", {200, data});
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("setup.exe"));
        TWinHTTPRequest r(Url(server));
        r.OpenRequest(QStringLiteral("/setup.exe"));
        QCOMPARE(r.StatusCode(), 200);
        QCOMPARE(r.ContentLength(), FiveMB);
        TProgress progress;
        QVERIFY(r.DownloadFile(target, progress.Proc()));
        // The first report comes before any byte is counted and has a total of 0, so a progress
        // display must cope with a zero total.
        QCOMPARE(progress.calls.first(), (QPair<qint64, qint64>(0, 0)));
        QCOMPARE(progress.calls.last(), (QPair<qint64, qint64>(FiveMB, FiveMB)));
        // 5 MiB / 80 is 65536, so this asks for a report about once per 64 KiB or more often.
        QVERIFY(progress.calls.size() >= 80);
        for (int i = 2; i < progress.calls.size(); ++i)
            QVERIFY(progress.calls[i].first > progress.calls[i - 1].first);
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() == data);
        QCOMPARE(server.Requests().value(0).Header("User-Agent"),
                 QByteArray("Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0"));
    }

    void download_cancel()
    {
        THttpTestServer server;
        server.SetRoute("/setup.exe", {200, Pattern(FiveMB)});
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("setup.exe"));
        TWinHTTPRequest r(Url(server));
        r.OpenRequest(QStringLiteral("setup.exe"));
        TProgress progress;
        // The first report at 1 MiB or more sets cancel, which must end the download by an
        // exception and leave no partial file.
        progress.cancelAfter = 1024 * 1024;
        try {
            r.DownloadFile(target, progress.Proc());
            QFAIL("cancel was ignored");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Download Cancelled"));
        }
        QVERIFY(progress.calls.last().first < FiveMB);
        QVERIFY(!QFile::exists(target));
    }

    // The server declares 5 MiB but sends 2 MiB, so a body that ends early must not pass for a
    // complete file.
    void download_truncatedBodyIsAnError()
    {
        THttpTestServer server;
        THttpTestServer::TRoute cut(200, Pattern(2 * 1024 * 1024));
        cut.declaredLength = FiveMB;
        server.SetRoute("/setup.exe", cut);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("setup.exe"));
        TWinHTTPRequest r(Url(server));
        r.OpenRequest(QStringLiteral("setup.exe"));
        TProgress progress;
        QVERIFY_THROWS_EXCEPTION(EHTTPException, r.DownloadFile(target, progress.Proc()));
        QVERIFY(!QFile::exists(target));

        // The text path refuses a short body too.
        TWinHTTPRequest t(Url(server));
        t.OpenRequest(QStringLiteral("setup.exe"));
        QVERIFY_THROWS_EXCEPTION(EHTTPException, t.ResponseText());
    }

    // A 404 is an ordinary result, not an exception: the text is empty, DownloadFile returns false
    // and no file is created. The request object is reused, with CloseRequest between the two
    // opens.
    void notFound_givesNothing()
    {
        THttpTestServer server;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("x.bin"));
        TWinHTTPRequest r(Url(server));
        r.OpenRequest(QStringLiteral("missing"));
        QCOMPARE(r.StatusCode(), 404);
        QCOMPARE(r.ResponseText(), QString());
        r.CloseRequest();
        r.OpenRequest(QStringLiteral("missing"));
        QVERIFY(!r.DownloadFile(target, {}));
        QVERIFY(!QFile::exists(target));
    }

    void responseText_plainCompressedAndNoLength()
    {
        THttpTestServer server;
        // The byte 0xE9 followed by a dot is not valid UTF-8, so the expected é shows that the
        // body is read as Latin-1.
        THttpTestServer::TRoute plain(200, "Version=4.10.00.003\r\nFile=setup\xe9.exe");
        plain.sendLength = false;
        server.SetRoute("/manifest.txt", plain);
        const QByteArray text = QByteArray("Version=4.10.00.004\r\n").repeated(1000);
        // compressBound gives the worst-case size; compress then writes the real size to
        // packedLen, and resize cuts the unused tail that would otherwise be sent with the body.
        QByteArray packed(compressBound(uLong(text.size())), Qt::Uninitialized);
        uLongf packedLen = uLongf(packed.size());
        QCOMPARE(compress(reinterpret_cast<Bytef *>(packed.data()), &packedLen,
                          reinterpret_cast<const Bytef *>(text.constData()), uLong(text.size())),
                 Z_OK);
        packed.resize(qsizetype(packedLen));
        THttpTestServer::TRoute zipped(200, packed);
        zipped.extraHeaders = "Content-Encoding: dadozezizudovu-rar\r\n";
        server.SetRoute("/manifest.rar", zipped);

        TWinHTTPRequest r(Url(server));
        r.OpenRequest(QStringLiteral("manifest.txt"));
        QCOMPARE(r.ContentLength(), -1);
        QCOMPARE(r.ResponseText(), QString::fromUtf8("Version=4.10.00.003\r\nFile=setupé.exe"));
        r.CloseRequest();
        r.OpenRequest(QStringLiteral("manifest.rar"));
        QCOMPARE(r.ResponseText(), QString::fromLatin1(text));
    }

    void post_headersInOrder()
    {
        THttpTestServer server;
        TWinHTTPRequest r(Url(server));
        r.OpenRequest(QStringLiteral("echo"), QStringLiteral("agency=Zoë Travel"), QStringLiteral("text/plain"),
                      QStringLiteral("user:pass"), QStringLiteral("X-Vesko-Version: 4.10"));
        QCOMPARE(r.StatusCode(), 200);
        // The body goes out as UTF-8 and the echo is read as Latin-1, so ë returns as two
        // characters; the expected text is built the same way.
        QCOMPARE(r.ResponseText(), QString::fromLatin1(QStringLiteral("agency=Zoë Travel").toUtf8()));
        const auto req = server.Requests().value(0);
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.Header("Authorization"), "Basic " + QByteArray("user:pass").toBase64());
        QCOMPARE(req.Header("Content-Type"), QByteArray("text/plain"));
        QCOMPARE(req.Header("Accept"), QByteArray("*/*"));
        QCOMPARE(req.Header("X-Vesko-Version"), QByteArray("4.10"));
    }

    // Listening on port 0 lets the system pick a free port; closing the socket then leaves a port
    // number where nothing should answer.
    void cannotConnect()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        TWinHTTPRequest r(QStringLiteral("http://127.0.0.1:%1").arg(port));
        try {
            r.OpenRequest(QStringLiteral("x"));
            QFAIL("connected to a closed port");
        } catch (const EHTTPCannotConnectException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Can not connect."));
        }
    }

    // The per-scheme row sends https to port 1, so the plain http request gets its answer only if
    // the http entry is picked.
    void proxy_fixedAndPerScheme_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("host:port") << "%1";
        QTest::newRow("per scheme") << "https=127.0.0.1:1;http=%1";
    }
    void proxy_fixedAndPerScheme()
    {
        QFETCH(QString, form);
        THttpTestServer proxy;
        proxy.SetRoute("/manifest.txt", {200, "through the proxy"});
        TWinHTTPRequest::SetFixedProxy(form.arg(QStringLiteral("127.0.0.1:%1").arg(proxy.Port())));
        // The .invalid domain is reserved and does not resolve, so the answer must have come
        // through the proxy. A proxy is sent the full URL as target, not just the path.
        TWinHTTPRequest r(QStringLiteral("http://updates.vesko.invalid"));
        r.OpenRequest(QStringLiteral("manifest.txt"));
        QCOMPARE(r.ResponseText(), QStringLiteral("through the proxy"));
        QCOMPARE(proxy.Requests().value(0).target, QByteArray("http://updates.vesko.invalid/manifest.txt"));
    }

    // A certificate nobody vouches for is refused; trusting its CA file lets
    // the same request through. The refused request trusts another throw-away
    // certificate instead of the machine's CA store, whose presence would
    // change the failure (no store at all is an invalid CA, not a failed check).
    void https_certificateIsChecked()
    {
        QTemporaryDir dir, otherDir;
        TTestCertificate cert, other;
        QVERIFY(cert.Make(dir.path()));
        QVERIFY(other.Make(otherDir.path()));
        THttpTestServer server(cert.certificate, cert.key);
        server.SetRoute("/manifest.txt", {200, "secure"});
        TWinHTTPRequest refused(Url(server));
        refused.SetCAFile(other.certFile);
        try {
            refused.OpenRequest(QStringLiteral("manifest.txt"));
            QFAIL("an unknown certificate was accepted");
        } catch (const EHTTPException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Secure Failure."));
        }

        TWinHTTPRequest trusted(Url(server));
        // The CA file must be set before OpenRequest, because the certificate is checked there and
        // not when the text is read.
        trusted.SetCAFile(cert.certFile);
        try {
            trusted.OpenRequest(QStringLiteral("manifest.txt"));
            QCOMPARE(trusted.ResponseText(), QStringLiteral("secure"));
        } catch (const Exception &e) {
            QFAIL(qPrintable(e.Message()));
        }
    }

    void proxy_fromEnvironment()
    {
        THttpTestServer proxy;
        proxy.SetRoute("/manifest.txt", {200, "env proxy"});
        qputenv("http_proxy", proxy.BaseUrl());
        TWinHTTPRequest r(QStringLiteral("http://updates.vesko.invalid"));
        r.OpenRequest(QStringLiteral("manifest.txt"));
        // Cleared before the comparison, since a failing QCOMPARE returns at once and would skip
        // it.
        qunsetenv("http_proxy");
        QCOMPARE(r.ResponseText(), QStringLiteral("env proxy"));
    }
};

QTEST_GUILESS_MAIN(TestWinHTTPRequest)
#include "tst_WinHTTPRequest.moc"
