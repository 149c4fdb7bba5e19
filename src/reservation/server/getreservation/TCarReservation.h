#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// A car rental (type 2); GeneralNode is the segment's Vehicle. Vendor,
// confirmation and amounts come from the vehicle, never from an accounting line.
class TCarReservation : public TParloGetReservation
{
public:
    TCarReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    QString GetVendorCode() override;
    QString GetConfirmationNumber() override;
    void SetReservationFareTaxesCommission() override;
    void ParseReservation() override;

    // The approximate total "250.00 USD 25.00MC": base and tax (the MC charges).
    static void SplitApproximateTotal(const QString &RateText, TPnrReservation &Reservation);
};
