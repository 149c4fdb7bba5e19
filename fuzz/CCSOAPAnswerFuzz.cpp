// Feeds any bytes as a SOAP gateway's answer through the envelope reader and
// the result readers of the five services. A fault or an unreadable answer
// raises the gateway's exception; anything else is a finding.

#include "reconciliation/client/gateways/soap/ATCANWS.h"
#include "reconciliation/client/gateways/soap/CCWS.h"
#include "reconciliation/client/gateways/soap/EFSnetSoapPort.h"
#include "reconciliation/client/gateways/soap/SmartPaymentsSoap.h"
#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"
#include "reconciliation/client/gateways/soap/UatpTransactionServiceSoap.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    TSOAPNode body;
    try {
        body = TSOAPEnvelope::ReadBody(bytes);
    } catch (const ECCGatewayException &) {
        return 0; // a fault or not an answer
    }
    const std::function<void()> readers[] = {
        [&] { CCWS::ReadResponse(body); },
        [&] { ATCANWS::ReadUATPResponse(body); },
        [&] { ATCANWS::ReadATCANResult(body); },
        [&] { EFSnetSoapPort::ReadOutput(body); },
        [&] { UatpTransactionServiceSoap::ReadResponse(body); },
        [&] { SmartPaymentsSoap::ReadResponse(body); },
    };
    for (const auto &read : readers) {
        try {
            read();
        } catch (const ECCGatewayException &) {
            // no result where one was expected
        }
    }
    return 0;
}
