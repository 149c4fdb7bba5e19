/*
 * Works out the ending ticket of a range from a ten-digit start and the few digits typed for the
 * end, by comparing the start's last digits with them and carrying when they wrap.
 */
#include "invoices/client/TBookingTicketNumbers.h"

#include "foundation/text/Misc.h"
#include "platform/Exception.h"

namespace {

constexpr int TicketDigits = 10;

qint64 PowerOfTen(qsizetype Digits)
{
    qint64 r = 1;
    for (qsizetype i = 0; i < Digits; ++i)
        r *= 10;
    return r;
}

} // namespace

qint64 TBookingTicketNumbers::Distance(qint64 StartTicketNo, const QString &Ending)
{
    const QString ending = Ending.trimmed();
    if (ending.isEmpty() || ending.size() > TicketDigits)
        return 0;
    const QString start = Misc::ZeroPad(QString::number(StartTicketNo), TicketDigits);
    const qint64 tail = start.right(ending.size()).toLongLong();
    const qint64 e = ending.toLongLong();
    // Start 1234567998 with ending 002: the tail 998 is not below 2, so the distance is 2 + 1000 -
    // 998 = 4.
    return tail < e ? e - tail : e + PowerOfTen(ending.size()) - tail;
}

QString TBookingTicketNumbers::CheckEnding(qint64 StartTicketNo, const QString &Ending)
{
    const qint64 d = Distance(StartTicketNo, Ending);
    if (d > MaxDistance)
        throw Exception(QStringLiteral("To Ticket Number Can Only Be 27 Greater Than From Ticket Number."));
    return Misc::ZeroPad(QString::number(StartTicketNo + d), TicketDigits).right(3);
}

qint64 TBookingTicketNumbers::EndingTicketNo(const QString &StartText, const QString &Ending)
{
    const QString ending = Ending.trimmed();
    const QString start = Misc::ZeroPad(StartText.trimmed(), TicketDigits);
    // Start 1234567998 with ending 002 first gives 1234567002, which lies before the start, so
    // 1000 is added: 1234568002.
    qint64 f = (start.left(TicketDigits - ending.size()) + ending).toLongLong();
    // The ending rolled past a multiple of its own size.
    if (start.toLongLong() > f)
        f += PowerOfTen(ending.size());
    return f;
}
