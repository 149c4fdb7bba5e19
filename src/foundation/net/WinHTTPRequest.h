#pragma once

#include "platform/Exception.h"

#include <QString>
#include <functional>
#include <memory>

class THttpStream;

VESKO_EXCEPTION(EHTTPException, Exception);
VESKO_EXCEPTION(EHTTPNameNotResolvedException, EHTTPException);
VESKO_EXCEPTION(EHTTPTimeoutException, EHTTPException);
// Also counts as a lost connection to the application server.
VESKO_EXCEPTION(EHTTPCannotConnectException, EHTTPException);

// appName is the target file name; set cancel to stop the download.
using TProgressProc = std::function<void(const QString &appName, bool &cancel, qint64 bytesSoFar, qint64 bytesTotal)>;

// One HTTP conversation with a site (update manifests and installers).
// Ports 443 and 8443, and a base URL of the https scheme, speak HTTPS, with
// certificates checked. The proxy is the
// one of the user's Internet settings, else the environment's
// (http_proxy, https_proxy, no_proxy). Failures raise the EHTTPException
// family with the texts of ErrorText(); a body cut short is an error.
class TWinHTTPRequest
{
public:
    explicit TWinHTTPRequest(const QString &url);
    ~TWinHTTPRequest();
    TWinHTTPRequest(const TWinHTTPRequest &) = delete;
    TWinHTTPRequest &operator=(const TWinHTTPRequest &) = delete;

    // Reads the user's proxy settings once per run (later calls do nothing
    // while a proxy or script is known).
    static void SetProxyServer();
    // The fixed proxy, "host:port" or "http=host:port;https=host:port".
    static void SetFixedProxy(const QString &proxy);
    static QString FixedProxy();

    // Sends a POST of params (UTF-8) when params is not empty, else a GET,
    // for the path url on the base URL's host; waits for the response headers.
    void OpenRequest(const QString &url, const QString &params = {}, const QString &contentType = {},
                     const QString &authorization = {}, const QString &headers = {});
    void CloseRequest();
    // The body of a status-200 response, else empty.
    QString ResponseText();
    // -1 when the response has no Content-Length.
    qint64 ContentLength() const;
    // False (and no file) unless the status is 200. A cancel raises
    // "Download Cancelled"; a failed or short read raises EHTTPException.
    // Either way the partly written file is removed.
    bool DownloadFile(const QString &filename, const TProgressProc &progressProc);

    int StatusCode() const { return m_statusCode; }
    QString BaseURL() const { return m_baseURL; }
    QString URLPath() const { return m_sitePath; }
    QString HostName() const { return m_hostName; }
    int Port() const { return m_port; }
    // Extra trusted certificates (PEM), for a site with a private CA.
    void SetCAFile(const QString &path) { m_caFile = path; }

    static void ParseHTTPURL(const QString &url, QString &host, QString &path, int &port);
    // The texts of the WinHTTP error codes 12000-12184.
    static QString ErrorText(int code);

private:
    [[noreturn]] void RaiseTransferError(int curlCode, const QString &detail);
    QByteArray ProxyFor(bool secure) const;

    std::unique_ptr<THttpStream> m_stream;
    int m_statusCode = 0;
    QString m_baseURL;
    QString m_hostName;
    QString m_sitePath;
    int m_port = 80;
    QString m_caFile;
};
