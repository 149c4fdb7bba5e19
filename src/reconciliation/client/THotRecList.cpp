/*
 * Takes in documents with AddHotRec, which fixes the signs of the amounts before storing them, and
 * orders them with Sort. Adding does not keep the order, so Sort has to run after the last
 * AddHotRec.
 */
#include "reconciliation/client/THotRecList.h"

#include "foundation/money/MoneyMath.h"

#include <algorithm>

void THotRecList::AddHotRec(const QString &TicketNo, qint64 Gross, qint64 CommAmt, bool PaidByCC, bool Voided,
                            QChar InvType, qint64 RemitAmt, int IATANo, const QString &TranType,
                            const QDate &TicketDate)
{
    if (InvType == u'R') {
        Gross = Money::Negate(Gross);
        CommAmt = Money::Negate(CommAmt);
        RemitAmt = Money::Negate(RemitAmt);
    } else if (InvType == u'A' && TranType == QLatin1String("ADMA")) {
        CommAmt = Money::Negate(CommAmt);
    } else if (InvType == u'A' && TranType == QLatin1String("ACMA")) {
        RemitAmt = Money::Negate(RemitAmt);
    }
    m_items.push_back({TicketNo, Gross, CommAmt, RemitAmt, PaidByCC, Voided, InvType, IATANo, TicketDate});
}

void THotRecList::Sort()
{
    // Records alike in number and kind keep the order they were added in; kinds sort by character,
    // "A" before "R" before "S".
    std::stable_sort(m_items.begin(), m_items.end(), [](const THotRec &a, const THotRec &b) {
        const int c = QString::compare(a.TicketNo, b.TicketNo);
        return c != 0 ? c < 0 : a.InvType < b.InvType;
    });
}
