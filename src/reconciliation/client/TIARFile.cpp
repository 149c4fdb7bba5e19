#include "reconciliation/client/TIARFile.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/text/MiscNumbers.h"
#include "platform/Exception.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr char RecordSeparator = '<';
constexpr char FieldSeparator = char(0x80);
constexpr char TransactionMarker = char(0x81);
constexpr char EndMarker = char(0x82);

// The program's amount reading (every digit, a "-" first or last negates);
// short fields are scanned in place, the rest go through the foundation's
// reader, which also reports an overflow.
qint64 Amount(QByteArrayView Text)
{
    if (Text.size() > 18)
        return Misc::StrToComp(QString::fromLatin1(Text));
    qint64 v = 0;
    for (char c : Text)
        if (c >= '0' && c <= '9')
            v = v * 10 + (c - '0');
    if (!Text.isEmpty() && (Text.front() == '-' || Text.back() == '-'))
        v = -v;
    return v;
}

const char *const MonthNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

int Number(QByteArrayView Text)
{
    int v = 0;
    for (char c : Text) {
        if (c < '0' || c > '9' || v > 99999999)
            return -1;
        v = v * 10 + (c - '0');
    }
    return Text.isEmpty() ? -1 : v;
}

QDate DayOf(QByteArrayView YYYYMMDD)
{
    if (YYYYMMDD.size() != 8)
        return {};
    const int y = Number(YYYYMMDD.first(4)), m = Number(YYYYMMDD.sliced(4, 2)), d = Number(YYYYMMDD.sliced(6, 2));
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}
} // namespace

bool TIARFile::IsValidStart(QByteArrayView Head)
{
    return Head.size() >= 3 && Head.startsWith("LT") && QByteArrayView("AETV").contains(Head.at(2));
}

namespace
{
// The field number of each slot, and the slot of each field number.
constexpr int FieldOfSlot[] = {2, 3, 4, 8, 13, 15, 17, 19, 20, 21, 23, 31, 35};
constexpr signed char SlotOfField[] = {-1, -1, 0, 1, 2, -1, -1, -1, 3, -1, -1, -1, -1, 4, -1, 5, -1, 6, -1,
                                   7, 8, 9, -1, 10, -1, -1, -1, -1, -1, -1, -1, 11, -1, -1, -1, 12};
} // namespace

QByteArrayView TIARFile::LongField(const char *Record, quint32 Size, TFieldSlot Slot)
{
    const QByteArrayView all(Record, Size);
    qsizetype start = 0;
    for (int no = 1; no < FieldOfSlot[Slot]; ++no) {
        const qsizetype end = all.indexOf(FieldSeparator, start);
        if (end < 0)
            return {};
        start = end + 1;
    }
    const qsizetype end = all.indexOf(FieldSeparator, start);
    return all.sliced(start, (end < 0 ? all.size() : end) - start);
}

namespace
{
constexpr quint64 Repeated(char C)
{
    return 0x0101010101010101ULL * quint8(C);
}

// The bytes of Word equal to the byte Pattern repeats: their high bits set,
// every other bit clear (no borrow runs from one byte into the next).
inline quint64 BytesEqual(quint64 Word, quint64 Pattern)
{
    constexpr quint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    const quint64 x = Word ^ Pattern;
    return ~(((x & low7) + low7) | x | low7);
}
} // namespace

TIARFile::TLine TIARFile::SplitLine(QByteArrayView Record, const char *BufferEnd)
{
    // The slot of every field number, the fields not read going to a spare
    // slot, so that no field costs a branch.
    constexpr quint32 fieldCount = quint32(std::size(SlotOfField));
    constexpr int spare = SlotCount;
    static constexpr auto slotOf = [] {
        std::array<quint8, fieldCount + 1> table{};
        for (quint32 no = 0; no <= fieldCount; ++no)
            table[no] = quint8(no < fieldCount && SlotOfField[no] >= 0 ? SlotOfField[no] : spare);
        return table;
    }();
    TLine line;
    line.Record = Record.data();
    line.Size = quint32(std::min<qsizetype>(Record.size(), 0xFFFFFFFF));
    if (line.IsLong())
        return line;
    quint16 offset[SlotCount + 1] = {}, length[SlotCount + 1] = {};
    quint32 fieldNo = 1, fieldStart = 0;
    const char *const p = Record.data();
    const quint32 size = line.Size;
    // Eight bytes at a time; the bytes past the record are masked off.
    for (quint32 pos = 0; pos < size && fieldNo < fieldCount; pos += 8) {
        quint64 word = 0;
        if (BufferEnd - (p + pos) >= 8)
            std::memcpy(&word, p + pos, 8);
        else
            std::memcpy(&word, p + pos, size_t(BufferEnd - (p + pos)));
        word = qFromLittleEndian(word);
        quint64 hits = BytesEqual(word, Repeated(FieldSeparator));
        if (size - pos < 8)
            hits &= (quint64(1) << ((size - pos) * 8)) - 1;
        while (hits) {
            const quint32 at = pos + (quint32(qCountTrailingZeroBits(hits)) >> 3);
            hits &= hits - 1;
            const int slot = slotOf[std::min(fieldNo, fieldCount)];
            offset[slot] = quint16(fieldStart);
            length[slot] = quint16(at - fieldStart);
            ++fieldNo;
            fieldStart = at + 1;
        }
    }
    if (fieldNo < fieldCount) {
        const int slot = slotOf[fieldNo];
        offset[slot] = quint16(fieldStart);
        length[slot] = quint16(size - fieldStart);
    }
    std::copy_n(offset, SlotCount, line.Offset);
    std::copy_n(length, SlotCount, line.Length);
    return line;
}

void TIARFile::Read(QByteArray Bytes)
{
    m_data = std::move(Bytes);
    m_lines.clear();
    m_arcNo = 0;
    m_weekEnd.clear();
    m_isLTA = false;
    m_isIAR2 = false;
    const QByteArrayView all(m_data);
    // Records run to about a hundred bytes; room that is never used costs
    // no memory until it is touched. The fields are found when the tickets
    // are built, while each record's bytes are at hand.
    m_lines.reserve(size_t(all.size() / 32) + 1);
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = all.indexOf(RecordSeparator, start);
        if (end < 0)
            end = all.size();
        QByteArrayView record = all.sliced(start, end - start);
        start = end + 1;
        if (!record.isEmpty() && record.front() == EndMarker)
            break;
        if (!record.isEmpty() && record.front() == TransactionMarker) {
            record = record.sliced(1);
        } else if (record.startsWith("LT")) {
            const TLine header = SplitLine(record, all.data() + all.size());
            m_arcNo = Number(header.F(f2).trimmed());
            if (m_arcNo < 0)
                m_arcNo = 0;
            m_weekEnd = header.F(f3).trimmed().toByteArray();
            m_isLTA = record.startsWith("LTA");
            continue;
        }
        m_lines.push_back(record);
    }
    if (!m_lines.empty()) {
        const QByteArrayView last = m_lines.back();
        m_isIAR2 = std::count(last.begin(), last.end(), FieldSeparator) + 1 > 18;
    }
}

QDate TIARFile::WeekEnd() const
{
    const QDate d = DayOf(m_weekEnd);
    if (!d.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date").arg(AnsiCodec::FromAnsi(m_weekEnd)));
    return d;
}

QDate TIARFile::TicketDay(QByteArrayView DateText, const QDate &StartDate)
{
    return DayAfter(DateText, StartDate.isValid() ? StartDate.addDays(-30) : QDate::currentDate().addDays(-30));
}

QDate TIARFile::DayAfter(QByteArrayView DateText, const QDate &Floor)
{
    qsizetype i = 0;
    while (i < DateText.size() && DateText.at(i) == ' ')
        ++i;
    int day = 0;
    while (i < DateText.size() && DateText.at(i) >= '0' && DateText.at(i) <= '9' && day < 1000)
        day = day * 10 + (DateText.at(i++) - '0');
    const qsizetype monthStart = i;
    while (i < DateText.size() && DateText.at(i) >= 'A' && DateText.at(i) <= 'Z')
        ++i;
    const QByteArrayView monthName = DateText.sliced(monthStart, i - monthStart);
    int month = 1;
    for (int m = 0; m < 12; ++m)
        if (monthName == QByteArrayView(MonthNames[m]))
            month = m + 1;
    int year = Number(DateText.sliced(i, std::min<qsizetype>(5, DateText.size() - i)).trimmed());
    if (year >= 2000)
        year %= 100;
    if (year > 0)
        return QDate(2000 + year, month, day);
    // The period's year, or the next one for a day before the month ahead of it.
    const int floorYear = Floor.year();
    QDate d(floorYear, month, day);
    if (d.isValid() && d < Floor)
        d = QDate(floorYear + 1, month, day);
    return d;
}

std::vector<TIARFile::TTicket> TIARFile::BuildTickets(const QDate &StartDate, const QDate &EndDate) const
{
    const auto cardNet = [](const TLine &L, bool Card) {
        return Card ? -Amount(L.F(f15)) : Amount(L.F(f13)) - Amount(L.F(f15));
    };
    // New documents issued against a ticket, gathered on the way (such a
    // line is never a continuation) and added once the tickets are sorted.
    struct TIssued
    {
        quint64 High, Low; // the named ticket's bytes in big-endian order
        QByteArrayView Against, Own;
        qint64 Amount, Commission;
    };
    std::vector<TIssued> issuedAgainst;
    const auto prefixOf = [](QByteArrayView Text, quint64 &High, quint64 &Low) {
        char prefix[16] = {};
        std::copy_n(Text.data(), std::min<qsizetype>(Text.size(), 16), prefix);
        High = qFromBigEndian<quint64>(prefix);
        Low = qFromBigEndian<quint64>(prefix + 8);
    };

    const QDate floor = StartDate.isValid() ? StartDate.addDays(-30) : QDate::currentDate().addDays(-30);
    // A week's file names few dates: the last ones read are kept by their text.
    struct TDayCache
    {
        quint64 Text = ~quint64(0);
        QDate Day;
    } days[16];
    unsigned nextDay = 0;
    const auto dayOf = [&](QByteArrayView Text) {
        if (Text.size() >= 8)
            return DayAfter(Text, floor);
        quint64 key = quint64(Text.size()) << 56;
        std::memcpy(&key, Text.data(), size_t(Text.size()));
        for (const TDayCache &c : days)
            if (c.Text == key)
                return c.Day;
        TDayCache &c = days[nextDay++ % 16];
        c = {key, DayAfter(Text, floor)};
        return c.Day;
    };
    std::vector<TTicket> tickets;
    tickets.reserve(m_lines.size());
    const size_t n = m_lines.size();
    // Each record's fields are found as the walk reaches it; a ticket's run
    // looks ahead, and the record that ends a run is read again as the next
    // main line, so the last two are kept.
    const char *const bufferEnd = m_data.constData() + m_data.size();
    TLine parsed[2];
    size_t parsedNo[2] = {~size_t(0), ~size_t(0)};
    const auto lineAt = [&](size_t K) -> const TLine & {
        if (parsedNo[K & 1] != K) {
            parsed[K & 1] = SplitLine(m_lines[K], bufferEnd);
            parsedNo[K & 1] = K;
        }
        return parsed[K & 1];
    };
    for (size_t i = 0; i < n; ++i) {
        const TLine l = lineAt(i);
        if (l.Is(f19, 'O') || l.Is(f19, 'D'))
            continue;
        if (l.Is(f19, 'N') && !l.Is(f8, 'V') && !l.BlankVoidMark()) {
            TIssued d{0, 0, l.F(f23).first(std::min<qsizetype>(l.F(f23).size(), 10)), l.Key(), Amount(l.F(f13)),
                      Amount(l.F(f15))};
            prefixOf(d.Against, d.High, d.Low);
            issuedAgainst.push_back(d);
        }
        TTicket t;
        if (!l.Is(f8, 'V') && !l.BlankVoidMark())
            t.Voided = 'N';
        else if (l.Is(f35, "CN"))
            continue;
        else
            t.Voided = 'Y';
        if (l.Is(f19, 'F') || l.Is(f19, 'P'))
            t.Kind = 'R';
        else if (l.Is(f19, 'N'))
            t.Kind = 'E';
        const bool card = l.Is(f17, "CC");
        t.FileDate = l.F(f4);
        t.TicketNo = l.Key();
        const QByteArrayView key = t.TicketNo;
        if (t.Kind == 'E' && !l.Is(f8, 'V') && l.F(f2) != l.F(f23)) {
            t.Total = 0;
            t.Net = 0;
        } else {
            if (l.Is(f35, "DM") || l.Is(f35, "CM") || l.Is(f35, "RC")) {
                t.Total = 0;
                t.Memo = true;
                const QDate memoDay = DayOf(l.F(f31));
                if (memoDay.isValid()) {
                    t.MemoDate[0] = char('0' + memoDay.day() / 10);
                    t.MemoDate[1] = char('0' + memoDay.day() % 10);
                    std::copy_n(MonthNames[memoDay.month() - 1], 3, t.MemoDate + 2);
                    t.MemoDateSize = 5;
                }
            } else {
                t.Total = Amount(l.F(f13));
            }
            t.Net = cardNet(l, card);
            if (!l.F(f19).isEmpty()) {
                size_t j = i + 1;
                if (t.Kind == 'E') {
                    const qint64 issued = Amount(l.F(f20));
                    for (; j < n && lineAt(j).Is(f19, 'O') && lineAt(j).F(f23) == key; ++j) {
                        const TLine &c = lineAt(j);
                        t.Total = t.Total - Amount(c.F(f13)) + Amount(c.F(f20)) + issued;
                        t.Net = card ? t.Net + Amount(c.F(f15)) - Amount(c.F(f21))
                                     : t.Net - (Amount(c.F(f13)) - Amount(c.F(f15))) + Amount(c.F(f20)) -
                                           Amount(c.F(f21)) + issued;
                    }
                } else {
                    for (; j < n; ++j) {
                        const TLine &c = lineAt(j);
                        if (c.Is(f8, 'V') || c.Is(f19, 'O') || c.Is(f19, 'N') || c.F(f19).isEmpty() ||
                            c.BlankVoidMark() || c.Key() != key)
                            break;
                        t.Net += cardNet(c, c.Is(f17, "CC"));
                    }
                }
                // The line that ended the run is read again as a main line.
                i = j - 1;
            }
            t.Card = card;
            t.AddsIssued = true;
        }
        if (!t.Memo) {
            // A date text that names no day is kept: the ticket is still compared.
            const QDate day = dayOf(t.DateText());
            if (day.isValid() && ((StartDate.isValid() && day < StartDate) || (EndDate.isValid() && day > EndDate)))
                continue;
        }
        tickets.push_back(t);
    }
    // Sorted on a fixed prefix of ticket and date first; ties compare in full.
    struct TSortKey
    {
        quint64 High, Low; // the prefix bytes in big-endian order
        quint32 Index;
    };
    std::vector<TSortKey> keys(tickets.size());
    for (size_t k = 0; k < tickets.size(); ++k) {
        char prefix[16] = {};
        const QByteArrayView no = tickets[k].TicketNo, date = tickets[k].DateText();
        std::copy_n(no.data(), std::min<qsizetype>(no.size(), 10), prefix);
        std::copy_n(date.data(), std::min<qsizetype>(date.size(), 6), prefix + 10);
        keys[k] = {qFromBigEndian<quint64>(prefix), qFromBigEndian<quint64>(prefix + 8), quint32(k)};
    }
    const auto fullLess = [&tickets](quint32 A, quint32 B) {
        const TTicket &a = tickets[A], &b = tickets[B];
        if (a.TicketNo != b.TicketNo)
            return a.TicketNo.compare(b.TicketNo) < 0;
        if (a.DateText() != b.DateText())
            return a.DateText().compare(b.DateText()) < 0;
        return a.KindText().compare(b.KindText()) < 0;
    };
    // Entries alike in all three keep the order of the file.
    std::sort(keys.begin(), keys.end(), [&fullLess](const TSortKey &a, const TSortKey &b) {
        if (a.High != b.High)
            return a.High < b.High;
        if (a.Low != b.Low)
            return a.Low < b.Low;
        if (fullLess(a.Index, b.Index))
            return true;
        return !fullLess(b.Index, a.Index) && a.Index < b.Index;
    });
    std::vector<TTicket> sorted;
    sorted.reserve(tickets.size());
    for (const TSortKey &key : keys)
        sorted.push_back(tickets[key.Index]);
    // Both lists in ticket order: each ticket takes the documents issued
    // against it (other document numbers only), with its own card flag.
    if (issuedAgainst.empty())
        return sorted;
    const auto issuedLess = [](const TIssued &a, const TIssued &b) {
        if (a.High != b.High)
            return a.High < b.High;
        if (a.Low != b.Low)
            return a.Low < b.Low;
        return a.Against.compare(b.Against) < 0;
    };
    std::sort(issuedAgainst.begin(), issuedAgainst.end(), issuedLess);
    auto from = issuedAgainst.cbegin();
    for (TTicket &t : sorted) {
        if (!t.AddsIssued)
            continue;
        TIssued probe{0, 0, t.TicketNo, {}, 0, 0};
        prefixOf(t.TicketNo, probe.High, probe.Low);
        while (from != issuedAgainst.cend() && issuedLess(*from, probe))
            ++from;
        for (auto it = from; it != issuedAgainst.cend() && it->Against == t.TicketNo; ++it)
            if (it->Own != t.TicketNo) {
                t.Total += it->Amount;
                t.Net += t.Card ? -it->Commission : it->Amount - it->Commission;
            }
    }
    return sorted;
}

QStringList TIARFile::DataLines() const
{
    QStringList lines;
    for (const QByteArrayView l : m_lines) {
        QByteArray text = l.toByteArray();
        text.replace(FieldSeparator, '\t');
        lines << AnsiCodec::FromAnsi(text);
    }
    return lines;
}

QStringList TIARFile::TicketLines(const std::vector<TTicket> &Tickets)
{
    QStringList lines;
    for (const TTicket &t : Tickets)
        lines << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                     .arg(QString::fromLatin1(t.KindText()), AnsiCodec::FromAnsi(t.TicketNo.toByteArray()),
                          AnsiCodec::FromAnsi(t.DateText().toByteArray()))
                     .arg(t.Total)
                     .arg(t.Net)
                     .arg(QLatin1Char(t.Voided));
    return lines;
}
