/*
 * Builds a voucher invoice in one transaction of the invoice module: the invoice first, then the
 * bookings its type calls for, then the agent's line when there is an agent. The order matters
 * because the bookings carry the invoice's record number. The numbers used are handed back through
 * the request.
 */
#include "payments/server/TPaymentVoucherInvoice.h"

#include "foundation/money/MoneyMath.h"
#include "invoices/server/TdmServerInvoice.h"
#include "platform/Exception.h"
#include "profiles/server/TdmServerProfile.h"

#include <limits>

// Amount 12345 at rate 1000 (10.00 percent) is 1234.5 and gives 1235; -12345 gives -1235.
qint64 TPaymentVoucherInvoice::AgentAmount(qint64 Amount, qint32 Rate)
{
    if (Rate < 1)
        return 0;
    return Money::Percent(Amount, Rate, TMoneyRounding::HalfAwayFromZero);
}

void TPaymentVoucherInvoice::Create(TBaseDatabaseDataModule &Database, TRequest &Request)
{
    TdmServerInvoice invoice;
    invoice.SetDatabaseDM(&Database);
    // Started outside the try, so a failed start is not followed by a rollback of a transaction
    // that never began.
    invoice.StartTransaction(QStringLiteral("RecNo"));
    try {
        const bool withBookings = Request.Type == 1 || Request.Type == 2;
        qint64 number = Request.InvoiceNumber;
        // The invoice module takes plain numbers here, so a null home or host is passed as -1.
        const qint64 homeNo = Request.HomeNo.isNull() ? -1 : Request.HomeNo.toLongLong();
        const qint64 hostNo = Request.HostNo.isNull() ? -1 : Request.HostNo.toLongLong();
        invoice.InsertInvoice(Request.InvoiceNo, Request.ClientNo, Request.PaymentDate, Request.BranchNo, QString(),
                              Request.Remarks, Request.InvoiceGroup, -1,
                              withBookings ? QStringLiteral("N") : QStringLiteral("O"),
                              Request.Type == 2 ? QStringLiteral("S") : QStringLiteral("V"), number, QDateTime(),
                              QString(), homeNo, QString());
        Request.InvoiceNumber = number;

        // Every value a voucher booking does not name is 0 or empty.
        auto booking = [&](qint64 &BookingNo, qint64 IndexNo, const QString &ConfirmNo, qint64 TotalFare,
                           qint64 CommAmt, qint32 TravelType, const QString &SubmitTo) {
            const QString e;
            const QDateTime d;
            invoice.InsertBookingFull(BookingNo, IndexNo, Request.InvoiceNo, Request.VendorNo, e, e, e, e, ConfirmNo, d,
                                      d, d, d, TotalFare, 0, 0, 0, 0, 0, 0, CommAmt, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, TravelType, 0, 0, SubmitTo, QStringLiteral("N"), QStringLiteral("O"), e, e,
                                      e, e, e, e, e, e, e, e, e, QStringLiteral("D"), false, false, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, e, 0, 0, e, hostNo, e);
        };
        if (Request.Type == 1) {
            // The two commissions cancel out: an amount of 100 gives bookings of 100 and -100.
            // Only the first booking's number is returned to the caller.
            qint64 first = Request.BookingNo;
            booking(first, 1, Request.ConfirmNo, 0, Request.Amount, 1, QStringLiteral("V"));
            qint64 second = 0;
            booking(second, 2, Request.ConfirmNo, 0, Money::Negate(Request.Amount), 1, QStringLiteral("V"));
            Request.BookingNo = first;
        } else if (Request.Type == 2) {
            // Starts from 0, not from Request.BookingNo, so a number the caller supplied is
            // ignored for this type.
            qint64 first = 0;
            booking(first, 1, QString(), Request.TotalFare, Request.Amount, Request.TravelType, QStringLiteral("C"));
            Request.BookingNo = first;
            if (Request.AgentNo != 0) {
                TdmServerProfile profile;
                profile.SetDatabaseDM(&Database);
                qint32 rate = 0, profileIn = 0, profileOut = 0, typeIn = 0, typeOut = 0;
                qint64 amount = 0, typeInAmt = 0, typeOutAmt = 0;
                QString interfaceId;
                profile.GetAgentRateInfo(Request.AgentNo, QStringLiteral("I"), Request.TravelType, rate, amount, profileIn,
                                         profileOut, typeIn, typeOut, typeInAmt, typeOutAmt, interfaceId);
                // A missing or negative rate is stored as 0. The agent's line is still inserted,
                // with an amount of 0.
                if (rate < 1)
                    rate = 0;
                const qint64 agentAmount = AgentAmount(Request.Amount, rate);
                // The agent line takes a 32-bit amount. Without this test a value above 2147483647
                // would be changed by the cast below and stored wrong.
                if (agentAmount < std::numeric_limits<qint32>::min() || agentAmount > std::numeric_limits<qint32>::max())
                    throw Exception(QStringLiteral("Agent commission too large: %1").arg(agentAmount));
                invoice.InsertAgentBooking(0, Request.AgentNo, QDateTime(), QString(), qint32(agentAmount), rate,
                                           QStringLiteral("I"), QString());
            }
        } else {
            Request.BookingNo = 0;
        }
        // Inside the try, so a commit that raises is rolled back as well.
        invoice.CommitTransaction();
    } catch (...) {
        invoice.RollbackTransaction();
        throw;
    }
}
