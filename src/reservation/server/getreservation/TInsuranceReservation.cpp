/*
 * Builds an insurance reservation covering every passenger on the card. After the common build it
 * takes the party size from the segment and scans the free text for the cover dates, which then
 * replace the provider's start and end.
 */
#include "reservation/server/getreservation/TInsuranceReservation.h"

#include "foundation/text/MiscDates.h"
#include "reservation/server/pnr/PnrDates.h"
#include "reservation/server/pnr/TPnrRescard.h"

#include <QRegularExpression>

TInsuranceReservation::TInsuranceReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode)
    : TParloGetReservation(Settings, Rescard, ReservationNode)
{
    ResType = TPnrReservation::rtInsurance;
}

void TInsuranceReservation::ParseReservationPassengers(const QDomElement &, TPnrProvider &Provider,
                                                       TPnrPassengerList &)
{
    AddAllPassengers(Provider);
}

namespace
{
// A typed date such as 15MAR24 as a day number; 0 when it cannot be read.
double TypedDate(const QString &Text)
{
    // Both the "no date" and the "invalid date" result become 0, the one value the caller tests
    // for.
    const int dayNo = Misc::StrToDayNo(Text, 0);
    if (dayNo == Misc::NoDayNo || dayNo == Misc::InvalidDayNo)
        return 0;
    return PnrDates::FromDate(Misc::DayNoToDate(dayNo));
}
} // namespace

void TInsuranceReservation::ParseReservation()
{
    TParloGetReservation::ParseReservation();
    // Replaces the number of distinct passengers that the common build counted.
    Reservation->NoOfPax = IntOrZero(GetNodeText(GeneralNode, Str("NumberInParty")));
    const QString text = GetNodeText(GeneralNode, Str("Text"));
    if (text.isEmpty())
        return;
    // Only the first item of each kind counts, even if its date cannot be read.
    // "PD-15MAR24/LD-22MAR24" splits at the slash, and mid(3) cuts the prefix to leave 15MAR24 and
    // 22MAR24.
    bool departure = false, leaving = false;
    for (QString item : text.split(QRegularExpression(QStringLiteral("[/ ]")), Qt::SkipEmptyParts)) {
        // A date that cannot be read leaves the field as the common build set it.
        if (!departure && item.startsWith(QLatin1String("PD-"))) {
            departure = true;
            if (const double d = TypedDate(item.mid(3)); d != 0)
                Provider->StartDate = d;
        } else if (!leaving && item.startsWith(QLatin1String("LD-"))) {
            leaving = true;
            if (const double d = TypedDate(item.mid(3)); d != 0)
                Provider->EndDate = d;
        }
    }
}
