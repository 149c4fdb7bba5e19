#pragma once

#include <QString>

// Conjunction tickets of a booking: a starting ten-digit ticket and the last
// digits of the ending one, at most 27 tickets further on (28 in all).
class TBookingTicketNumbers
{
public:
    static constexpr int MaxDistance = 27;

    // How far the typed ending lies after the starting ticket, by the ending's
    // own number of digits; an ending equal to the start's last digits is a
    // full turn (1000 for three digits).
    static qint64 Distance(qint64 StartTicketNo, const QString &Ending);
    // The ending edit's text for a typed ending: the last three digits of the
    // ticket Distance further on. Raises "To Ticket Number Can Only Be 27
    // Greater Than From Ticket Number." for a farther one.
    static QString CheckEnding(qint64 StartTicketNo, const QString &Ending);
    // The full ending ticket to store: the start's leading digits followed by
    // the ending, carried into the next thousand when it would lie before the
    // start. The next booking is offered this + 1.
    static qint64 EndingTicketNo(const QString &StartText, const QString &Ending);
};
