/*
 * Gives gateway tests a server to charge against and a record of what was sent and logged. Start
 * has to return true before Base or LastRequest is used, since both go through the server it
 * creates. A test can then send Sale() with a gateway given these settings, see what arrived
 * through LastRequest and search LogText for the Secrets. The captured lines are static and
 * outlive a fixture, so ClearLog belongs before the step whose logging is checked.
 */
#pragma once

// One HTTPS double on loopback with a throw-away certificate, gateway
// settings pointing at it, and a capture of the debug log's lines.

#include "reconciliation/client/gateways/TCCChargeGateway.h"
#include "reconciliation/client/gateways/TCCGatewaySettings.h"

#include "foundation/log/DebugLog.h"
#include "support/HttpTestServer.h"
#include "support/TestCertificate.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

struct TCCGatewayFixture
{
    // Members are destroyed in reverse order, so the server goes before the certificate and the
    // directory.
    QTemporaryDir dir;
    TTestCertificate cert;
    std::unique_ptr<THttpTestServer> server;
    TCCGatewaySettings settings;

    bool Start()
    {
        // On failure no server exists and no listener has been registered.
        if (!dir.isValid() || !cert.Make(dir.path()))
            return false;
        // The port is read from the running server, so the host text can only be built after this.
        server = std::make_unique<THttpTestServer>(cert.certificate, cert.key);
        const QString host = QStringLiteral("127.0.0.1:") + QString::number(server->Port());
        settings.PRIHost = host;
        settings.NTCHost = host;
        settings.NTCRegKey = QStringLiteral("K7RP2XW9MH3TA8VD6NJ4");
        settings.NTCVendorId = QStringLiteral("BW");
        settings.CCWSHost = host;
        settings.ATCANWSHost = host;
        settings.ATCANWSNamespace = QStringLiteral("https://") + host + QStringLiteral("/ATCANWS");
        settings.EFSnetHost = host;
        settings.EFSnetNamespace = QStringLiteral("https://") + host + QStringLiteral("/message/");
        settings.EFSnetActionBase = QStringLiteral("https://") + host + QStringLiteral("/action/EFSnet.");
        settings.UATPHost = host;
        settings.UATPNamespace = QStringLiteral("https://") + host + QStringLiteral("/uatp");
        settings.UATPAccessKeyId = QStringLiteral("7086913520");
        settings.SmartPaymentsHost = host;
        settings.SmartPaymentsNamespace = QStringLiteral("https://") + host + QStringLiteral("/SmartPayments/");
        // No system store knows the throw-away certificate, so the gateways are given its file to
        // verify against.
        settings.CAFile = cert.certFile;
        DebugLog().RegisterListener(&Listen);
        return true;
    }
    // Runs even when Start returned false or was not called.
    ~TCCGatewayFixture() { DebugLog().RegisterListener(&Listen, true); }

    QString Base() const { return QString::fromLatin1(server->BaseUrl()); }
    // With no request yet the index is -1, and value() then gives a default-constructed request
    // instead of failing.
    THttpTestServer::TRequest LastRequest() const { return server->Requests().value(server->Requests().size() - 1); }

    static TCCChargeGateway::TCharge Sale(qint64 amount)
    {
        TCCChargeGateway::TCharge c;
        c.CardType = 4;
        c.CCCode = QStringLiteral("VI");
        c.CardNumber = QStringLiteral("4111111111111111");
        // Month, then year: May 2028, later than the payment date below.
        c.ExpDate = QStringLiteral("0528");
        c.Amount = amount;
        c.Name = QStringLiteral("SMITH/JOHN");
        c.Address1 = QStringLiteral("12 Main St.");
        c.City = QStringLiteral("Toronto");
        c.State = QStringLiteral("ON");
        c.ZipCode = QStringLiteral("M5V2T6");
        c.InvoiceRef = QStringLiteral("100234");
        c.Username = QStringLiteral("agent7");
        c.Password = QStringLiteral("Sesame42Pw");
        c.TimeOut = 5;
        c.PaymentDate = QDate(2026, 3, 5);
        return c;
    }

    // Secrets of Sale() that must never reach a log.
    static QStringList Secrets()
    {
        // The password appears as given and in upper case, so a case-sensitive search finds both.
        // The last two come from the settings made in Start and must be changed together with
        // them.
        return {QStringLiteral("4111111111111111"), QStringLiteral("Sesame42Pw"), QStringLiteral("SESAME42PW"),
                QStringLiteral("K7RP2XW9MH3TA8VD6NJ4"), QStringLiteral("7086913520")};
    }

    // Takes no lock itself; hold LogLock while using the returned list.
    static QStringList &Lines()
    {
        static QStringList lines;
        return lines;
    }
    static QString LogText()
    {
        QMutexLocker l(&LogLock());
        return Lines().join(QLatin1Char('\n'));
    }
    static void ClearLog()
    {
        QMutexLocker l(&LogLock());
        Lines().clear();
    }

private:
    static QMutex &LogLock()
    {
        static QMutex lock;
        return lock;
    }
    // Static, so it knows no fixture: lines logged while several are alive land in one list.
    static void Listen(const QString &line)
    {
        QMutexLocker l(&LogLock());
        Lines() << line;
    }
};
