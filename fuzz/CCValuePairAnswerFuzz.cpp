// Feeds any bytes as a gateway's answer through the browser-like rendering
// and the answer readers of TicketMaster, PRI, NTC and Caledon. Every answer
// is a result (approved or declined with some text); anything else is a finding.

#include "reconciliation/client/gateways/TCCGatewaySettings.h"
#include "reconciliation/client/gateways/valuepair/TCaledonCharge.h"
#include "reconciliation/client/gateways/valuepair/TNTCCharge.h"
#include "reconciliation/client/gateways/valuepair/TPRICharge.h"
#include "reconciliation/client/gateways/valuepair/TTMCharge.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const TCCGatewaySettings settings;
    TTMCharge tm(settings);
    TPRICharge pri(settings);
    TNTCCharge ntc(settings);
    TCaledonCharge caledon(settings);
    TBaseCCMerchHTTPCharge *gateways[] = {&tm, &pri, &ntc, &caledon};
    for (const QByteArray &type : {QByteArray("text/html"), QByteArray("text/xml"), QByteArray()}) {
        const QString text = TBaseCCMerchHTTPCharge::RenderedText(bytes, type);
        for (TBaseCCMerchHTTPCharge *g : gateways) {
            QString code = QStringLiteral("Timeout");
            g->GetResponse(text, code);
        }
    }
    return 0;
}
