/*
 * Tests the transport end to end, with client and server in one process talking over loopback
 * sockets. Where a test needs ordinary calls it uses TTransportClient; where it must see single
 * messages or break the protocol it uses a bare QTcpSocket and the raw helpers. A frame is a
 * four-byte big-endian length followed by the body, and an accepting server speaks first with a
 * hello, which a raw peer has to read before any reply. Remote methods run on other threads than
 * the test, so counters and lists shared with them are atomic or locked. Server options must be
 * complete before the fixture is built, because it hands them to the server in its constructor.
 */
#include "TransportTestServer.h"

#include "platform/transport/RemoteExceptions.h"
#include "platform/transport/TTransportBusyRetry.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportSession.h"
#include "platform/transport/TransportFrame.h"
#include "platform/transport/TransportProtocol.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QRandomGenerator>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

// Registered with RemoteExceptions in initTestCase, while ETestRefused is not. The pair shows both
// ways an error can arrive at the client.
VESKO_EXCEPTION(ETestRegistered, Exception);

// Needed so that a QtTest data column can hold a TTransportValue and QFETCH can take it out again.
Q_DECLARE_METATYPE(TTransportValue)

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");

bool LostText(const Exception &e)
{
    // Folds the message to upper case first, so only the wording counts and not how it is
    // capitalised.
    return e.Message().toUpper().contains(QLatin1String("CONNECTION CLOSED GRACEFULLY"));
}

// Raw frame helpers for peers that do not follow the protocol.
void WriteRaw(QTcpSocket &s, const QByteArray &body)
{
    // Pack puts the length in front of the body. The limit given here is the default one, not that
    // of the server under test, so a frame can be sent whatever the server's own options say.
    s.write(TransportFrame::Pack(body, TransportFrame::kDefaultMaxFrameSize));
    s.waitForBytesWritten(2000);
}

// A call whose body is exactly size bytes; the method ignores its argument.
QByteArray CallOfSize(quint64 id, qint64 size)
{
    // The id is fixed for both encodings, so its digits add the same length each time and only the
    // padding varies.
    const auto call = [id](qint64 pad) {
        return TransportProtocol::EncodeCall(id, QStringLiteral("TTest.Nothing"), {TTransportValue::Text(QString(pad, u'a'))});
    };
    // Measures the call with empty text, then fills the difference with one-byte letters. If the
    // empty call took 90 bytes, a size of 4096 would give 4006 letters. The size must not be below
    // that of the empty call.
    return call(size - call(0).size());
}

// Announces a body without sending one, which shows that the server decides on the length alone.
void WriteHeader(QTcpSocket &s, qint64 size)
{
    char header[4];
    qToBigEndian<quint32>(quint32(size), header);
    s.write(header, 4);
    s.waitForBytesWritten(2000);
}

// The state is looked at first because waitForDisconnected returns false on a socket that is
// already unconnected, which would make a quick close look like none.
bool Hangs(QTcpSocket &s)
{
    return s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(5000);
}

// Returns the body of the next frame, or an empty array when the time runs out or the peer closes
// before the frame is complete.
QByteArray ReadRaw(QTcpSocket &s, int timeoutMs = 5000)
{
    // One deadline covers header and body together, so a peer that trickles bytes can't stretch
    // the wait.
    QDeadlineTimer deadline(timeoutMs);
    // A single readyRead may bring fewer than four bytes, hence the loop.
    while (s.bytesAvailable() < 4) {
        if (!s.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    char header[4];
    // Only peeks, so the header stays in the buffer and the next loop has to count it: a length of
    // 5 means waiting for 9 bytes.
    s.peek(header, 4);
    const qint64 size = qFromBigEndian<quint32>(header);
    while (s.bytesAvailable() < 4 + size) {
        if (!s.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
    // Drops the header and takes exactly one body. Bytes of a following frame stay in the socket
    // for the next ReadRaw.
    s.read(4);
    return s.read(size);
}

} // namespace

// "TTest.Hold": a call that counts itself and waits until the gate lets it go.
struct THold
{
    // Starts without permits, so each held call blocks until the test releases one for it.
    QSemaphore gate;
    // Lets a test wait until a call is really running on the server; having sent it would prove
    // nothing yet.
    std::atomic<int> holding{0};
    // The registered method captures this object, so held calls must be let go and finished before
    // it is destroyed.
    explicit THold(TTransportTestServer &Server)
    {
        Server.dispatcher.Register(QStringLiteral("TTest.Hold"), [this](TTransportCallContext &, TTransportValues &) {
            // Counted before the wait; the other way round a test could never see a call that is
            // being held.
            ++holding;
            gate.acquire();
            return TTransportValue::Boolean(true);
        });
    }
};

// QtTest runs initTestCase once before the tests. A slot ending in _data fills a table for the
// slot of the same name without the suffix, which then runs once for each row.
class TestTransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<TTransportValue>();
        // From here on an error that arrives with this class name is thrown as ETestRegistered and
        // no longer as a general ERemoteException.
        RemoteExceptions::Register<ETestRegistered>(QStringLiteral("ETestRegistered"));
    }

    // The rows favour the ends of each range and values that a careless text or number conversion
    // would change.
    void everyKindRoundTrips_data()
    {
        QTest::addColumn<TTransportValue>("value");
        // Holds each byte value once, including zero and bytes that are not valid UTF-8 on their
        // own.
        QByteArray allBytes(256, 0);
        for (int i = 0; i < 256; ++i)
            allBytes[i] = char(i);
        QByteArray big(5 * 1024 * 1024, 0);
        // A fixed seed gives the same bytes on each run, so a failure can be repeated.
        QRandomGenerator gen(42);
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(gen.bounded(256));
        QTest::newRow("null") << TTransportValue::Null();
        QTest::newRow("empty text") << TTransportValue::Text(QString());
        // Mixes characters of two, three and four UTF-8 bytes, the last a surrogate pair in
        // UTF-16, with a quote, backslash, tab and newline, which text formats such as JSON must
        // escape.
        QTest::newRow("unicode text") << TTransportValue::Text(QStringLiteral("Z\u00fcrich \u00e9t\u00e9 \u6771\u4eac \U0001F600 \"q\"\\\t\n"));
        // The length 3 is given explicitly; without it the string would end at the NUL and hold
        // only "a".
        QTest::newRow("text with NUL") << TTransportValue::Text(QString::fromUtf16(u"a\0b", 3));
        QTest::newRow("true") << TTransportValue::Boolean(true);
        QTest::newRow("false") << TTransportValue::Boolean(false);
        QTest::newRow("int16 min") << TTransportValue::Int16(-32768);
        QTest::newRow("int32 min") << TTransportValue::Int32(INT32_MIN);
        QTest::newRow("int32 max") << TTransportValue::Int32(INT32_MAX);
        QTest::newRow("int64 2^63-1") << TTransportValue::Int64(std::numeric_limits<qint64>::max());
        QTest::newRow("int64 -2^63") << TTransportValue::Int64(std::numeric_limits<qint64>::min());
        // 2^53 + 1 is 9007199254740993. Passed through a double it would come back as
        // 9007199254740992.
        QTest::newRow("int64 2^53+1 (not a double)") << TTransportValue::Int64((1LL << 53) + 1);
        QTest::newRow("double 0.1") << TTransportValue::Double(0.1);
        QTest::newRow("double -0") << TTransportValue::Double(-0.0);
        QTest::newRow("double max") << TTransportValue::Double(std::numeric_limits<double>::max());
        // The smallest positive double, lost as zero by any step that flushes denormals.
        QTest::newRow("double denormal") << TTransportValue::Double(std::numeric_limits<double>::denorm_min());
        // Has no exact decimal form; written as text it may need 17 significant digits to come
        // back as the same double.
        QTest::newRow("double 1/3") << TTransportValue::Double(1.0 / 3.0);
        // The value is minus infinity, so the sign has to survive as well.
        QTest::newRow("double infinity") << TTransportValue::Double(-std::numeric_limits<double>::infinity());
        // The test body demands result == value, so the comparison of TTransportValue must take
        // two NaNs as equal, unlike the plain double operator.
        QTest::newRow("double nan") << TTransportValue::Double(std::nan(""));
        // 30 December 1899 is day number 0 in OLE automation dates, so this valid date must not be
        // mixed up with the missing one in the next row.
        QTest::newRow("zero date") << TTransportValue::DateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        // A default QDateTime is invalid. It must come back as a date-time without a value, still
        // of its own kind.
        QTest::newRow("no date") << TTransportValue::DateTime(QDateTime());
        // A leap day in the last millisecond before midnight: rounding up would move it to 1
        // March.
        QTest::newRow("date-time with ms") << TTransportValue::DateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)));
        QTest::newRow("date-time in UTC") << TTransportValue::DateTime(QDateTime(QDate(2001, 1, 1), QTime(1, 2, 3, 4), Qt::UTC));
        // The offset is given in seconds: -5 * 3600 = -18000, five hours behind UTC.
        QTest::newRow("date-time with offset") << TTransportValue::DateTime(QDateTime(QDate(2010, 6, 1), QTime(8, 0), Qt::OffsetFromUTC, -5 * 3600));
        QTest::newRow("first day of year 1") << TTransportValue::DateTime(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
        QTest::newRow("last ms of 9999") << TTransportValue::DateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
        // Has to stay a blob of size 0; the check of the kind would catch it turning into null.
        QTest::newRow("empty blob") << TTransportValue::Blob(QByteArray());
        QTest::newRow("blob of every byte") << TTransportValue::Blob(allBytes);
        QTest::newRow("5 MiB random blob") << TTransportValue::Blob(big);
        // The number is 2^63 - 1, quoted inside the JSON because readers that take numbers as
        // doubles would round it.
        QTest::newRow("dataset JSON") << TTransportValue::Dataset(QStringLiteral(R"({"fields":[{"name":"A","type":"int64"}],"rows":[["9223372036854775807"]]})"));
        // In a raw literal the backslash stays, so the JSON text itself carries the escape and
        // must arrive with it, not with the decoded letter.
        QTest::newRow("parameter list JSON") << TTransportValue::ParamList(QStringLiteral(R"({"params":[{"name":"CITY","value":"K\u00f6ln"}]})"));
        QTest::newRow("object JSON") << TTransportValue::Object(QStringLiteral("{}"));
    }
    void everyKindRoundTrips()
    {
        QFETCH(TTransportValue, value);
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        // The in-out slot starts with a different text, so a value that was never written back
        // can't pass for the echoed one.
        TTransportValues args{value, TTransportValue::Text(QStringLiteral("before"))};
        const TTransportValue result = client.Call(QStringLiteral("TTest.Echo"), args);
        QCOMPARE(result.Kind(), value.Kind());
        QVERIFY(result == value);
        QVERIFY2(args.at(1) == value, "the in-out value comes back at its position");
        // Position 0 is not declared in-out and must be left as it was.
        QVERIFY(args.at(0) == value);
    }

    void manyPositionsKeepTheirPlace()
    {
        TTransportTestServer srv;
        // Nineteen arguments; the one at 13 is in-out, the result follows them all.
        srv.dispatcher.Register(QStringLiteral("TTest.Wide"), [](TTransportCallContext &, TTransportValues &args) {
            // Writes down the arguments in the order the server sees them, so one comparison on
            // the client checks all nineteen positions.
            QString all;
            for (const TTransportValue &v : args)
                all += QString::number(v.AsInt32()) + QLatin1Char(',');
            // Changed after the loop: AsInt32 above still has to read the number 130 that was
            // sent.
            args[13] = TTransportValue::Text(QStringLiteral("thirteen"));
            return TTransportValue::Text(all);
        }, {13});
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        TTransportValues args;
        for (int i = 0; i < 19; ++i)
            args.append(TTransportValue::Int32(i * 10));
        // The in-out slot is sent as int32 and comes back as text.
        QCOMPARE(client.Call(QStringLiteral("TTest.Wide"), args).AsText(),
                 QStringLiteral("0,10,20,30,40,50,60,70,80,90,100,110,120,130,140,150,160,170,180,"));
        QCOMPARE(args.at(13).AsText(), QStringLiteral("thirteen"));
        // The neighbours of 13 would show a value written back one place off.
        QCOMPARE(args.at(12).AsInt32(), 120);
        QCOMPARE(args.at(14).AsInt32(), 140);
    }

    // Goes through the ways a call can fail on the server and checks what the client throws for
    // each, all on one connection.
    void errorsTravelWithClassAndMessage()
    {
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        const QString text = QStringLiteral("Invoice Number Already Exists. \u00e9\u6771");
        // TTest.Refuse overwrites the first argument and throws the second as its message.
        TTransportValues args{TTransportValue::Text(QStringLiteral("mine")), TTransportValue::Text(text)};
        try {
            client.Call(QStringLiteral("TTest.Refuse"), args);
            QFAIL("no exception");
        } catch (const ERemoteException &e) {
            // The client has no type registered for this class, so it throws ERemoteException and
            // keeps the original name in ClassName.
            QCOMPARE(e.ClassName(), QStringLiteral("ETestRefused"));
            QCOMPARE(e.Message(), text);
        }
        QCOMPARE(args.at(0).AsText(), QStringLiteral("mine")); // a failed call changes no in-out value

        try {
            client.Call(QStringLiteral("TTest.StdFailure"));
            QFAIL("no exception");
        } catch (const Exception &e) {
            // An exception from outside the Exception family is reported under the base class
            // name, with its what() text as the message.
            QCOMPARE(e.ClassName(), QStringLiteral("Exception"));
            QCOMPARE(e.Message(), QStringLiteral("plain failure"));
        }
        QVERIFY_THROWS_EXCEPTION(ETransportUnknownMethod, client.Call(QStringLiteral("TTest.NoSuchMethod")));
        // A class the client knows is raised as itself.
        srv.dispatcher.Register(QStringLiteral("TTest.Registered"), [](TTransportCallContext &, TTransportValues &) -> TTransportValue {
            // Same path as TTest.Refuse; only the registration in initTestCase makes the client
            // throw the real type.
            throw ETestRegistered(QStringLiteral("known"));
        });
        QVERIFY_THROWS_EXCEPTION(ETestRegistered, client.Call(QStringLiteral("TTest.Registered")));
        // The connection survives failed calls.
        QCOMPARE(client.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(2), TTransportValue::Int32(3)}).AsInt64(), 5);
    }

    void lostConnectionDuringCall()
    {
        // A server that greets, then dies on the first call.
        std::promise<quint16> listening;
        // The fake server lives entirely on its own thread and uses blocking waits, as its sockets
        // have no event loop to serve them.
        std::thread peer([&listening] {
            QTcpServer fake;
            fake.listen(QHostAddress::LocalHost, 0);
            // The port is known only after listen, so it is handed over through the promise.
            listening.set_value(fake.serverPort());
            if (!fake.waitForNewConnection(5000))
                return;
            std::unique_ptr<QTcpSocket> s(fake.nextPendingConnection());
            // The greeting completes Connect on the client, which must then report this session
            // id.
            WriteRaw(*s, TransportProtocol::EncodeHello(QStringLiteral("{fake}"), 1024));
            // Reads the call before dropping the line, so the client is certain to be waiting for
            // a reply when the connection goes.
            ReadRaw(*s);
            // Drops the connection at once instead of closing it in an orderly way, yet the client
            // reports the same "closed gracefully" text.
            s->abort();
        });
        // Blocks until the peer listens; connecting earlier would have no port to go to.
        const quint16 port = listening.get_future().get();
        TTransportClient client;
        client.Connect(kLocal, port);
        QCOMPARE(client.SessionId(), QStringLiteral("{fake}"));
        try {
            client.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(1), TTransportValue::Int64(2)});
            QFAIL("no exception");
        } catch (const ETransportConnectionLost &e) {
            QVERIFY2(LostText(e), qPrintable(e.Message()));
        }
        peer.join();
        QVERIFY(!client.IsConnected());
        // A call on a connection already known to be dead must fail with the same class and text
        // as the call that lost it.
        try {
            client.Call(QStringLiteral("TTest.Nothing"));
            QFAIL("no exception");
        } catch (const ETransportConnectionLost &e) {
            QVERIFY(LostText(e));
        }
    }

    void sessionClosedByServerIsALostConnection()
    {
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        // Kept to show that the later connection has not taken up the old session.
        const QString first = client.SessionId();
        try {
            // The method returns true, but its connection is gone by then, so the client gets an
            // error and not the result.
            client.Call(QStringLiteral("TTest.CloseSession"));
            QFAIL("no exception");
        } catch (const ETransportConnectionLost &e) {
            QVERIFY(LostText(e));
        }
        // Connecting again gives a new session.
        client.Connect(kLocal, srv.port);
        QVERIFY(client.IsConnected());
        QVERIFY(client.SessionId() != first);
        QCOMPARE(client.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(1), TTransportValue::Int64(1)}).AsInt64(), 2);
    }

    // A call with a once key may be repeated after a lost connection: the server runs it once and
    // answers each repeat with the outcome of that run.
    void onceOnlyCallRunsOnceAcrossReconnects()
    {
        TTransportTestServer srv;
        std::atomic<int> runs{0};
        // A save whose first run loses its connection before it can reply.
        srv.dispatcher.Register(QStringLiteral("TTest.Save"), [&runs](TTransportCallContext &c, TTransportValues &args) {
            // Runs count from 1, and both the result and the in-out value carry the number. A
            // reply therefore tells which run made it: 1001 comes from the first, 1002 from the
            // second.
            const int n = ++runs;
            if (n == 1) {
                CloseAndWait(c.Session());
                QThread::msleep(300); // still running when the repeat comes
            }
            args[1] = TTransportValue::Int32(n);
            return TTransportValue::Int64(1000 + n);
        }, {1});
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        // Made once and used for all three attempts; a new key for each would make them separate
        // operations.
        const QString key = TTransportClient::NewOnceKey();
        TTransportValues args{TTransportValue::Text(QStringLiteral("invoice")), TTransportValue::Int32(0)};
        // The client hears of the lost connection while the server is still inside the first run.
        QVERIFY_THROWS_EXCEPTION(ETransportConnectionLost, client.Call(QStringLiteral("TTest.Save"), args, key));
        // The repeat comes on a new session while the first run still works:
        // it waits for that run and gets its outcome.
        client.Connect(kLocal, srv.port);
        QCOMPARE(client.Call(QStringLiteral("TTest.Save"), args, key).AsInt64(), 1001);
        // The in-out value of the first run is told again too, not just its result.
        QCOMPARE(args.at(1).AsInt32(), 1);
        // By now the run has finished, so this answer comes from the outcome the server has kept.
        QCOMPARE(client.Call(QStringLiteral("TTest.Save"), args, key).AsInt64(), 1001);
        QCOMPARE(runs.load(), 1);
        // Another operation has its own key; calls without a key always run.
        QCOMPARE(client.Call(QStringLiteral("TTest.Save"), args, TTransportClient::NewOnceKey()).AsInt64(), 1002);
        // Without a key two equal calls are two operations, hence 1003 and then 1004.
        QCOMPARE(client.Call(QStringLiteral("TTest.Save"), args).AsInt64(), 1003);
        QCOMPARE(client.Call(QStringLiteral("TTest.Save"), args).AsInt64(), 1004);
        // One run for the first key, one for the second and two without a key.
        QCOMPARE(runs.load(), 4);
    }

    // A once key stands for one operation in the server's table: keys made
    // at the same time on two threads are all different, each a random UUID.
    void onceKeysDiffer()
    {
        constexpr int kEach = 20000;
        // Collects the keys in a list of its own, so the two threads share nothing except the
        // generator being tested.
        auto make = [] {
            QStringList keys;
            for (int i = 0; i < kEach; ++i)
                keys << TTransportClient::NewOnceKey();
            return keys;
        };
        // The async policy forces a second thread; the default policy could defer the work to
        // get() on this one.
        auto other = std::async(std::launch::async, make);
        const QStringList keys = make() + other.get();
        // The set drops duplicates, so a single repeated key would make its size fall below 40000.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 2 * kEach);
        // Samples both threads: keys[kEach] is index 20000, the first key of the other thread, and
        // the last key is from there too.
        for (const QString &key : {keys.first(), keys.last(), keys[kEach]}) {
            const QUuid id(key);
            // 32 hex digits and four hyphens, without braces.
            QCOMPARE(key.size(), 36);
            // Parsing and writing it again gives the same text only if the key is in the usual
            // lower-case form.
            QCOMPARE(id.toString(QUuid::WithoutBraces), key);
            QCOMPARE(id.version(), QUuid::Random);
            QCOMPARE(id.variant(), QUuid::DCE);
        }
    }

    // An error is an outcome like any other: the repeat gets the stored failure and the method
    // does not run again.
    void onceOnlyFailureIsToldAgain()
    {
        TTransportTestServer srv;
        std::atomic<int> runs{0};
        srv.dispatcher.Register(QStringLiteral("TTest.FailingSave"), [&runs](TTransportCallContext &, TTransportValues &) -> TTransportValue {
            // The run number is part of the message, so a second run would say (2) and fail the
            // comparison below.
            throw ETestRefused(QStringLiteral("Invoice Number Already Exists. (%1)").arg(++runs));
        });
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        const QString key = TTransportClient::NewOnceKey();
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                client.Call(QStringLiteral("TTest.FailingSave"), {}, key);
                QFAIL("no exception");
            } catch (const ERemoteException &e) {
                QCOMPARE(e.ClassName(), QStringLiteral("ETestRefused"));
                QCOMPARE(e.Message(), QStringLiteral("Invoice Number Already Exists. (1)"));
            }
        }
        QCOMPARE(runs.load(), 1);
    }

    void serverStoppedIsALostConnection()
    {
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        // The client is not told in any other way. Whether it has noticed the close before the
        // next call or only during it, the error must be the same.
        srv.server->Stop();
        QVERIFY_THROWS_EXCEPTION(ETransportConnectionLost, client.Call(QStringLiteral("TTest.Nothing")));
    }

    void connectFailures()
    {
        TTransportClient client;
        // A client that never connected reports a lost connection as well, so callers have one
        // case to handle.
        QVERIFY_THROWS_EXCEPTION(ETransportConnectionLost, client.Call(QStringLiteral("TTest.Nothing")));
        // A port nobody listens on.
        quint16 closedPort = 0;
        {
            // Borrows a free port and gives it up at the end of the block, which leaves a number
            // where nobody listens.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, client.Connect(kLocal, closedPort));
        QVERIFY(!client.IsConnected());
        // A listener that never greets: Connect gives up after its timeout.
        QTcpServer mute;
        // The system completes the TCP handshake for a listening socket even though nobody accepts
        // it. The connection is made, and only the hello is missing.
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, client.Connect(kLocal, mute.serverPort(), 300));
        // Ten times the timeout of 300 ms: enough slack for a busy machine, yet short enough to
        // notice an ignored timeout.
        QVERIFY(t.elapsed() < 3000);
    }

    void callTimeoutLeavesTheConnectionUsable()
    {
        TTransportTestServer srv;
        TTransportClientOptions o;
        // Well below the 600 ms that the method sleeps, so the client gives up first.
        o.callTimeoutMs = 150;
        TTransportClient client(o);
        client.Connect(kLocal, srv.Start());
        QVERIFY_THROWS_EXCEPTION(ETransportTimeout, client.Call(QStringLiteral("TTest.Sleep"), {TTransportValue::Int32(600)}));
        QThread::msleep(600); // the late reply arrives and is dropped
        // The sum must be 9. A late reply handed to the wrong call would be the boolean of
        // TTest.Sleep.
        QCOMPARE(client.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(4), TTransportValue::Int64(5)}).AsInt64(), 9);
    }

    // Gives each thread a client and a connection of its own, so it loads the server with
    // sessions; sharing one client is the next test.
    void sixteenClientsThousandCallsEach()
    {
        TTransportTestServer srv;
        srv.Start();
        constexpr int kClients = 16, kCalls = 1000;
        std::atomic<int> ok{0};
        // Sized before the threads start, and each thread writes only its own slot, so no lock is
        // needed.
        std::vector<QString> failures(kClients);
        std::vector<std::thread> threads;
        for (int c = 0; c < kClients; ++c) {
            threads.emplace_back([&, c] {
                try {
                    TTransportClient client;
                    client.Connect(kLocal, srv.port);
                    for (int i = 0; i < kCalls; ++i) {
                        // The client number sits above bit 40, so no two clients send the same
                        // number. For c = 3 and i = 5, a is 3298534883333 and the reply must be
                        // 3298534883338.
                        const qint64 a = (qint64(c) << 40) + i;
                        const qint64 r = client.Call(QStringLiteral("TTest.Add"),
                                                     {TTransportValue::Int64(a), TTransportValue::Int64(i)}).AsInt64();
                        if (r != a + i)
                            throw Exception(QStringLiteral("wrong reply %1 for %2").arg(r).arg(a));
                        ++ok;
                    }
                } catch (const Exception &e) {
                    // Failures are only noted here and checked on the test thread after the joins,
                    // as the QtTest macros would just leave this lambda.
                    failures[c] = e.ClassName() + QLatin1Char(' ') + e.Message();
                }
            });
        }
        for (auto &t : threads)
            t.join();
        for (const QString &f : failures)
            QVERIFY2(f.isEmpty(), qPrintable(f));
        // 16 * 1000 = 16000. It also catches a thread that ended early without an exception.
        QCOMPARE(ok.load(), kClients * kCalls);
    }

    // Eight threads call through one client at once, so each reply must find the thread that
    // asked.
    void threadsShareOneConnection()
    {
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        constexpr int kThreads = 8, kCalls = 300;
        std::atomic<int> wrong{0}, done{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kCalls; ++i) {
                    // Mixed slow and quick calls, so replies come back out of order.
                    if (i % 50 == 0)
                        client.Call(QStringLiteral("TTest.Sleep"), {TTransportValue::Int32(5)});
                    // The number is unique for thread and round, as i stays below 300: thread 2 in
                    // round 17 sends 200017.
                    TTransportValues args{TTransportValue::Int64(t * 100000 + i), TTransportValue::Null()};
                    client.Call(QStringLiteral("TTest.Echo"), args);
                    // Looks at the in-out slot, which starts as null, so a reply meant for another
                    // thread shows as a wrong number.
                    if (args.at(1).AsInt64() != t * 100000 + i)
                        ++wrong;
                    ++done;
                }
            });
        }
        for (auto &th : threads)
            th.join();
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(done.load(), kThreads * kCalls);
    }

    void slowCallHoldsBackNoOtherCallOfItsConnection()
    {
        // The thread that reads a call runs it; while it sleeps, the other
        // threads of the client still get their answers on the same
        // connection, again and again.
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        QCOMPARE(client.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(1), TTransportValue::Int64(1)}).AsInt64(), 2);
        for (int round = 0; round < 3; ++round) {
            // The slow call gets a thread of its own, because Call blocks its caller until the
            // reply is there.
            auto slow = std::async(std::launch::async, [&] {
                return client.Call(QStringLiteral("TTest.Sleep"), {TTransportValue::Int32(1500)}).AsBoolean();
            });
            QThread::msleep(50); // the slow call is running
            QElapsedTimer quick;
            quick.start();
            for (int i = 0; i < 20; ++i)
                QCOMPARE(client.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(i), TTransportValue::Int64(1)}).AsInt64(), i + 1);
            // Twenty quick calls must be done in under a second. Had they queued behind the slow
            // one they would take about 1500 ms.
            QVERIFY2(quick.elapsed() < 1000, qPrintable(QString::number(quick.elapsed())));
            // Asks without waiting: a timeout means the slow call is still running, which proves
            // that the quick ones overtook it.
            QCOMPARE(slow.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
            QVERIFY(slow.get());
        }
    }

    void idleClientNoticesTheServerGoing()
    {
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        QCOMPARE(client.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(2), TTransportValue::Int64(2)}).AsInt64(), 4);
        // The client has to see this without being used. The check after it is repeated for some
        // seconds, since the news arrives on another thread.
        srv.server->Stop();
        // No call is made: the client sees it all the same.
        QTRY_VERIFY(!client.IsConnected());
        try {
            client.Call(QStringLiteral("TTest.Nothing"));
            QFAIL("no exception");
        } catch (const ETransportConnectionLost &e) {
            QVERIFY(LostText(e));
        }
    }

    void statusCallbackCancels()
    {
        TTransportTestServer srv;
        TTransportClient client;
        QStringList seen;
        QMutex m;
        // Must be set before the query runs. Its return value answers the server: true cancels,
        // false lets the query go on.
        client.SetStatusHandler([&](const QString &text) {
            // Locked because the handler need not run on the thread that made the list.
            QMutexLocker lock(&m);
            seen << text;
            // Takes the number after the tab: "Fetching" with 4 gives false, with 5 it gives true.
            return text.section(QLatin1Char('\t'), 1).toInt() >= 5;
        });
        client.Connect(kLocal, srv.Start());
        try {
            client.Call(QStringLiteral("TTest.Query"), {TTransportValue::Int32(1000)});
            QFAIL("no exception");
        } catch (const ERemoteException &e) {
            // The cancel is raised by the remote method itself, so it arrives like any other
            // server error.
            QCOMPARE(e.ClassName(), QStringLiteral("EQueryCancelled"));
            QCOMPARE(e.Message(), QStringLiteral("Query Cancelled"));
        }
        // Exactly five questions: none is skipped or repeated, and none follows the cancel
        // although 1000 rows were asked for.
        QCOMPARE(seen, QStringList({"Fetching\t1", "Fetching\t2", "Fetching\t3", "Fetching\t4", "Fetching\t5"}));
    }

    void statusCallbackLetsTheQueryFinish()
    {
        TTransportTestServer srv;
        std::atomic<int> calls{0};
        TTransportClient client;
        client.SetStatusHandler([&](const QString &) { ++calls; return false; });
        client.Connect(kLocal, srv.Start());
        QCOMPARE(client.Call(QStringLiteral("TTest.Query"), {TTransportValue::Int32(50)}).AsInt32(), 50);
        // One question for each row, each answered before the next, so the count equals the rows.
        QCOMPARE(calls.load(), 50);
        // Without a handler the client lets the query run.
        TTransportClient plain;
        plain.Connect(kLocal, srv.port);
        QCOMPARE(plain.Call(QStringLiteral("TTest.Query"), {TTransportValue::Int32(20)}).AsInt32(), 20);
    }

    void slowStatusAnswerCountsAsCancel()
    {
        TTransportServerOptions o;
        // The handler below needs 800 ms and then answers false, but the server stops waiting
        // after 200 ms and takes the silence as a cancel.
        o.statusAnswerTimeoutMs = 200;
        TTransportTestServer srv(o);
        TTransportClient client;
        client.SetStatusHandler([](const QString &) {
            QThread::msleep(800);
            return false;
        });
        client.Connect(kLocal, srv.Start());
        QElapsedTimer t;
        t.start();
        try {
            client.Call(QStringLiteral("TTest.Query"), {TTransportValue::Int32(10)});
            QFAIL("no exception");
        } catch (const ERemoteException &e) {
            QCOMPARE(e.ClassName(), QStringLiteral("EQueryCancelled"));
        }
        QVERIFY(t.elapsed() < 5000); // not ten times the handler's 800 ms
    }

    // The same rule as for a slow handler, seen on the wire with a peer that doesn't answer at
    // all.
    void silentClientCountsAsCancel()
    {
        // A peer that calls but never answers status questions.
        TTransportServerOptions o;
        o.statusAnswerTimeoutMs = 200;
        TTransportTestServer srv(o);
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, srv.Start());
        QVERIFY(raw.waitForConnected(2000));
        // The hello comes first and has to be taken off the socket, or it would be read in place
        // of the status.
        QCOMPARE(TransportProtocol::Decode(ReadRaw(raw)).kind, TransportProtocol::EMessageKind::Hello);
        // The peer chooses the id. Both the status question and the final error must carry this 7,
        // which ties them to the call.
        WriteRaw(raw, TransportProtocol::EncodeCall(7, QStringLiteral("TTest.Query"), {TTransportValue::Int32(10)}));
        const auto status = TransportProtocol::Decode(ReadRaw(raw));
        QCOMPARE(status.kind, TransportProtocol::EMessageKind::Status);
        QCOMPARE(status.id, 7u);
        QCOMPARE(status.statusText, QStringLiteral("Fetching\t1"));
        // Nothing is sent in between. The next message is already the error and not a second
        // status, so one unanswered question ends the query.
        const auto reply = TransportProtocol::Decode(ReadRaw(raw));
        QCOMPARE(reply.kind, TransportProtocol::EMessageKind::Error);
        QCOMPARE(reply.id, 7u);
        QCOMPARE(reply.errorClass, QStringLiteral("EQueryCancelled"));
    }

    // Makes a throwaway certificate with the openssl program, then tries a client that trusts it,
    // one that doesn't and one without TLS.
    void tlsRoundTrip()
    {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
                       "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        // Also false when the program can't be started, so openssl has to be installed wherever
        // this test runs with a TLS backend.
        QVERIFY(openssl.waitForFinished(60000));
        QVERIFY2(openssl.exitCode() == 0, openssl.readAllStandardError().constData());

        TTransportServerOptions so;
        so.LoadTlsFiles(cert, key);
        TTransportTestServer srv(so);
        srv.Start();

        TTransportClientOptions co;
        co.tls = true;
        // The certificate signs itself, so the server's own certificate is also the authority the
        // client has to know.
        co.caCertificates = QSslCertificate::fromPath(cert);
        TTransportClient client(co);
        client.Connect(kLocal, srv.port);
        // The server's view of the session: it must regard the connection as encrypted, not just
        // the client.
        QVERIFY(client.Call(QStringLiteral("TTest.SessionInfo")).AsText().endsWith(QLatin1String("|tls")));
        TTransportValues args{TTransportValue::Int64(std::numeric_limits<qint64>::max()), TTransportValue::Null()};
        QCOMPARE(client.Call(QStringLiteral("TTest.Echo"), args).AsInt64(), std::numeric_limits<qint64>::max());
        // 3 << 20 is 3145728 bytes, far more than the 16 KiB a TLS record can hold, so the reply
        // has to be put together from many.
        QCOMPARE(client.Call(QStringLiteral("TTest.Blob"), {TTransportValue::Int32(3 << 20)}).AsBlob().size(), 3 << 20);

        // Without trusting the certificate the client refuses the server.
        TTransportClientOptions untrusting;
        // Asks for TLS but is given no authority for the self-signed certificate, so the handshake
        // must fail.
        untrusting.tls = true;
        TTransportClient doubter(untrusting);
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, doubter.Connect(kLocal, srv.port, 3000));
        // A plain client gets no greeting from a TLS server.
        TTransportClient plain;
        // The server waits for a TLS handshake and the client for a hello, so neither speaks and
        // the timeout of 500 ms ends it.
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, plain.Connect(kLocal, srv.port, 500));
    }

    void oversizeFramesAreRefused()
    {
        TTransportServerOptions o;
        // 1 << 20 is 1048576, the number the error text below has to name.
        o.maxFrameSize = 1 << 20;
        TTransportTestServer srv(o);
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        // Too big to send: refused before anything leaves, connection kept.
        try {
            client.Call(QStringLiteral("TTest.Echo"), {TTransportValue::Blob(QByteArray(2 << 20, 'a')), TTransportValue()});
            QFAIL("no exception");
        } catch (const ETransportFrameTooLarge &e) {
            // The limit is set only in the server's options, so the client can name it only
            // because the server announced it.
            QVERIFY(e.Message().contains(QLatin1String("exceeds the limit of 1048576 bytes")));
        }
        // Too big a reply: the server sends the refusal instead.
        QVERIFY_THROWS_EXCEPTION(ETransportFrameTooLarge, client.Call(QStringLiteral("TTest.Blob"), {TTransportValue::Int32(2 << 20)}));
        // Neither refusal may cost the connection; the small blob below then goes through on it.
        QVERIFY(client.IsConnected());
        QCOMPARE(client.Call(QStringLiteral("TTest.Blob"), {TTransportValue::Int32(1000)}).AsBlob().size(), 1000);
    }

    void hugeFrameHeaderIsRefusedUnread()
    {
        TTransportTestServer srv; // the default limit of 256 MiB
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, srv.Start());
        QVERIFY(raw.waitForConnected(2000));
        ReadRaw(raw); // hello
        char header[4];
        // 4294967280 as an unsigned number but -16 as a signed one. Read with the wrong type it
        // would slip under a limit check.
        qToBigEndian<quint32>(0xFFFFFFF0u, header);
        // Only the four header bytes are sent. The refusal must come from them, as waiting for the
        // body would never end.
        raw.write(header, 4);
        raw.waitForBytesWritten(2000);
        const auto refusal = TransportProtocol::Decode(ReadRaw(raw));
        QCOMPARE(refusal.kind, TransportProtocol::EMessageKind::Error);
        QCOMPARE(refusal.errorClass, QStringLiteral("ETransportFrameTooLarge"));
        // The size in the text shows that the header was read as unsigned.
        QVERIFY(refusal.errorMessage.contains(QLatin1String("4294967280")));
        QVERIFY(raw.state() == QAbstractSocket::UnconnectedState || raw.waitForDisconnected(3000));
    }

    void clientThatDoesNotReadIsHeldBackNotLost()
    {
        // 100 replies of 1 MiB each pile up unread; the server stops taking
        // calls meanwhile and goes on when the client reads.
        constexpr int kCalls = 100;
        TTransportServerOptions o;
        o.maxWorkers = kCalls + 1; // every call may be in flight at once here
        // Raised together with the workers, so no call is answered as busy and only the unread
        // replies can hold the server back.
        o.maxCallsPerSession = kCalls;
        TTransportTestServer srv(o);
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, srv.Start());
        QVERIFY(raw.waitForConnected(2000));
        ReadRaw(raw); // hello
        const auto send = [&raw](int from, int to) {
            // The loop number is the call id, so 1 to 100 are all different.
            for (int i = from; i <= to; ++i)
                raw.write(TransportFrame::Pack(TransportProtocol::EncodeCall(i, QStringLiteral("TTest.Blob"), {TTransportValue::Int32(1 << 20)}),
                                               TransportFrame::kDefaultMaxFrameSize));
            raw.waitForBytesWritten(5000);
            // Leaves the server time to work and its replies time to pile up, since nothing is
            // read here yet.
            QThread::msleep(700);
        };
        send(1, 60);       // about 80 MiB of replies: the server stops reading
        send(61, kCalls);  // these wait in the socket until the client reads
        QSet<quint64> ids;
        for (int i = 0; i < kCalls; ++i) {
            // The longer timeout allows for calls that the server takes up only after the first
            // replies have been read.
            const auto reply = TransportProtocol::Decode(ReadRaw(raw, 20000));
            QCOMPARE(reply.kind, TransportProtocol::EMessageKind::Return);
            QCOMPARE(reply.result.AsBlob().size(), 1 << 20);
            // Replies may come in any order, so ids are collected and not compared one by one.
            ids.insert(reply.id);
        }
        // A reply that was lost or sent twice would leave fewer than 100 different ids.
        QCOMPARE(ids.size(), kCalls);
    }

    void bigFramesInBothDirections()
    {
        // Frames far above the socket's read buffer arrive whole.
        TTransportTestServer srv;
        TTransportClient client;
        client.Connect(kLocal, srv.Start());
        // 40 << 20 is 41943040 bytes.
        QByteArray blob(40 << 20, 0);
        // Marks every 4093rd byte. The step is odd, so the marks fall at different places in
        // power-of-two buffers and a swapped or missing piece would show.
        for (qsizetype i = 0; i < blob.size(); i += 4093)
            blob[i] = char(i);
        TTransportValues args{TTransportValue::Blob(blob), TTransportValue()};
        QCOMPARE(client.Call(QStringLiteral("TTest.Echo"), args).AsBlob(), blob);
        QCOMPARE(args.at(1).AsBlob(), blob);
    }

    // The good client is connected before the bad peer comes and used after it is gone, so harm to
    // other connections would be seen.
    void garbageFromAPeerClosesOnlyItsConnection()
    {
        TTransportTestServer srv;
        TTransportClient good;
        good.Connect(kLocal, srv.Start());
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, srv.port);
        QVERIFY(raw.waitForConnected(2000));
        ReadRaw(raw);
        // The frame itself is correct, with a proper length, and only the body can't be decoded.
        WriteRaw(raw, "{this is not json");
        // The peer is told the reason before the server hangs up.
        QCOMPARE(TransportProtocol::Decode(ReadRaw(raw)).errorClass, QStringLiteral("ETransportProtocolError"));
        QVERIFY(raw.state() == QAbstractSocket::UnconnectedState || raw.waitForDisconnected(3000));
        QCOMPARE(good.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(1), TTransportValue::Int64(2)}).AsInt64(), 3);
    }

    // Each row lists the calls to make first, the size of the tested frame and whether the server
    // must take it.
    void anonymousSessionsHaveTheSmallFrameLimit_data()
    {
        QTest::addColumn<QStringList>("before"); // calls made first
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        const qint64 anon = 4096, full = 64 * 1024;
        const QStringList in{"TTest.LogIn"};
        QTest::newRow("exactly the anonymous limit") << QStringList() << anon << true;
        QTest::newRow("one byte over the anonymous limit") << QStringList() << anon + 1 << false;
        // 4096 * 4 = 16384 bytes, between the two limits, so it passes only if the login has
        // raised the limit.
        QTest::newRow("over the anonymous limit once logged in") << in << anon * 4 << true;
        QTest::newRow("exactly the full limit once logged in") << in << full << true;
        QTest::newRow("one byte over the full limit once logged in") << in << full + 1 << false;
        // Logging out must bring the small limit back; otherwise 4097 bytes would still be
        // accepted.
        QTest::newRow("one byte over the anonymous limit after logout") << QStringList{"TTest.LogIn", "TTest.LogOut"}
                                                                        << anon + 1 << false;
    }
    void anonymousSessionsHaveTheSmallFrameLimit()
    {
        QFETCH(QStringList, before);
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        TTransportServerOptions o;
        o.sessionsNeedLogin = true;
        o.maxFrameSizeBeforeLogin = 4096;
        o.maxFrameSize = 64 * 1024;
        TTransportTestServer srv(o);
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, srv.Start());
        QVERIFY(raw.waitForConnected(2000));
        const auto hello = TransportProtocol::Decode(ReadRaw(raw));
        QCOMPARE(hello.kind, TransportProtocol::EMessageKind::Hello);
        QCOMPARE(hello.maxFrameSize, o.maxFrameSize); // what a logged-in client may send
        quint64 id = 0;
        // Each reply is awaited before the next call, so the login state is settled when the
        // tested frame arrives.
        for (const QString &method : before) {
            WriteRaw(raw, TransportProtocol::EncodeCall(++id, method, {}));
            QCOMPARE(TransportProtocol::Decode(ReadRaw(raw)).kind, TransportProtocol::EMessageKind::Return);
        }
        if (accepted) {
            const QByteArray body = CallOfSize(++id, size);
            // Checks the padding of the helper first, as the rows depend on hitting a limit to the
            // byte.
            QCOMPARE(body.size(), size);
            WriteRaw(raw, body);
            const auto reply = TransportProtocol::Decode(ReadRaw(raw));
            QCOMPARE(reply.kind, TransportProtocol::EMessageKind::Return);
            QCOMPARE(reply.id, id);
        } else {
            // The header decides; the body is never read.
            WriteHeader(raw, size);
            const auto refusal = TransportProtocol::Decode(ReadRaw(raw));
            QCOMPARE(refusal.kind, TransportProtocol::EMessageKind::Error);
            // Id 0 belongs to no call: the refusal comes before a body, and so before a call id,
            // has been read.
            QCOMPARE(refusal.id, 0u);
            QCOMPARE(refusal.errorClass, QStringLiteral("ETransportFrameTooLarge"));
            QVERIFY2(refusal.errorMessage.contains(QString::number(size)), qPrintable(refusal.errorMessage));
            QVERIFY(Hangs(raw));
        }
    }

    void connectionWithoutLoginIsClosed()
    {
        TTransportServerOptions o;
        o.sessionsNeedLogin = true;
        // The member below has to log in within these 200 ms after connecting.
        o.loginTimeoutMs = 200;
        TTransportTestServer srv(o);
        TTransportClient member;
        member.Connect(kLocal, srv.Start());
        member.Call(QStringLiteral("TTest.LogIn"));
        // A peer that keeps quiet after the greeting is told and dropped.
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, srv.port);
        QVERIFY(raw.waitForConnected(2000));
        QCOMPARE(TransportProtocol::Decode(ReadRaw(raw)).kind, TransportProtocol::EMessageKind::Hello);
        // Nothing was sent after the greeting, so this message arrives unasked once the login time
        // is over.
        const auto closing = TransportProtocol::Decode(ReadRaw(raw, 10000));
        QCOMPARE(closing.kind, TransportProtocol::EMessageKind::Error);
        QCOMPARE(closing.id, 0u);
        QCOMPARE(closing.errorClass, QStringLiteral("ETransportTimeout"));
        QVERIFY(Hangs(raw));
        // The session that logged in stays, well past its own deadline.
        QThread::msleep(2 * o.loginTimeoutMs);
        // If the login had not lifted the deadline, this session would be closed by now and the
        // call would fail.
        QCOMPARE(member.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(2), TTransportValue::Int64(2)}).AsInt64(), 4);
    }

    void sessionOverItsShareOfWorkersIsBusy()
    {
        TTransportServerOptions o;
        o.maxWorkers = 3; // one session gets two of them at most, whatever its cap says
        // Set far above the two calls that will run, so the refusal below can only come from the
        // share of the three workers.
        o.maxCallsPerSession = 16;
        TTransportTestServer srv(o);
        THold hold(srv);
        QSemaphore &gate = hold.gate;
        std::atomic<int> &holding = hold.holding;
        TTransportClient greedy, other;
        greedy.Connect(kLocal, srv.Start());
        other.Connect(kLocal, srv.port);
        std::vector<std::future<bool>> held;
        // Declared after the futures so that an early return runs it first; their destructors wait
        // for the held calls, which need the gate open.
        auto release = qScopeGuard([&] { gate.release(2); });
        for (int i = 0; i < 2; ++i)
            held.push_back(std::async(std::launch::async, [&] { return greedy.Call(QStringLiteral("TTest.Hold")).AsBoolean(); }));
        // Both calls must be running before the third is made, otherwise the third might still
        // find room.
        QTRY_COMPARE(holding.load(), 2);
        try {
            greedy.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(1), TTransportValue::Int64(2)});
            QFAIL("no exception");
        } catch (const ETransportBusy &e) {
            QCOMPARE(e.Message(), QStringLiteral("Server busy: too many calls in flight for this session"));
        }
        // The last worker is still there for everybody else.
        QCOMPARE(other.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(2), TTransportValue::Int64(3)}).AsInt64(), 5);
        // The guard is called off before the gate is opened by hand, so the permits are not
        // released twice.
        release.dismiss();
        gate.release(2);
        for (auto &f : held)
            QVERIFY(f.get());
        // The same call that was refused is served again once the held ones have ended.
        QCOMPARE(greedy.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(1), TTransportValue::Int64(2)}).AsInt64(), 3);
    }

    // Before login a call over the admission bound is answered "busy" at
    // once; a client asks again until it is served, or until its budget is
    // spent and the busy answer is raised.
    void busyAnswerIsAskedAgain()
    {
        TTransportServerOptions o;
        o.sessionsNeedLogin = true;
        o.maxAnonymousCallsPerPeer = 1;
        // Zero does not shut anonymous calls out: the held call is served with this setting.
        o.maxAnonymousCalls = 0;
        TTransportTestServer srv(o);
        THold hold(srv);
        QSemaphore &gate = hold.gate;
        std::atomic<int> &holding = hold.holding;
        TTransportClient first, second;
        first.Connect(kLocal, srv.Start());
        second.Connect(kLocal, srv.port);
        auto release = qScopeGuard([&] { gate.release(1); });
        auto held = std::async(std::launch::async, [&] { return first.Call(QStringLiteral("TTest.Hold")).AsBoolean(); });
        QTRY_COMPARE(holding.load(), 1);
        auto add = [&] {
            return second.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(2), TTransportValue::Int64(3)}).AsInt64();
        };

        // A budget smaller than one pause: the first busy answer is raised.
        TTransportBusyRetry spent(0);
        QVERIFY_THROWS_EXCEPTION(ETransportBusy, spent.Run(add));
        // With a budget of 0 the call is made once and not repeated.
        QCOMPARE(spent.BusyAnswers(), 1);

        // Asked again while the first call holds its place, served once it is done.
        std::atomic<int> attempts{0};
        TTransportBusyRetry retry;
        // Run blocks until the call is served, so it needs its own thread while the test opens the
        // gate.
        auto served = std::async(std::launch::async, [&] {
            return retry.Run([&] {
                ++attempts;
                return add();
            });
        });
        // A second attempt proves that the first was answered busy and asked again, with the gate
        // still closed.
        QTRY_VERIFY_WITH_TIMEOUT(attempts.load() >= 2, 20000);
        release.dismiss();
        gate.release(1);
        QVERIFY(held.get());
        QCOMPARE(served.get(), 5);
        // Only a lower bound: how many busy answers fit in depends on the pauses and on when the
        // gate opens.
        QVERIFY(retry.BusyAnswers() >= 1);
    }

    // Anonymous calls that check no password have a bound of their own: one
    // is served while the password logins from its address fill theirs.
    void quickCallsHaveTheirOwnBound_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::newRow("listed as quick") << true;
        QTest::newRow("not listed") << false;
    }

    void quickCallsHaveTheirOwnBound()
    {
        QFETCH(bool, quick);
        TTransportServerOptions o;
        o.sessionsNeedLogin = true;
        o.maxAnonymousCallsPerPeer = 1;
        o.maxAnonymousCalls = 0;
        // A place apart from the ordinary one, which the held call fills in both rows.
        o.maxQuickAnonymousCallsPerPeer = 1;
        // The list is the only difference between the rows. TTest.Hold is never on it, so it
        // always takes the ordinary place.
        if (quick)
            o.quickAnonymousMethods.insert(QStringLiteral("TTest.Add"));
        TTransportTestServer srv(o);
        THold hold(srv);
        TTransportClient first, second;
        first.Connect(kLocal, srv.Start());
        second.Connect(kLocal, srv.port);
        auto release = qScopeGuard([&] { hold.gate.release(1); });
        auto held = std::async(std::launch::async, [&] { return first.Call(QStringLiteral("TTest.Hold")).AsBoolean(); });
        QTRY_COMPARE(hold.holding.load(), 1);
        const auto add = [&] {
            return second.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(2), TTransportValue::Int64(3)}).AsInt64();
        };
        if (quick) {
            // Served while the first call is still held, so it can't have waited for that place.
            QCOMPARE(add(), 5);
        } else {
            try {
                add();
                QFAIL("no exception");
            } catch (const ETransportBusy &e) {
                // The text speaks of logins, unlike the one for a session that has too many calls
                // in flight, so the two busy cases can be told apart.
                QCOMPARE(e.Message(), QStringLiteral("Server busy: too many logins in progress, please try again"));
            }
        }
        release.dismiss();
        hold.gate.release(1);
        QVERIFY(held.get());
    }

    void connectionsBeyondTheCapAreTurnedAway()
    {
        TTransportServerOptions o;
        o.maxConnections = 2;
        TTransportTestServer srv(o);
        TTransportClient a, b, c;
        a.Connect(kLocal, srv.Start());
        b.Connect(kLocal, srv.port);
        try {
            c.Connect(kLocal, srv.port, 3000);
            QFAIL("no exception");
        } catch (const ETransportConnectError &e) {
            // The server's reason for turning the client away must appear in the error that
            // Connect throws.
            QVERIFY2(e.Message().contains(QLatin1String("Server busy: too many connections")), qPrintable(e.Message()));
        }
        // Room again once the server has seen one go.
        a.Disconnect();
        bool in = false;
        // The server learns of the disconnect a little later than the client, so early attempts
        // may still be refused. Up to 200 tries with pauses of 10 ms bridge that gap.
        for (int i = 0; i < 200 && !in; ++i) {
            try {
                c.Connect(kLocal, srv.port, 3000);
                in = true;
            } catch (const ETransportConnectError &) {
                QThread::msleep(10);
            }
        }
        QVERIFY(in);
        QCOMPARE(c.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(1), TTransportValue::Int64(1)}).AsInt64(), 2);
        // The client that stayed has to work as before, whatever happened to the others.
        QCOMPARE(b.Call(QStringLiteral("TTest.Add"), {TTransportValue::Int64(2), TTransportValue::Int64(2)}).AsInt64(), 4);
    }

    void refusedConnectionIsNeitherGreetedNorRead()
    {
        TTransportTestServer srv;
        std::atomic<int> runs{0}, opened{0};
        // The filter is called from the server's side while the test thread runs, so the list
        // needs a lock.
        QMutex seenLock;
        QStringList seen;
        srv.dispatcher.Register(QStringLiteral("TTest.Count"), [&](TTransportCallContext &, TTransportValues &) {
            ++runs;
            return TTransportValue();
        });
        // Counts sessions that were opened; a refused connection must never get that far.
        srv.server->SetSessionOpened([&](const std::shared_ptr<TTransportSession> &) { ++opened; });
        // Throwing is how the filter refuses. The class and text of the exception are what the
        // peer gets to see.
        srv.server->SetConnectionFilter([&](const QString &peer, bool encrypted) {
            QMutexLocker lock(&seenLock);
            seen << peer + (encrypted ? "|tls" : "|plain");
            throw ETestRefused(QStringLiteral("Not From Here"));
        });
        srv.Start();
        QTcpSocket polite;
        polite.connectToHost(QHostAddress::LocalHost, srv.port);
        QVERIFY(polite.waitForConnected(2000));
        // The first message is the error, so no hello has gone out before it.
        const auto refusal = TransportProtocol::Decode(ReadRaw(polite));
        QCOMPARE(refusal.kind, TransportProtocol::EMessageKind::Error);
        QCOMPARE(refusal.id, 0u);
        QCOMPARE(refusal.errorClass, QStringLiteral("ETestRefused"));
        QCOMPARE(refusal.errorMessage, QStringLiteral("Not From Here"));
        QVERIFY(Hangs(polite));
        // A peer that calls at once is closed all the same, its call never run.
        QTcpSocket eager;
        eager.connectToHost(QHostAddress::LocalHost, srv.port);
        QVERIFY(eager.waitForConnected(2000));
        // Written without reading first, so the call may already be on its way when the server
        // refuses.
        WriteRaw(eager, TransportProtocol::EncodeCall(1, QStringLiteral("TTest.Count"), {}));
        const QByteArray first = ReadRaw(eager);
        // May be empty: closing a socket that still has unread input can reset the connection and
        // lose the error on the way.
        if (!first.isEmpty())
            QCOMPARE(TransportProtocol::Decode(first).kind, TransportProtocol::EMessageKind::Error);
        QVERIFY(Hangs(eager));
        TTransportClient client;
        QVERIFY_THROWS_EXCEPTION(ETransportConnectError, client.Connect(kLocal, srv.port, 3000));
        // The call of the eager peer reached the server's port, but the method must not have run.
        QCOMPARE(runs.load(), 0);
        QCOMPARE(opened.load(), 0);
        QMutexLocker lock(&seenLock);
        // One entry for each of the three connections, so the filter is asked once per connection.
        QCOMPARE(seen.size(), 3);
        // The peer is given as a bare address without its port, and the connection as not
        // encrypted.
        QCOMPARE(seen.first(), QStringLiteral("127.0.0.1|plain"));
    }

    void sessionsAreBoundToConnections()
    {
        TTransportTestServer srv;
        // Whatever a session is to remember is derived from TTransportSessionItem and kept in the
        // session under a name.
        struct TLogin : TTransportSessionItem
        {
            QString user;
        };
        srv.dispatcher.Register(QStringLiteral("TTest.Login"), [](TTransportCallContext &c, TTransportValues &args) {
            auto login = std::make_shared<TLogin>();
            login->user = args.at(0).AsText();
            c.Session().SetItem(QStringLiteral("login"), login);
            return TTransportValue::Text(c.Session().SessionId());
        });
        srv.dispatcher.Register(QStringLiteral("TTest.WhoAmI"), [](TTransportCallContext &c, TTransportValues &) {
            // The item is used without a check; the call guard below keeps a session that has none
            // from getting here.
            return TTransportValue::Text(c.Session().ItemAs<TLogin>(QStringLiteral("login"))->user);
        });
        // Runs ahead of the method, and throwing keeps the method from running. TTest.Login has to
        // be let through, or no session could ever get its item.
        srv.server->SetCallGuard([](TTransportSession &s, const QString &method) {
            if (method != QLatin1String("TTest.Login") && !s.Item(QStringLiteral("login")))
                throw ETestRefused(QStringLiteral("Not logged in"));
        });
        std::atomic<int> closed{0};
        srv.server->SetSessionClosed([&](const std::shared_ptr<TTransportSession> &s) {
            // The session must already be closed when the hook runs. If it is not, QVERIFY leaves
            // the lambda before the count and the check at the end fails too.
            QVERIFY(!s->IsOpen());
            ++closed;
        });
        srv.Start();
        TTransportClient anna, ben;
        anna.Connect(kLocal, srv.port);
        ben.Connect(kLocal, srv.port);
        QVERIFY(anna.SessionId() != ben.SessionId());
        QVERIFY(anna.SessionId().startsWith(QLatin1Char('{')));
        QVERIFY_THROWS_EXCEPTION(ERemoteException, anna.Call(QStringLiteral("TTest.WhoAmI")));
        // The method returns the id as the server knows it, which must be the one the client got
        // on connecting.
        QCOMPARE(anna.Call(QStringLiteral("TTest.Login"), {TTransportValue::Text(QStringLiteral("ANNA"))}).AsText(), anna.SessionId());
        QCOMPARE(anna.Call(QStringLiteral("TTest.WhoAmI")).AsText(), QStringLiteral("ANNA"));
        // Anna's login does not log Ben in.
        QVERIFY_THROWS_EXCEPTION(ERemoteException, ben.Call(QStringLiteral("TTest.WhoAmI")));
        anna.Disconnect();
        // Retried because the server notices the disconnect later. The count must be 1, since Ben
        // is still connected.
        QTRY_COMPARE(closed.load(), 1);
    }
};

// Creates a QCoreApplication, so the tests need no display. The moc file is included after it
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestTransport)
#include "tst_Transport.moc"
