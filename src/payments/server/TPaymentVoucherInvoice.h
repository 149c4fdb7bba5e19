#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class TBaseDatabaseDataModule;

// The invoice a new payment asks for with its Voucher_ fields, built and
// saved through the invoice server module inside the payment's apply: a
// client voucher (kind 0, "V" invoice, pay status "O", no booking), a vendor
// voucher (kind 1, "V", "N", bookings for +amount and -amount) or the
// commission-payment sale of the hotel-commission reconciliation (kind 2,
// "S", "N", one booking with its agent's commission).
class TPaymentVoucherInvoice
{
public:
    struct TRequest
    {
        int Type = 0;
        qint64 InvoiceNo = 0;       // 0 or less: a new record number; the number used comes back
        qint64 InvoiceNumber = -1;  // -1: the next number of the type and branch
        qint32 BranchNo = 0;
        qint64 BookingNo = 0;       // the first booking's record number; the number used comes back (0: none made)
        qint64 ClientNo = 0;
        qint64 AgentNo = 0;
        QString Remarks;
        QString InvoiceGroup;
        qint64 Amount = 0;
        qint32 TravelType = 0;
        qint64 TotalFare = 0;
        QVariant HomeNo;
        QVariant HostNo;
        QString ConfirmNo;
        QDateTime PaymentDate;
        qint64 VendorNo = 0;        // the payment's profile
    };

    // Any failure leaves nothing of the invoice and is raised again.
    static void Create(TBaseDatabaseDataModule &Database, TRequest &Request);
    // The agent's line of a kind-2 booking: amount at the rate (hundredths
    // of a percent), half away from zero; a rate below 1 gives nothing.
    static qint64 AgentAmount(qint64 Amount, qint32 Rate);
};
