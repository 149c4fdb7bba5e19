#pragma once

#include "reservation/server/pnr/TPNRUdidList.h"
#include "reservation/server/pnr/TPnrPassengerList.h"
#include "reservation/server/pnr/TPnrReservationList.h"

#include <QString>

// The in-memory form of one reservation record after parsing: travellers
// and one reservation per booked item. A card lives for one conversion: a
// parser fills it, ToOndreviaXml writes it. No locks; one owner.
class TPnrRescard
{
public:
    TPnrRescard() = default;
    TPnrRescard(const TPnrRescard &) = delete;
    TPnrRescard &operator=(const TPnrRescard &) = delete;
    ~TPnrRescard();

    QString RecordLocator;
    QString SourceOfBooking;
    double ResDate = 0;
    QString AgentRemarks;
    TPnrPassengerList Passengers;
    TPnrReservationList Reservations;
    TPNRUdidList UDIDs;

    // The card as reservation-card XML: RESCARDLIST holding one RESCARD, no
    // declaration, no whitespace between elements, "&", "<" and ">" escaped,
    // dates MMDDYYYY, times HHNN, amounts whole cents, empty values left out.
    // Characters that XML cannot hold are dropped so the text always parses.
    QString ToOndreviaXml() const;
};
