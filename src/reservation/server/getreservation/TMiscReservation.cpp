/*
 * Builds miscellaneous charges and service fees, both driven by the linked accounting line. The
 * vendor code decides between the two: a fee belongs to one passenger and puts its amounts on that
 * passenger's entry, while other charges follow the line's FareApplication and keep their amounts
 * in the totals. The common build attaches the passengers before it sets the amounts, and the
 * amount step here relies on those entries.
 */
#include "reservation/server/getreservation/TMiscReservation.h"

#include "foundation/money/MoneyMath.h"
#include "reservation/server/pnr/TPnrRescard.h"

TMiscReservation::TMiscReservation(const TCallSettings &Settings, TPnrRescard &Rescard,
                                   const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtMisc;
}

// Goes by the vendor code and not by ResType, so a FEE line with another code gets the service fee
// type but is handled like the other charges.
bool TMiscReservation::IsServiceFee()
{
    const QString code = GetVendorCode();
    return code == QLatin1String("XD") || code == QLatin1String("XB");
}

void TMiscReservation::ParseReservation()
{
    // Has to precede the common build, which copies ResType into the reservation and the provider.
    if (GetNodeText(LinkedAccountingLine, Str("ChargeCategoryCoded")) == QLatin1String("FEE"))
        ResType = TPnrReservation::rtServiceFee;
    TParloGetReservation::ParseReservation();
}

QString TMiscReservation::GetVendorCode()
{
    const QString code = GetNodeText(LinkedAccountingLine, Str("AirlineDesignator"));
    return code.isEmpty() ? TParloGetReservation::GetVendorCode() : code;
}

void TMiscReservation::ParseReservationPassengers(const QDomElement &, TPnrProvider &Provider,
                                                  TPnrPassengerList &)
{
    const QString fareApplication = GetNodeText(LinkedAccountingLine, Str("FareApplication"));
    // With a FareApplication other than ONE, ALL or PER nobody is attached, and the common build
    // then counts 0 passengers.
    if (!IsServiceFee()) {
        if (fareApplication == QLatin1String("ONE"))
            AddOnePassenger(Provider, QString());
        else if (fareApplication == QLatin1String("ALL") || fareApplication == QLatin1String("PER"))
            AddAllPassengers(Provider);
        return;
    }
    AddOnePassenger(Provider, QString());
    Reservation->IssuedThroughARC = Str("Y");
    // The number moves from the reservation to the passenger's ticket. GetConfirmationNumber reads
    // the elements again, so clearing the field first loses nothing.
    Reservation->ConfirmationNumber.clear();
    if (Reservation->ResPassengerAmounts.Count() > 0)
        Reservation->ResPassengerAmounts.Items(0)->TicketNo = GetConfirmationNumber();
}

// The base version first writes the line's amounts to the totals; the rest divides them between
// totals and passenger entries.
void TMiscReservation::SetReservationFareTaxesCommission()
{
    TParloGetReservation::SetReservationFareTaxesCommission();
    TPnrReservation &r = *Reservation;
    const QString fareApplication = GetNodeText(LinkedAccountingLine, Str("FareApplication"));
    const auto clear = [](TPnrResPassengerAmount &E) {
        E.Base = E.Tax = E.Tax1 = E.Tax2 = E.Tax3 = E.Tax4 = E.ClientGST = E.Comm = 0;
        E.CommRate = 0;
    };
    if (!IsServiceFee()) {
        if (r.ResPassengerAmounts.IsEmpty())
            return;
        if (fareApplication == QLatin1String("ALL") || fareApplication == QLatin1String("ONE")) {
            clear(*r.ResPassengerAmounts.Items(0));
        } else if (fareApplication == QLatin1String("PER")) {
            // A PER line states the amount for one passenger, so the totals are multiplied by the
            // number of entries: a base of 10000 with 3 entries becomes 30000. The entries
            // themselves are zeroed.
            const qint64 n = r.ResPassengerAmounts.Count();
            for (const auto &e : r.ResPassengerAmounts)
                clear(*e);
            for (qint64 *amount : {&r.TotalBase, &r.TotalTax, &r.TotalTax1, &r.TotalTax2, &r.TotalTax3, &r.TotalTax4,
                                   &r.TotalClientGST, &r.TotalCommission})
                *amount = Money::Multiply(*amount, n);
            // The rate is a share of the base and stays what it was.
        }
        return;
    }
    if (r.ResPassengerAmounts.IsEmpty())
        return;
    // The fee has a single passenger, whose entry therefore repeats the totals in full.
    TPnrResPassengerAmount &e = *r.ResPassengerAmounts.Items(0);
    e.Base = r.TotalBase;
    e.Tax = r.TotalTax;
    e.Tax1 = r.TotalTax1;
    e.Tax2 = r.TotalTax2;
    e.Tax3 = r.TotalTax3;
    e.Tax4 = r.TotalTax4;
    e.ClientGST = r.TotalClientGST;
    e.Comm = r.TotalCommission;
    e.CommRate = r.TotalCommPercent;
    e.HasComm = !r.TotalCommPercentStr.isEmpty() || r.TotalCommission != 0;
}
