/*
 * Forwards the invoice-number check and the finance-charge run to the server module, calling it
 * directly when it is in-process and otherwise packing the arguments for the channel. The check is
 * a plain call, while the run that creates invoices carries a once key. Neither method touches a
 * client dataset.
 */
#include "payments/client/TDMLocalFinChg.h"

#include "foundation/datasetjson/TransportValues.h"
#include "payments/server/TdmServerFinChg.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalFinChg, "")

void TDMLocalFinChg::CheckInvoiceNumberRange(qint32 BranchNo, qint64 StartInvoiceNo, qint32 InvoiceCount)
{
    CallServer(QStringLiteral("TDMLocalFinChg.CheckInvoiceNumberRange"), [&] {
        // The direct call takes native values; the channel needs each one converted in the same
        // order and width as the server's parameters.
        if (auto *server = dynamic_cast<TdmServerFinChg *>(LocalAppServer())) {
            server->CheckInvoiceNumberRange(BranchNo, StartInvoiceNo, InvoiceCount);
            return;
        }
        Channel().Call(QStringLiteral("CheckInvoiceNumberRange"),
                       {TransportValues::FromInt32(BranchNo), TransportValues::FromInt64(StartInvoiceNo),
                        TransportValues::FromInt32(InvoiceCount)});
    });
}

qint32 TDMLocalFinChg::CreateFinanceCharges(const QDateTime &FromDate, const QDateTime &ToDate,
                                            const QString &ClientGroup, qint32 BranchNo, qint64 StartInvoiceNo,
                                            qint64 VendorNo, qint32 FinanceRate, qint32 TravelTypeNo,
                                            const QDateTime &InvoiceDate)
{
    // The run creates invoices, so a repeated request must not create them twice. The key travels
    // with the channel call; the direct call has no connection to lose and does not take it.
    return CallServerOnce(QStringLiteral("TDMLocalFinChg.CreateFinanceCharges"), [&](const QString &OnceKey) {
        if (auto *server = dynamic_cast<TdmServerFinChg *>(LocalAppServer()))
            return server->CreateFinanceCharges(FromDate, ToDate, ClientGroup, BranchNo, StartInvoiceNo, VendorNo,
                                                FinanceRate, TravelTypeNo, InvoiceDate);
        return TransportValues::ToInt32(Channel().Call(
            QStringLiteral("CreateFinanceCharges"),
            {TransportValues::FromDateTime(FromDate), TransportValues::FromDateTime(ToDate),
             TransportValues::FromText(ClientGroup), TransportValues::FromInt32(BranchNo),
             TransportValues::FromInt64(StartInvoiceNo), TransportValues::FromInt64(VendorNo),
             TransportValues::FromInt32(FinanceRate), TransportValues::FromInt32(TravelTypeNo),
             TransportValues::FromDateTime(InvoiceDate)},
            OnceKey));
    });
}
