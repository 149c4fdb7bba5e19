/*
 * Declares the hotel parser, whose overrides supply guest, vendor, confirmation number and amounts
 * while the common build runs.
 */
#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// A hotel stay (type 1); GeneralNode is the segment's Hotel/Reservation.
class THotelReservation : public TParloGetReservation
{
public:
    THotelReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservationPassengers(const QDomElement &Node, TPnrProvider &Provider,
                                    TPnrPassengerList &Passengers) override;
    QString GetVendorCode() override;
    QString GetConfirmationNumber() override;
    void SetReservationFareTaxesCommission() override;
    void ParseReservation() override;

private:
    // The second source besides GeneralNode: confirmation number, address, phone numbers and
    // commission are read from it.
    QDomElement AdditionalInformation() const;
};
