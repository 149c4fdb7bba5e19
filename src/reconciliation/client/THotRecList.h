#pragma once

#include <QDate>
#include <QString>

#include <vector>

// The documents of a BSP HOT file, stored with the signs the comparison
// expects and sorted by ticket number, then kind.
class THotRecList
{
public:
    struct THotRec
    {
        QString TicketNo;
        qint64 Gross = 0;
        qint64 CommAmt = 0;
        qint64 RemitAmt = 0;
        bool PaidByCC = false;
        bool Voided = false;
        QChar InvType; // "R" refund, "A" agency memo, "S" sale
        int IATANo = 0;
        QDate TicketDate;
    };

    // A refund negates every amount; a debit memo ("ADMA") its commission,
    // a credit memo ("ACMA") its remittance.
    void AddHotRec(const QString &TicketNo, qint64 Gross, qint64 CommAmt, bool PaidByCC, bool Voided, QChar InvType,
                   qint64 RemitAmt, int IATANo, const QString &TranType, const QDate &TicketDate);
    void Sort();
    void Clear() { m_items.clear(); }

    qsizetype Count() const { return qsizetype(m_items.size()); }
    const THotRec &operator[](qsizetype Index) const { return m_items[size_t(Index)]; }

private:
    std::vector<THotRec> m_items;
};
