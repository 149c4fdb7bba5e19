#include "reconciliation/client/TIARFile.h"

#include "foundation/text/AnsiCodec.h"
#include "foundation/text/MiscNumbers.h"
#include "platform/Exception.h"

#include <QHash>

#include <algorithm>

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

TIARFile::TLine TIARFile::SplitLine(QByteArrayView Record)
{
    static const int slotOf[] = {-1, -1, f2, f3, f4, -1, -1, -1, f8, -1, -1, -1, -1, f13, -1, f15, -1, f17, -1,
                                 f19, f20, f21, -1, f23, -1, -1, -1, -1, -1, -1, -1, f31, -1, -1, -1, f35};
    TLine line;
    line.Record = Record;
    qsizetype start = 0;
    int no = 0;
    while (true) {
        const qsizetype end = Record.indexOf(FieldSeparator, start);
        ++no;
        if (no < int(std::size(slotOf)) && slotOf[no] >= 0)
            line.Fields[slotOf[no]] = Record.sliced(start, (end < 0 ? Record.size() : end) - start);
        if (end < 0)
            break;
        start = end + 1;
    }
    line.FieldCount = no;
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
            const TLine header = SplitLine(record);
            m_arcNo = Number(header.Fields[f2].trimmed());
            if (m_arcNo < 0)
                m_arcNo = 0;
            m_weekEnd = header.Fields[f3].trimmed().toByteArray();
            m_isLTA = record.startsWith("LTA");
            continue;
        }
        m_lines.push_back(SplitLine(record));
    }
    if (!m_lines.empty())
        m_isIAR2 = m_lines.back().FieldCount > 18;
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
    const QDate floor = StartDate.isValid() ? StartDate.addDays(-30) : QDate::currentDate().addDays(-30);
    QDate d(floor.year(), month, day);
    if (d.isValid() && d < floor)
        d = QDate(floor.year() + 1, month, day);
    return d;
}

std::vector<TIARFile::TTicket> TIARFile::BuildTickets(const QDate &StartDate, const QDate &EndDate) const
{
    const auto cardNet = [](const TLine &L, bool Card) {
        return Card ? -Amount(L.Fields[f15]) : Amount(L.Fields[f13]) - Amount(L.Fields[f15]);
    };
    // New documents issued against a ticket, by the ticket they name.
    QHash<QByteArrayView, std::vector<const TLine *>> issuedAgainst;
    for (const TLine &l : m_lines)
        if (l.Is(f19, "N") && !l.Is(f8, "V") && !l.BlankVoidMark())
            issuedAgainst[l.Fields[f23].first(std::min<qsizetype>(l.Fields[f23].size(), 10))].push_back(&l);

    std::vector<TTicket> tickets;
    const size_t n = m_lines.size();
    for (size_t i = 0; i < n; ++i) {
        const TLine &l = m_lines[i];
        if (l.Is(f19, "O") || l.Is(f19, "D"))
            continue;
        TTicket t;
        if (!l.Is(f8, "V") && !l.BlankVoidMark())
            t.Voided = 'N';
        else if (l.Is(f35, "CN"))
            continue;
        else
            t.Voided = 'Y';
        if (l.Is(f19, "F") || l.Is(f19, "P"))
            t.Kind = "R";
        else if (l.Is(f19, "N"))
            t.Kind = "E";
        const bool card = l.Is(f17, "CC");
        t.DateText = l.Fields[f4].toByteArray();
        t.TicketNo = l.Key().toByteArray();
        const QByteArrayView key = l.Key();
        if (t.Kind == "E" && !l.Is(f8, "V") && l.Fields[f2] != l.Fields[f23]) {
            t.Total = 0;
            t.Net = 0;
        } else {
            if (l.Is(f35, "DM") || l.Is(f35, "CM") || l.Is(f35, "RC")) {
                t.Total = 0;
                t.Memo = true;
                const QDate memoDay = DayOf(l.Fields[f31]);
                t.DateText = memoDay.isValid()
                                 ? QByteArray::number(memoDay.day()).rightJustified(2, '0') + MonthNames[memoDay.month() - 1]
                                 : QByteArray();
            } else {
                t.Total = Amount(l.Fields[f13]);
            }
            t.Net = cardNet(l, card);
            if (!l.Fields[f19].isEmpty()) {
                size_t j = i + 1;
                if (t.Kind == "E") {
                    const qint64 issued = Amount(l.Fields[f20]);
                    for (; j < n && m_lines[j].Is(f19, "O") && m_lines[j].Fields[f23] == key; ++j) {
                        const TLine &c = m_lines[j];
                        t.Total = t.Total - Amount(c.Fields[f13]) + Amount(c.Fields[f20]) + issued;
                        t.Net = card ? t.Net + Amount(c.Fields[f15]) - Amount(c.Fields[f21])
                                     : t.Net - (Amount(c.Fields[f13]) - Amount(c.Fields[f15])) + Amount(c.Fields[f20]) -
                                           Amount(c.Fields[f21]) + issued;
                    }
                } else {
                    for (; j < n; ++j) {
                        const TLine &c = m_lines[j];
                        if (c.Is(f8, "V") || c.Is(f19, "O") || c.Is(f19, "N") || c.Fields[f19].isEmpty() ||
                            c.BlankVoidMark() || c.Key() != key)
                            break;
                        t.Net += cardNet(c, c.Is(f17, "CC"));
                    }
                }
                // The line that ended the run is read again as a main line.
                i = j - 1;
            }
            const auto it = issuedAgainst.constFind(key);
            if (it != issuedAgainst.cend())
                for (const TLine *c : *it)
                    if (c->Key() != key) {
                        t.Total += Amount(c->Fields[f13]);
                        t.Net += cardNet(*c, card);
                    }
        }
        if (!t.Memo) {
            // A date text that names no day is kept: the ticket is still compared.
            const QDate day = TicketDay(t.DateText, StartDate);
            if (day.isValid() && ((StartDate.isValid() && day < StartDate) || (EndDate.isValid() && day > EndDate)))
                continue;
        }
        tickets.push_back(std::move(t));
    }
    std::stable_sort(tickets.begin(), tickets.end(), [](const TTicket &a, const TTicket &b) {
        if (a.TicketNo != b.TicketNo)
            return a.TicketNo < b.TicketNo;
        if (a.DateText != b.DateText)
            return a.DateText < b.DateText;
        return a.Kind < b.Kind;
    });
    return tickets;
}

QStringList TIARFile::DataLines() const
{
    QStringList lines;
    for (const TLine &l : m_lines) {
        QByteArray text = l.Record.toByteArray();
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
                     .arg(QString::fromLatin1(t.Kind), AnsiCodec::FromAnsi(t.TicketNo), AnsiCodec::FromAnsi(t.DateText))
                     .arg(t.Total)
                     .arg(t.Net)
                     .arg(QLatin1Char(t.Voided));
    return lines;
}
