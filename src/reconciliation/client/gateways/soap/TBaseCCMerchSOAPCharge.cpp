/*
 * Sends a finished SOAP envelope over https and returns the parsed body for the service classes to
 * read. A failed exchange leaves as an ECCGatewayException, so a returned node means that an
 * answer came and could be parsed, not that the card was approved.
 */
#include "reconciliation/client/gateways/soap/TBaseCCMerchSOAPCharge.h"

#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

#include "foundation/log/DebugLog.h"

TSOAPNode TBaseCCMerchSOAPCharge::Call(const QString &host, const QString &path, const QString &action,
                                       const QByteArray &envelope, bool soap12, int timeOut) const
{
    const QString url = QStringLiteral("https://") + host.trimmed() + path;
    // Just the address and action are logged, as the envelope holds the card number and password.
    DebugLog().Add(QStringLiteral("TBaseCCMerchSOAPCharge.Call: URL=") + url + QStringLiteral(", Action=") + action);
    QList<QByteArray> headers;
    // SOAP 1.2 carries the action inside Content-Type, while 1.1 wants a SOAPAction header of its
    // own.
    if (soap12) {
        headers << "Content-Type: application/soap+xml; charset=utf-8; action=\"" + action.toUtf8() + '"';
    } else {
        headers << QByteArrayLiteral("Content-Type: text/xml; charset=utf-8");
        headers << "SOAPAction: \"" + action.toUtf8() + '"';
    }
    const THttpAnswer answer = SendRequest(url, envelope, headers, timeOut);
    // After a time-out it is unknown whether the gateway booked the charge.
    if (!answer.Arrived)
        throw ECCGatewayException(ProcessorName() + QStringLiteral(" Gateway Not Reached: ") + answer.Error);
    // a fault comes with status 500 and is read from the body
    if (answer.Status != 200 && answer.Status != 500)
        throw ECCGatewayException(ProcessorName() + QStringLiteral(" Gateway Error: HTTP ")
                                  + QString::number(answer.Status));
    // The catch is there for the log alone: the logged text is scrubbed, and the same exception
    // then goes on to the caller.
    try {
        return TSOAPEnvelope::ReadBody(answer.Body);
    } catch (const ECCGatewayException &e) {
        DebugLog().Add(QStringLiteral("TBaseCCMerchSOAPCharge.Call: Error=") + Scrub(e.Message()));
        throw;
    }
}
