#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <vector>

// An ARC IAR file: records split at "<", fields at 0x80, a record starting
// with 0x81 a transaction record (the marker dropped), one starting with 0x82
// the end of the data, one starting with "LT" the header. Reading keeps the
// bytes and slices of the fields the reconciliation uses; BuildTickets turns
// the transaction lines into one entry per ticket, sorted by ticket, date
// text and kind.
class TIARFile
{
public:
    // One ticket of the file as the reconciliation compares it.
    struct TTicket
    {
        QByteArray Kind;     // "E", "R" or empty
        QByteArray TicketNo; // the first ten characters of the document number
        QByteArray DateText; // "DDMMM", maybe followed by a year
        qint64 Total = 0;
        qint64 Net = 0;
        char Voided = 'N';
        bool Memo = false;
    };

    // "LT" then "A", "E", "T" or "V".
    static bool IsValidStart(QByteArrayView Head);

    // Replaces what was read before. Amounts are read later, in BuildTickets.
    void Read(QByteArray Bytes);

    int ARCNo() const { return m_arcNo; }
    // Field 3 of the header ("YYYYMMDD"); empty without a header.
    QByteArray WeekEndText() const { return m_weekEnd; }
    // The week's last day; raises "'<text>' is not a valid date" for a
    // header date that is not one.
    QDate WeekEnd() const;
    bool IsLTA() const { return m_isLTA; }
    bool IsIAR2() const { return m_isIAR2; }
    qsizetype LineCount() const { return qsizetype(m_lines.size()); }

    // The ticket entries of the transaction lines whose date falls in the
    // period (memos always), sorted. Raises "Numeric Overflow: <text>" for
    // an amount beyond 64 bits.
    std::vector<TTicket> BuildTickets(const QDate &StartDate, const QDate &EndDate) const;

    // The day a date text stands for: the day, then the month's capital
    // letters, then an optional year; a text without year takes the year
    // that puts it within the twelve months from 30 days before StartDate.
    // Invalid for a day the month does not have.
    static QDate TicketDay(QByteArrayView DateText, const QDate &StartDate);

    // The transaction lines as text (fields TAB-separated) and the entries as
    // TAB-separated lines, for the debug log.
    QStringList DataLines() const;
    static QStringList TicketLines(const std::vector<TTicket> &Tickets);

private:
    enum TFieldSlot { f2, f3, f4, f8, f13, f15, f17, f19, f20, f21, f23, f31, f35, SlotCount };
    struct TLine
    {
        QByteArrayView Record;
        QByteArrayView Fields[SlotCount];
        int FieldCount = 0;
        QByteArrayView Key() const { return Fields[f2].first(std::min<qsizetype>(Fields[f2].size(), 10)); }
        bool Is(TFieldSlot Slot, const char *Value) const { return Fields[Slot] == QByteArrayView(Value); }
        bool BlankVoidMark() const { return Is(f3, " "); }
    };
    static TLine SplitLine(QByteArrayView Record);

    QByteArray m_data;
    std::vector<TLine> m_lines;
    int m_arcNo = 0;
    QByteArray m_weekEnd;
    bool m_isLTA = false;
    bool m_isIAR2 = false;
};
