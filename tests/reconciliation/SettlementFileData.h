#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>
#include <utility>

// Small IAR and HOT files for the settlement reconciliation tests.
namespace SettlementFileData
{
using TFields = std::initializer_list<std::pair<int, const char *>>;

// One IAR record: the numbered fields given, the rest empty.
inline QByteArray IARRecord(TFields Fields, int Count = 35)
{
    QList<QByteArray> f(Count);
    for (const auto &[no, value] : Fields)
        f[no - 1] = value;
    return f.join(char(0x80));
}

// Header "LTE" (or Kind) for the ARC number and week end, then the records.
inline QByteArray IARFile(const QList<QByteArray> &Records, const char *Kind = "LTE", const char *ARCNo = "1234567",
                          const char *WeekEnd = "20240111")
{
    QByteArray file = IARRecord({{1, Kind}, {2, ARCNo}, {3, WeekEnd}}, 5);
    for (const QByteArray &r : Records)
        file += '<' + r;
    return file + '<' + char(0x82) + "END<";
}

// HOT columns by version: document date, number, conjunction, agent code,
// transaction code, document amount, commission, payment type, first
// payment, payment.
struct THotColumns
{
    int Date = 14, DocNo = 29, Conjunction, Agent, TranCode, Amount, Commission, PayType = 26, FirstPayment = 36,
        Payment;
};
inline THotColumns HotColumns(int Version)
{
    return Version == 22 ? THotColumns{14, 29, 45, 48, 72, 120, 93, 26, 36, 98}
                         : THotColumns{14, 29, 62, 65, 93, 103, 94, 26, 36, 112};
}

// A line of Code with the texts at their columns (from 1).
inline QByteArray HotLine(const char *Code, const char *Qualifier, std::initializer_list<std::pair<int, QByteArray>> At)
{
    QByteArray line(140, ' ');
    line.replace(0, 3, Code);
    if (*Qualifier)
        line.replace(11, 2, Qualifier);
    for (const auto &[col, text] : At)
        line.replace(col - 1, text.size(), text);
    return line;
}

// Ten digits and the last-digit character of a whole number of cents.
inline QByteArray HotAmount(qint64 Cents, char Last = 0)
{
    QByteArray digits = QByteArray::number(Cents).rightJustified(11, '0');
    if (Last)
        digits[10] = Last;
    return digits;
}

struct THotDoc
{
    THotDoc(QByteArray Ticket = {}) : TicketNo(std::move(Ticket)) {}
    QByteArray TicketNo, TranCode = "TKTT", Date = "240108", Agent = "12345678";
    qint64 Gross = 10000, Commission = 800;
    QList<std::pair<QByteArray, qint64>> Payments{{"CA", 9200}};
    QByteArray RefundOf;
};

inline QList<QByteArray> HotDocLines(int Version, const THotDoc &D)
{
    const THotColumns c = HotColumns(Version);
    QList<QByteArray> lines{HotLine("BKS", "24", {{c.Date, D.Date}, {c.DocNo, D.TicketNo}, {c.Agent, D.Agent},
                                                  {c.TranCode, D.TranCode}})};
    const QByteArray number = D.RefundOf.isEmpty() ? D.TicketNo : D.RefundOf;
    if (!D.RefundOf.isEmpty())
        lines << HotLine("BKS", "45", {{c.DocNo, D.RefundOf}});
    lines << HotLine("BKS", "30", {{c.DocNo, number}, {c.Amount, HotAmount(D.Gross)}})
          << HotLine("BKS", "39", {{c.DocNo, number}, {c.Commission, HotAmount(D.Commission)}});
    for (const auto &[type, amount] : D.Payments)
        lines << HotLine("BKP", "84", {{c.PayType, type}, {c.FirstPayment, HotAmount(amount)}, {c.Payment, HotAmount(amount)}});
    return lines;
}

inline QByteArray HotFile(int Version, const QList<THotDoc> &Docs, const char *BillingEnd = "240111")
{
    QList<QByteArray> lines{HotLine("BFH", "", {{20, QByteArray::number(Version).rightJustified(2, '0')}}),
                            HotLine("BCH", "", {{18, BillingEnd}})};
    for (const THotDoc &d : Docs)
        lines << HotDocLines(Version, d);
    lines << HotLine("BFT", "", {});
    return lines.join("\r\n") + "\r\n";
}
} // namespace SettlementFileData
