/*
 * Runs HTTP requests over a THttpStream and reports failures with WinHTTP error codes and texts.
 * The constructor splits the base URL; OpenRequest then sends the request and stores the status,
 * after which the body is read by either ResponseText or DownloadFile. Both readers need status
 * 200 and an open stream. A libcurl result code is mapped to a WinHTTP code, and
 * RaiseTransferError closes the stream and picks the exception class from that code. The proxy
 * settings are shared by all requests in the process and guarded by one mutex.
 */
#include "foundation/net/WinHTTPRequest.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/log/DebugLog.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "platform/RegistryStore.h"
#include "platform/net/HttpStream.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <curl/curl.h>
#include <zlib.h>

namespace {

// Guards both strings below. QMutex is not recursive, so code that holds it must not call
// FixedProxy or SetFixedProxy, or the thread would wait for itself.
QMutex g_proxyLock;
QString g_fixedProxy;
QString g_autoConfigURL;

constexpr qint64 TextChunk = 4194302;
constexpr qint64 FileBlock = 65536;
const char UserAgent[] = "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0";

// The WinHTTP code a libcurl failure stands for.
int WinHttpCode(int curlCode)
{
    // The chosen code also decides the exception class: RaiseTransferError gives 12007, 12002 and
    // 12029 classes of their own. Anything not listed becomes 12004, "Internal error."
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return 12007;
    case CURLE_OPERATION_TIMEDOUT:
        return 12002;
    case CURLE_COULDNT_CONNECT:
        return 12029;
    case CURLE_URL_MALFORMAT:
        return 12005;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return 12006;
    case CURLE_PEER_FAILED_VERIFICATION:
        return 12175;
    case CURLE_SSL_CONNECT_ERROR:
        return 12157;
    case CURLE_SSL_CACERT_BADFILE:
        return 12045;
    case CURLE_ABORTED_BY_CALLBACK:
        return 12017;
    case CURLE_TOO_MANY_REDIRECTS:
        return 12156;
    case CURLE_WEIRD_SERVER_REPLY:
        return 12152;
    case CURLE_LOGIN_DENIED:
        return 12015;
    case CURLE_OUT_OF_MEMORY:
        return 12001;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return 12030;
    default:
        return 12004;
    }
}

QByteArray Inflate(const QByteArray &data)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 32) != Z_OK) // zlib or gzip wrapper
        throw EHTTPException(QStringLiteral("Internal error."));
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    char buffer[65536];
    // Each round unpacks up to 64 KB and appends only the part of the buffer that was filled. The
    // loop ends at the end of the stream or at any error; data that stops early ends in
    // Z_BUF_ERROR.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break;
    }
    // Frees zlib's state before the check below can throw.
    inflateEnd(&zs);
    // Only Z_STREAM_END proves that the whole stream was unpacked, so cut or damaged data raises
    // instead of returning a partial text.
    if (rc != Z_STREAM_END)
        throw EHTTPException(QStringLiteral("Invalid Server Response."));
    return out;
}

} // namespace

TWinHTTPRequest::TWinHTTPRequest(const QString &url)
    : m_baseURL(url)
{
    ParseHTTPURL(url, m_hostName, m_sitePath, m_port);
}

TWinHTTPRequest::~TWinHTTPRequest() = default;

// Splits a URL without checking it. For "host:8080/a/b" the host is "host", the port 8080 and the
// path "a/b", without its leading slash. With no port given, the HTTPS scheme means 443 and
// anything else 80; with no "//", the host starts at the first character.
void TWinHTTPRequest::ParseHTTPURL(const QString &url, QString &host, QString &path, int &port)
{
    const QString u = Misc::TrimBlanks(url);
    port = u.startsWith(QLatin1String("HTTPS://"), Qt::CaseInsensitive) ? 443 : 80;
    const qsizetype slashes = u.indexOf(QLatin1String("//"));
    const qsizetype start = slashes < 0 ? 0 : slashes + 2;
    qsizetype end = start;
    while (end < u.size() && u.at(end) != u'/' && u.at(end) != u':')
        ++end;
    host = u.mid(start, end - start);
    path.clear();
    if (end >= u.size())
        return;
    // An explicit port replaces the default set above. Without a slash after it, the whole rest of
    // the text is read as the port and the path stays empty.
    if (u.at(end) == u':') {
        const qsizetype slash = u.indexOf(u'/', end + 1);
        port = Misc::StrToInt32(slash < 0 ? u.mid(end + 1) : u.mid(end + 1, slash - end - 1));
        if (slash >= 0)
            path = u.mid(slash + 1);
    } else {
        path = u.mid(end + 1);
    }
}

QString TWinHTTPRequest::ErrorText(int code)
{
    static const QHash<int, QString> texts = {
        {12001, QStringLiteral("Out of handles.")},
        {12002, QStringLiteral("Time out.")},
        {12004, QStringLiteral("Internal error.")},
        {12005, QStringLiteral("Invalid URL.")},
        {12006, QStringLiteral("Unrecognized Scheme.")},
        {12007, QStringLiteral("Name not resolved.")},
        {12009, QStringLiteral("Invalid option.")},
        {12011, QStringLiteral("Option not settable.")},
        {12012, QStringLiteral("Shutdown.")},
        {12015, QStringLiteral("Login failure.")},
        {12017, QStringLiteral("Operation cancelled.")},
        {12018, QStringLiteral("Incorrect handle type.")},
        {12019, QStringLiteral("Incorrect handle state.")},
        {12029, QStringLiteral("Can not connect.")},
        {12030, QStringLiteral("Connection error.")},
        {12032, QStringLiteral("Resend request.")},
        {12037, QStringLiteral("Secure Cert Date Invalid.")},
        {12038, QStringLiteral("Secure Cert CN Invalid.")},
        {12044, QStringLiteral("Client auth cert needed.")},
        {12045, QStringLiteral("Secure Invalid CA.")},
        {12057, QStringLiteral("Secure Cert Rev Failed.")},
        {12100, QStringLiteral("Can not call before open.")},
        {12101, QStringLiteral("Can not call before send.")},
        {12102, QStringLiteral("Can not call after send.")},
        {12103, QStringLiteral("Can not call after open.")},
        {12150, QStringLiteral("Header not found.")},
        {12152, QStringLiteral("Invalid Server Response.")},
        {12154, QStringLiteral("Invalid query request.")},
        {12155, QStringLiteral("Header already exists.")},
        {12156, QStringLiteral("Redirect failed.")},
        {12157, QStringLiteral("Secure Channel Error.")},
        {12166, QStringLiteral("Bad auto proxy script.")},
        {12167, QStringLiteral("Unable to download Script.")},
        {12169, QStringLiteral("Secure Invalid Cert.")},
        {12170, QStringLiteral("Secure Cert Revoked.")},
        {12172, QStringLiteral("Not initialized.")},
        {12175, QStringLiteral("Secure Failure.")},
        {12178, QStringLiteral("Auto proxy service error.")},
        {12179, QStringLiteral("Secure Cert Wrong Usage.")},
        {12180, QStringLiteral("Auto Detection Failed.")},
        {12181, QStringLiteral("Header Count Exceeded.")},
        {12182, QStringLiteral("Header Size Overflow.")},
        {12183, QStringLiteral("Chunked Encoding Header Size Overflow.")},
        {12184, QStringLiteral("Response Drain Overflow.")}};
    // Codes outside the WinHTTP range are taken as C errno values and get the system's text; codes
    // inside the range but not in the table get "Unspecified error."
    if (code < 12000 || code > 12184)
        return QString::fromLocal8Bit(strerror(code));
    return texts.value(code, QStringLiteral("Unspecified error."));
}

void TWinHTTPRequest::SetProxyServer()
{
    QMutexLocker lock(&g_proxyLock);
    // The settings are read only while both values are empty. A proxy given earlier through
    // SetFixedProxy therefore wins, and a user with neither setting has them read again at each
    // call.
    if (g_fixedProxy.isEmpty() && g_autoConfigURL.isEmpty()) {
        try {
            auto settings = RegistryStore::Open(RegistryStore::TRoot::CurrentUser);
            settings->beginGroup(
                RegistryStore::KeyPath(QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings")));
            // The proxy server counts only when ProxyEnable is 1, while the script URL is taken
            // whatever that flag says.
            if (settings->value(QStringLiteral("ProxyEnable")).toInt() == 1)
                g_fixedProxy = settings->value(QStringLiteral("ProxyServer")).toString();
            g_autoConfigURL = settings->value(QStringLiteral("AutoConfigURL")).toString();
        } catch (const std::exception &e) {
            // A failure to read the settings is only logged, so requests can still go out without
            // a fixed proxy.
            DebugLog().AddPriority(QStringLiteral("SetProxyServer Exception: ") + QString::fromUtf8(e.what()), 0);
        }
    }
    if (!g_fixedProxy.isEmpty())
        DebugLog().Add(QStringLiteral("Using Proxy Server ") + g_fixedProxy);
    else if (!g_autoConfigURL.isEmpty())
        // Proxy scripts are not run here; the environment's proxy applies.
        DebugLog().Add(QStringLiteral("Using Auto Config URL ") + g_autoConfigURL);
}

void TWinHTTPRequest::SetFixedProxy(const QString &proxy)
{
    QMutexLocker lock(&g_proxyLock);
    g_fixedProxy = proxy;
}

QString TWinHTTPRequest::FixedProxy()
{
    // Returns a copy made under the lock, so the caller can work on it after another thread has
    // changed the setting.
    QMutexLocker lock(&g_proxyLock);
    return g_fixedProxy;
}

QByteArray TWinHTTPRequest::ProxyFor(bool secure) const
{
    const QString fixed = FixedProxy();
    // A value without "=" is one proxy for both schemes.
    if (!fixed.contains(u'='))
        return fixed.trimmed().toUtf8();
    // "http=host:port;https=host:port": the entry of the scheme.
    const QString wanted = secure ? QStringLiteral("https") : QStringLiteral("http");
    // With "http=a:80;https=b:81", a secure request gets "b:81". When no entry names the wanted
    // scheme the result is empty, which means no fixed proxy for this request.
    for (const QString &entry : fixed.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0 && entry.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1).trimmed().toUtf8();
    }
    return {};
}

// Logs the failure, closes the request and throws; it never returns. The text of the exception
// comes from ErrorText, while the more exact detail goes to the log only.
void TWinHTTPRequest::RaiseTransferError(int curlCode, const QString &detail)
{
    const int code = WinHttpCode(curlCode);
    const QString text = ErrorText(code);
    DebugLog().AddPriority(QStringLiteral("TWinHTTPRequest Error: ") + text + QStringLiteral(" (") + detail
                               + QStringLiteral(")"),
                           2);
    // This destroys the stream, so whatever is needed from it must be fetched before this point.
    CloseRequest();
    switch (code) {
    case 12007:
        throw EHTTPNameNotResolvedException(text);
    case 12002:
        throw EHTTPTimeoutException(text);
    case 12029:
        throw EHTTPCannotConnectException(text);
    default:
        throw EHTTPException(text);
    }
}

void TWinHTTPRequest::OpenRequest(const QString &url, const QString &params, const QString &contentType,
                                  const QString &authorization, const QString &headers)
{
    // Ports 443 and 8443 switch to HTTPS even when the base URL says http.
    const bool secure = m_port == 443 || m_port == 8443
                        || Misc::TrimBlanks(m_baseURL).startsWith(QLatin1String("HTTPS://"), Qt::CaseInsensitive);
    QString path = url;
    // The format below adds the one slash between port and path, so leading slashes are dropped:
    // "/a/b" and "a/b" request the same thing.
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    THttpStream::TRequest r;
    // The path must be filled in last. QString::arg replaces the lowest-numbered marker, so a
    // "%2F" in a path inserted earlier would be taken for marker %2 and receive the port.
    r.url = QStringLiteral("%1://%2:%3/%4")
                .arg(secure ? QStringLiteral("https") : QStringLiteral("http"), m_hostName)
                .arg(m_port)
                .arg(path)
                .toUtf8();
    r.post = !params.isEmpty();
    r.body = params.toUtf8();
    // The caller passes the plain "user:password" text; the Base64 encoding is done here.
    if (!authorization.isEmpty())
        r.headers.append("Authorization: Basic " + authorization.toUtf8().toBase64());
    if (!contentType.isEmpty())
        r.headers.append("Content-Type: " + contentType.toUtf8());
    r.headers.append("Accept: */*");
    // The caller's extra headers are given one per line, with either LF or CRLF endings, and
    // follow the headers set above; blank lines are dropped.
    for (const QString &line : headers.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts))
        r.headers.append(line.toUtf8());
    r.userAgent = UserAgent;
    r.proxy = ProxyFor(secure);
    r.caFile = QFile::encodeName(m_caFile);

    // Cleared first, so that a failed Open leaves status 0 rather than the status of an earlier
    // request. Assigning the new stream below also destroys the earlier one.
    m_statusCode = 0;
    m_stream = std::make_unique<THttpStream>();
    const int rc = m_stream->Open(r);
    if (rc != 0)
        RaiseTransferError(rc, m_stream->ErrorText());
    m_statusCode = m_stream->Status();
}

void TWinHTTPRequest::CloseRequest()
{
    // The status code is kept, so StatusCode() still answers after closing; the readers therefore
    // test the stream as well as the status.
    m_stream.reset();
}

qint64 TWinHTTPRequest::ContentLength() const
{
    // Also -1 when no request is open.
    return m_stream ? m_stream->ContentLength() : -1;
}

QString TWinHTTPRequest::ResponseText()
{
    if (m_statusCode != 200 || !m_stream)
        return {};
    const bool compressed = m_stream->RawHeaders().contains("Content-Encoding: dadozezizudovu-rar");
    QByteArray body;
    for (QByteArray chunk = m_stream->Read(TextChunk); !chunk.isEmpty(); chunk = m_stream->Read(TextChunk)) {
        if (!body.isEmpty())
            DebugLog().Add((compressed ? QStringLiteral("TWinHTTPRequest.GetResponseText Reading Additional Compressed Data, BytesSoFar=")
                                       : QStringLiteral("TWinHTTPRequest.GetResponseText Reading Additional Data, BytesSoFar="))
                           + QString::number(body.size()));
        body += chunk;
    }
    // An empty chunk ends the loop both at the end of the body and after a failure; only the
    // result code tells the two apart.
    if (m_stream->ResultCode() != 0) {
        DebugLog().Add(QStringLiteral("TWinHTTPRequest ReadData Error: ") + m_stream->ErrorText());
        RaiseTransferError(m_stream->ResultCode(), m_stream->ErrorText());
    }
    return AnsiCodec::FromAnsi(compressed ? Inflate(body) : body);
}

bool TWinHTTPRequest::DownloadFile(const QString &filename, const TProgressProc &progressProc)
{
    // Tested before the file is opened, because opening truncates: a refused request leaves an
    // existing file as it was.
    if (m_statusCode != 200 || !m_stream)
        return false;
    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EHTTPException(QStringLiteral("Can not create %1: %2").arg(filename, file.errorString()));
    bool cancel = false;
    // Closes and deletes the target file, then runs raise, which must throw. If it returned, the
    // download would carry on with a closed file.
    auto fail = [&](auto &&raise) {
        file.close();
        file.remove(); // a partial installer must never be taken for a whole one
        raise();
    };
    // A first report with 0 of 0 bytes comes before any data. The callback can already cancel
    // here, and then the loop is never entered.
    if (progressProc)
        progressProc(filename, cancel, 0, 0);
    const qint64 total = ContentLength();
    while (!cancel) {
        const QByteArray block = m_stream->Read(FileBlock);
        if (block.isEmpty())
            break;
        if (file.write(block) != block.size())
            fail([&] { throw EHTTPException(QStringLiteral("Can not write %1: %2").arg(filename, file.errorString())); });
        if (progressProc)
            progressProc(filename, cancel, file.size(), total);
    }
    // Cancelling takes effect between blocks: the block just read has been written before the flag
    // is looked at.
    if (cancel) {
        CloseRequest();
        fail([] { throw Exception(QStringLiteral("Download Cancelled")); });
    }
    if (m_stream->ResultCode() != 0) {
        // Code and detail are copied out first because RaiseTransferError destroys the stream they
        // come from.
        const int rc = m_stream->ResultCode();
        const QString detail = m_stream->ErrorText();
        fail([&] { RaiseTransferError(rc, detail); });
    }
    // Catches a connection that ended early without an error code: with 1000 bytes announced and
    // 900 written, it raises. A total of -1 means the length is unknown and skips the check.
    if (total >= 0 && file.size() != total) {
        // Taken before fail deletes the file, since the size could not be read afterwards.
        const qint64 got = file.size();
        fail([&] {
            throw EHTTPException(QStringLiteral("Download incomplete: %1 of %2 bytes received.").arg(got).arg(total));
        });
    }
    file.close();
    return true;
}
