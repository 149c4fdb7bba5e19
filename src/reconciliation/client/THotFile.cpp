/*
 * Reads a billing file line by line and turns each ticket, with the lines that follow it, into one
 * entry of a THotRecList. Read checks the first line, picks a column layout by version and gathers
 * values in one TDocument; the next ticket or the end of the text passes it to Complete, which
 * filters and adds it. Line order therefore matters, as amounts and payments belong to the latest
 * ticket. FromDate and ToDate can change while reading, whereas m_start and m_end keep the entered
 * dates for filtering.
 */
#include "reconciliation/client/THotFile.h"

#include "foundation/text/AnsiCodec.h"
#include "platform/Exception.h"
#include "reconciliation/client/THotRecList.h"

namespace
{
// Start column (from 1) and length.
struct TColumn
{
    int Start, Length;
};
struct TColumnSet
{
    TColumn BillingEnd, DocDate, DocNo, Conjunction, AgentCode, TranCode, DocAmount, CommAmount, PayType, FirstPayment,
        Payment;
};
// The entries follow the member order of TColumnSet, so a new column must be put at the same place
// in both layouts.
constexpr TColumnSet Version22{{18, 6}, {14, 6},  {29, 10}, {45, 3},  {48, 8},  {72, 4},
                               {120, 11}, {93, 11}, {26, 2}, {36, 11}, {98, 11}};
constexpr TColumnSet Before22{{18, 6}, {14, 6},  {29, 10}, {62, 3},  {65, 8},  {93, 4},
                              {103, 11}, {94, 11}, {26, 2}, {36, 11}, {112, 11}};

// The columns of a line; shorter lines give what they have.
QByteArrayView Col(QByteArrayView Line, TColumn C)
{
    // Start 12 and length 2 read offsets 11 and 12; a line of 12 characters gives one character
    // and a shorter one an empty view.
    const qsizetype from = C.Start - 1;
    if (from >= Line.size())
        return {};
    return Line.sliced(from, std::min<qsizetype>(C.Length, Line.size() - from));
}

// Years are taken as 20yy, so 240131 is 31 January 2024. A wrong length, a character that is not a
// digit or an impossible day such as 240230 raises the exception.
QDate YYMMDD(QByteArrayView Text)
{
    int v[3] = {-1, -1, -1};
    if (Text.size() == 6)
        for (int k = 0; k < 3; ++k) {
            const char a = Text.at(2 * k), b = Text.at(2 * k + 1);
            if (a >= '0' && a <= '9' && b >= '0' && b <= '9')
                v[k] = (a - '0') * 10 + (b - '0');
        }
    const QDate d = v[0] < 0 || v[1] < 0 || v[2] < 0 ? QDate() : QDate(2000 + v[0], v[1], v[2]);
    if (!d.isValid())
        throw Exception(QStringLiteral("'%1' is not a valid date").arg(AnsiCodec::FromAnsi(Text.toByteArray())));
    return d;
}
} // namespace

struct THotFile::TDocument
{
    QByteArray TicketNo;
    QByteArray TranCode;
    QDate Date;
    int AgentCode = 0;
    qint64 Gross = 0, Commission = 0, Remittance = 0;
    // Complete is set by a matching amount line; without one the document is dropped.
    bool PaidByCC = false, Voided = false, Complete = false;
    QChar Kind = u'S';
};

THotFile::THotFile(const QDate &StartDate, const QDate &EndDate)
    : FromDate(StartDate), ToDate(EndDate), m_start(StartDate), m_end(EndDate)
{
}

qint64 THotFile::SignedAmount(QByteArrayView Text)
{
    qint64 v = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char c = Text.at(i);
        int d = 0;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (i == Text.size() - 1 && c >= 'A' && c <= 'I')
            d = c - 'A' + 1;
        else if (i == Text.size() - 1 && c >= 'J' && c <= 'R')
            d = c - 'J' + 1;
        // Both 1234E and 1234N give 12345. A character that stands for no digit counts as 0 but
        // still takes up a place, so a blank column gives 0.
        v = v * 10 + d;
    }
    return v;
}

void THotFile::Complete(const TDocument &Doc, THotRecList &List)
{
    // Also covers the first ticket line, when the document being closed is still the empty
    // starting one.
    if (Doc.TicketNo.isEmpty() || !Doc.Complete)
        return;
    // A start date alone keeps the documents from that day on.
    if ((m_start.isValid() && Doc.Date < m_start) || (m_end.isValid() && Doc.Date > m_end))
        return;
    List.AddHotRec(QString::fromLatin1(Doc.TicketNo), Doc.Gross, Doc.Commission, Doc.PaidByCC, Doc.Voided, Doc.Kind,
                   Doc.Remittance, Doc.AgentCode, QString::fromLatin1(Doc.TranCode), Doc.Date);
    // With no start date entered, the period is widened backwards to take in documents older than
    // the billing week.
    if (!m_start.isValid() && FromDate.isValid() && Doc.Date < FromDate)
        FromDate = Doc.Date;
}

void THotFile::Read(QByteArrayView Bytes, THotRecList &List)
{
    qsizetype pos = 0;
    const auto nextLine = [&](QByteArrayView &Line) {
        if (pos >= Bytes.size())
            return false;
        qsizetype end = Bytes.indexOf('\n', pos);
        if (end < 0)
            end = Bytes.size();
        Line = Bytes.sliced(pos, end - pos);
        if (Line.endsWith('\r'))
            Line.chop(1);
        pos = end + 1;
        return true;
    };
    QByteArrayView line;
    if (!nextLine(line) || !line.startsWith("BFH"))
        throw Exception(QStringLiteral("Invalid HOT File -- BFH record not found"));
    const QByteArrayView versionText = Col(line, {20, 2});
    bool isNumber = false;
    int version = versionText.toByteArray().toInt(&isNumber);
    // A version that is not a number counts as 0 and so uses the layout for files before 22.
    if (!isNumber)
        version = 0;
    if (version > 22)
        throw Exception(QStringLiteral("Invalid HOT File Version (%1)").arg(version));
    const TColumnSet &cols = version == 22 ? Version22 : Before22;

    TDocument doc;
    while (nextLine(line)) {
        if (!line.startsWith('B'))
            continue;
        if (line.startsWith("BCH") && !FromDate.isValid()) {
            ToDate = YYMMDD(Col(line, cols.BillingEnd));
            // The period is seven days with both ends included: an end of 14 January gives a start
            // of 8 January. Once FromDate is set, later BCH lines no longer change it.
            FromDate = ToDate.addDays(-6);
            continue;
        }
        const QByteArrayView qualifier = Col(line, {12, 2});
        if (qualifier == "24") {
            // A conjunction ticket belongs to the document before it.
            if (Col(line, cols.Conjunction) == "CNJ")
                continue;
            Complete(doc, List);
            doc = TDocument();
            doc.TicketNo = Col(line, cols.DocNo).toByteArray();
            doc.Date = YYMMDD(Col(line, cols.DocDate));
            const QByteArray agent = Col(line, cols.AgentCode).toByteArray();
            const QString agentText = QString::fromLatin1(agent);
            // The binary search relies on the list being sorted, and inserting at the position
            // found keeps it sorted and without duplicates.
            const auto at = std::lower_bound(IATANoList.begin(), IATANoList.end(), agentText);
            if (at == IATANoList.end() || *at != agentText)
                IATANoList.insert(at, agentText);
            doc.AgentCode = agent.trimmed().toInt();
            doc.TranCode = Col(line, cols.TranCode).toByteArray();
            doc.Voided = doc.TranCode.startsWith("CAN");
            if (doc.TranCode == "RFND" || doc.TranCode == "ACMR")
                doc.Kind = u'R';
            else if (doc.TranCode == "ACMA" || doc.TranCode == "ADMA")
                doc.Kind = u'A';
        } else if (qualifier == "30") {
            if (Col(line, cols.DocNo) == doc.TicketNo) {
                const qint64 amount = SignedAmount(Col(line, cols.DocAmount));
                // A zero amount does not overwrite an earlier gross, yet the line still completes
                // the document, so tickets without value are listed too.
                if (amount != 0)
                    doc.Gross = amount;
                doc.Complete = true;
            }
        } else if (qualifier == "39") {
            if (Col(line, cols.DocNo) == doc.TicketNo)
                doc.Commission = SignedAmount(Col(line, cols.CommAmount));
        } else if (qualifier == "45") {
            // A refund is matched under the document it refunds.
            if (doc.Kind == u'R')
                doc.TicketNo = Col(line, cols.DocNo).toByteArray();
        } else if (qualifier == "84") {
            const qint64 payment = SignedAmount(Col(line, cols.Payment));
            // A payment line with both amounts zero is skipped before it can set the card flag or
            // replace the remittance.
            if (SignedAmount(Col(line, cols.FirstPayment)) == 0 && payment == 0)
                continue;
            if (Col(line, cols.PayType) == "CC")
                doc.PaidByCC = true;
            // A payment of 5000 is stored as 5000 once a CC line has been met for the document,
            // otherwise as -5000. A later payment line replaces the figure and does not add to it.
            doc.Remittance = doc.PaidByCC ? payment : -payment;
        }
    }
    // No further ticket line follows the last document, so it has to be handed over here, before
    // the list is sorted.
    Complete(doc, List);
    List.Sort();
}
