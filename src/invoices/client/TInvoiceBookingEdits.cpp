/*
 * Changes booking rows in the client datasets it is handed and turns ticket numbers and pay status
 * codes into display text. Voiding and deleting find their row by booking number, the quick edit
 * works on whichever row is current, and the fare update searches by ticket number itself. The
 * checks for paid bookings run before a row is put into edit mode, so a refusal leaves that row
 * untouched.
 */
#include "invoices/client/TInvoiceBookingEdits.h"

#include "foundation/money/MoneyMath.h"
#include "foundation/text/Misc.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldByLiteral.h"

namespace {
TField *F(TDataSet &Ds, const char *Name)
{
    return FieldByLiteral(Ds, Name);
}

QString Status(TDataSet &B, const char *Name)
{
    return F(B, Name)->AsString();
}

// One closed side is enough: a booking with the client still open but the vendor at "C" counts as
// paid.
bool IsPaid(TDataSet &B)
{
    return Status(B, "ClientPayStatus_LinkCode") == u"C" || Status(B, "VendorPayStatus_LinkCode") == u"C";
}

const QString PaidText = QStringLiteral("Invoice Has Been Paid -- Void Payment(s) First.");

// Leaves the cursor on the found row, which the callers then check and change.
void LocateBooking(TClientDataSet &Bookings, qint64 BookingNo)
{
    if (!Bookings.Locate(QStringLiteral("BookingNo"), BookingNo))
        throw Exception(QStringLiteral("Error Loading Invoice (May have been deleted)"));
}
} // namespace

QString TInvoiceBookingEdits::TicketConfirmText(const QString &TicketNo, const QString &ConfirmNo)
{
    // A one-character ticket number such as "0" does not count as a ticket, so the confirmation
    // number is shown instead.
    return TicketNo.size() >= 2 ? TicketNo : ConfirmNo;
}

QString TInvoiceBookingEdits::TicketNoText(const QString &TicketNo)
{
    if (TicketNo.isEmpty() || TicketNo == u"0")
        return QString();
    return Misc::ZeroPad(TicketNo, 10);
}

QString TInvoiceBookingEdits::PayStatusText(const QString &Code, const QVariant &PaymentNo)
{
    if (Code == u"O")
        return QStringLiteral("Open");
    if (Code == u"C") {
        // A closed booking without a positive payment number shows plain "Closed", with no
        // brackets.
        if (PaymentNo.isValid() && !PaymentNo.isNull() && PaymentNo.toLongLong() > 0)
            return QStringLiteral("Closed (%1)").arg(PaymentNo.toLongLong());
        return QStringLiteral("Closed");
    }
    if (Code == u"V")
        return QStringLiteral("Voided");
    return QStringLiteral("N/A");
}

// Each row is posted before the next one is checked, so a paid booking later in the list raises
// after earlier ones have already changed. A number listed twice is toggled twice.
void TInvoiceBookingEdits::ToggleVoid(TClientDataSet &Bookings, const QList<qint64> &BookingNos,
                                      bool AdjustmentInvoice)
{
    for (qint64 no : BookingNos) {
        LocateBooking(Bookings, no);
        if (IsPaid(Bookings))
            throw Exception(PaidText);
        Bookings.Edit();
        F(Bookings, "ClientPaymentNo")->Clear();
        F(Bookings, "VendorPaymentNo")->Clear();
        // The client status alone picks the direction, and the vendor status follows it.
        if (Status(Bookings, "ClientPayStatus_LinkCode") != u"V") {
            F(Bookings, "ClientPayStatus_LinkCode")->SetAsString(QStringLiteral("V"));
            F(Bookings, "VendorPayStatus_LinkCode")->SetAsString(QStringLiteral("V"));
        } else {
            // On reopening, only the client side can become "N"; the vendor side goes back to "O"
            // in either case.
            const bool na = Status(Bookings, "SubmitTo_LinkCode") == u"C" || AdjustmentInvoice;
            F(Bookings, "ClientPayStatus_LinkCode")->SetAsString(na ? QStringLiteral("N") : QStringLiteral("O"));
            F(Bookings, "VendorPayStatus_LinkCode")->SetAsString(QStringLiteral("O"));
        }
        Bookings.Post();
    }
}

void TInvoiceBookingEdits::DeleteBooking(TClientDataSet &Bookings, qint64 BookingNo)
{
    LocateBooking(Bookings, BookingNo);
    if (IsPaid(Bookings))
        throw Exception(PaidText);
    Bookings.Delete();
}

void TInvoiceBookingEdits::QuickEdit(TClientDataSet &Bookings, TClientDataSet &Agents, bool AgentPaid,
                                     const TQuickEdit &V)
{
    // With a paid agent, fare, dates and confirmation number may still change, as long as
    // commission and GST stay equal to the stored values.
    if (AgentPaid && (V.CommAmt != F(Bookings, "CommAmt")->AsLargeInt() || V.GSTAmt != F(Bookings, "GSTAmt")->AsLargeInt()))
        throw Exception(QStringLiteral("One Or More Agents Are Paid -- Cannot Update Taxes/Commission"));
    if (Status(Bookings, "VendorPayStatus_LinkCode") != u"O")
        throw Exception(QStringLiteral("Booking Is Paid -- Cannot Update Taxes/Commission"));
    Bookings.Edit();
    auto setCents = [&](const char *Name, qint64 Value) {
        // Null differs from zero here, so entering 0 over a null field is stored and reported as a
        // change.
        if (F(Bookings, Name)->IsNull() || F(Bookings, Name)->AsLargeInt() != Value) {
            F(Bookings, Name)->SetAsLargeInt(Value);
            return true;
        }
        return false;
    };
    setCents("TotalFare", V.TotalFare);
    // A newly entered amount no longer follows from the stored rate, so the rate is zeroed; an
    // unchanged amount keeps its rate.
    if (setCents("CommAmt", V.CommAmt))
        F(Bookings, "CommRate")->SetAsInteger(0);
    if (setCents("GSTAmt", V.GSTAmt))
        F(Bookings, "GSTRate")->SetAsInteger(0);
    auto setDate = [&](const char *Name, const QDateTime &Value) {
        TField *f = F(Bookings, Name);
        if (!Value.isValid()) {
            if (!f->IsNull())
                f->Clear();
        } else if (f->IsNull() || f->AsDateTime() != Value) {
            f->SetAsDateTime(Value);
        }
    };
    setDate("DepartDate", V.DepartDate);
    setDate("ReturnDate", V.ReturnDate);
    if (F(Bookings, "ConfirmNo")->AsString() != V.ConfNo)
        F(Bookings, "ConfirmNo")->SetAsString(V.ConfNo);
    Bookings.Post();

    // The commission carries the refund's sign already: applied once.
    const qint64 comm = F(Bookings, "CommAmt")->AsLargeInt();
    for (Agents.First(); !Agents.Eof(); Agents.Next()) {
        const qint64 rate = F(Agents, "Rate")->AsLargeInt();
        // Agents without a rate keep their fixed amount, and those already paid keep what they
        // were paid.
        if (rate == 0 || !F(Agents, "DatePaid")->IsNull())
            continue;
        Agents.Edit();
        // Rounding away from zero treats refunds like sales: half a cent becomes 1, minus half a
        // cent becomes -1.
        F(Agents, "Amount")->SetAsLargeInt(Money::Percent(comm, rate, TMoneyRounding::HalfAwayFromZero));
        Agents.Post();
    }
}

bool TInvoiceBookingEdits::SetBookingFare(TClientDataSet &Bookings, const QString &TicketNo, qint64 TotalFare,
                                          qint64 CommAmt)
{
    Bookings.First();
    // An empty ticket number selects the first booking; no match or an empty dataset returns
    // false.
    if (!TicketNo.isEmpty()) {
        while (!Bookings.Eof() && F(Bookings, "StartingTicketNo")->AsString() != TicketNo)
            Bookings.Next();
    }
    if (Bookings.Eof())
        return false;
    const qint64 face = F(Bookings, "FaceValue")->AsLargeInt();
    Bookings.Edit();
    // With face value 50000 and total fare 45000, a new fare of 52000 replaces only the face
    // value, and CommAmt is not used.
    if (face != 0 && face != F(Bookings, "TotalFare")->AsLargeInt()) {
        F(Bookings, "FaceValue")->SetAsLargeInt(TotalFare);
    } else {
        F(Bookings, "TotalFare")->SetAsLargeInt(TotalFare);
        F(Bookings, "CommAmt")->SetAsLargeInt(CommAmt);
    }
    Bookings.Post();
    return true;
}
