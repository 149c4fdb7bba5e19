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
    // One ticket of the file as the reconciliation compares it. The texts
    // are views into the file's bytes: an entry is valid while its file is.
    struct alignas(64) TTicket
    {
        QByteArrayView TicketNo; // the first ten characters of the document number
        QByteArrayView FileDate;
        qint64 Total = 0;
        qint64 Net = 0;
        char Kind = 0; // 'E', 'R' or none
        char Voided = 'N';
        bool Memo = false;
        bool Card = false;
        bool AddsIssued = false;
        char MemoDate[5] = {};
        quint8 MemoDateSize = 0;
        // "DDMMM", maybe followed by a year.
        QByteArrayView DateText() const { return Memo ? QByteArrayView(MemoDate, MemoDateSize) : FileDate; }
        QByteArrayView KindText() const { return Kind ? QByteArrayView(&Kind, 1) : QByteArrayView(); }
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
    // A transaction record and where the fields the reconciliation reads
    // lie in it (offsets from the record's start).
    // Offsets fit 16 bits in any record up to 64 KB; a longer record is
    // split again when one of its fields is read.
    struct TLine
    {
        const char *Record = nullptr;
        quint32 Size = 0;
        quint16 Offset[SlotCount] = {};
        quint16 Length[SlotCount] = {};
        bool IsLong() const { return Size > 0xFFFF; }
        QByteArrayView F(TFieldSlot Slot) const
        {
            return IsLong() ? LongField(Record, Size, Slot) : QByteArrayView(Record + Offset[Slot], Length[Slot]);
        }
        QByteArrayView Key() const
        {
            const QByteArrayView f = F(f2);
            return f.first(std::min<qsizetype>(f.size(), 10));
        }
        bool Is(TFieldSlot Slot, char Value) const
        {
            const QByteArrayView f = F(Slot);
            return f.size() == 1 && f.front() == Value;
        }
        bool Is(TFieldSlot Slot, const char (&Value)[3]) const
        {
            const QByteArrayView f = F(Slot);
            return f.size() == 2 && f.at(0) == Value[0] && f.at(1) == Value[1];
        }
        bool BlankVoidMark() const { return Is(f3, ' '); }
    };
    static QByteArrayView LongField(const char *Record, quint32 Size, TFieldSlot Slot);
    // The fields of a record lying in a buffer that ends at BufferEnd.
    static TLine SplitLine(QByteArrayView Record, const char *BufferEnd);
    // TicketDay for a day Floor, 30 days before the period.
    static QDate DayAfter(QByteArrayView DateText, const QDate &Floor);

    QByteArray m_data;
    // The transaction records, split into fields as the tickets are built.
    std::vector<QByteArrayView> m_lines;
    int m_arcNo = 0;
    QByteArray m_weekEnd;
    bool m_isLTA = false;
    bool m_isIAR2 = false;
};
