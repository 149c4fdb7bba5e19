#pragma once

#include "reservation/server/getreservation/TParloGetReservation.h"

// A miscellaneous segment with its accounting line (type 5), or a service fee
// (type 8, the XD and XB lines of the accounting pass).
class TMiscReservation : public TParloGetReservation
{
public:
    TMiscReservation(const TCallSettings &Settings, TPnrRescard &Rescard, const QDomElement &ReservationNode);

    void ParseReservationPassengers(const QDomElement &Node, TPnrProvider &Provider,
                                    TPnrPassengerList &Passengers) override;
    QString GetVendorCode() override;
    void SetReservationFareTaxesCommission() override;
    void ParseReservation() override;

private:
    bool IsServiceFee();
};
