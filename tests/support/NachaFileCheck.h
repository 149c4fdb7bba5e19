/*
 * Reads a whole ACH file in one forward pass made by the constructor, leaving the findings and the
 * collected totals, names and traces in public fields. The bytes are first cut into records of
 * checked length and characters, then walked with one index through header, batches, control and
 * fill. A wrong field is noted and reading goes on, while a break in the structure ends the pass,
 * since later positions could not be trusted to mean anything. Sums are built from the entries and
 * compared with what the batch and file controls state.
 */
#pragma once
// A strict reader of ACH files after the published NACHA record layouts, as
// a bank's intake would apply them: 94-character records ended by CR LF,
// the record order file header, (batch header, entries, batch control)...,
// file control and "9" fill to whole blocks of ten; counts, entry hashes and
// debit and credit totals checked against the entries; trace numbers rising
// within each batch and unique in the file; required fields not blank;
// routing numbers with their check digit. Problems() is empty for a file a
// bank accepts.

#include <QByteArray>
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

struct TNachaFileCheck
{
    QStringList Problems;
    // Added to when a batch control record has been reached, so after an early return they cover
    // only the batches before the break, while Names and Traces may already hold entries of the
    // broken one.
    qint64 CreditTotal = 0, DebitTotal = 0; // cents, from the entries
    int Entries = 0, Batches = 0;
    QStringList Names;  // receivers' names as written, trimmed
    QStringList Traces; // in file order

    // The digits are weighted 3, 7, 1 in turn and the sum must be a multiple of ten: 123456780
    // gives 3+14+3+12+35+6+21+56+0 = 150 and passes, while a last digit of 1 gives 151 and fails.
    static bool ValidRouting(const QString &R)
    {
        static const int w[] = {3, 7, 1};
        if (R.size() != 9)
            return false;
        int sum = 0;
        for (int i = 0; i < 9; ++i) {
            if (!R.at(i).isDigit())
                return false;
            sum += w[i % 3] * R.at(i).digitValue();
        }
        return sum % 10 == 0;
    }

    explicit TNachaFileCheck(const QByteArray &File)
    {
        auto fail = [this](int Line, const QString &What) {
            Problems << QStringLiteral("record %1: %2").arg(Line).arg(What);
        };
        if (!File.endsWith("\r\n")) {
            Problems << QStringLiteral("the file does not end with CR LF");
            return;
        }
        // The final CR LF is cut off first so that splitting yields no empty last piece; this is
        // why the loop below expects a CR on every piece but the last.
        QList<QByteArray> raw = File.left(File.size() - 2).split('\n');
        QStringList recs;
        for (int i = 0; i < raw.size(); ++i) {
            QByteArray r = raw.at(i);
            if (i + 1 < raw.size()) {
                if (!r.endsWith('\r')) {
                    fail(i + 1, QStringLiteral("line not ended by CR LF"));
                    return;
                }
                r.chop(1);
            }
            for (char c : r)
                if (uchar(c) < 0x20 || uchar(c) > 0x7E) {
                    fail(i + 1, QStringLiteral("character outside printable ASCII"));
                    return;
                }
            // The fixed positions used from here on rely on this length, so a record of another
            // size ends the check.
            if (r.size() != 94) {
                fail(i + 1, QStringLiteral("length %1, not 94").arg(r.size()));
                return;
            }
            recs << QString::fromLatin1(r);
        }
        // Only noted: the records themselves can still be read.
        if (recs.size() % 10 != 0)
            Problems << QStringLiteral("%1 records: not whole blocks of ten").arg(recs.size());
        // Fields by 1-based position as the layouts give them.
        auto f = [](const QString &R, int From, int To) { return R.mid(From - 1, To - From + 1); };
        // An empty text is no number here.
        auto digits = [](const QString &S) {
            if (S.isEmpty())
                return false;
            for (QChar c : S)
                if (!c.isDigit())
                    return false;
            return true;
        };
        auto blank = [](const QString &S) { return S.trimmed().isEmpty(); };
        // The six digits are YYMMDD in the 2000s: 240229 is read as 20240229 and is valid, 230229
        // is not.
        auto date = [](const QString &S) { return QDate::fromString(QStringLiteral("20") + S, QStringLiteral("yyyyMMdd")).isValid(); };
        auto need = [&](int Line, bool Ok, const QString &What) {
            if (!Ok)
                fail(Line, What);
        };

        // Zero-based index of the next record to read; messages number records from 1, hence the
        // at + 1 taken before each step forward.
        int at = 0;
        if (recs.isEmpty() || !recs.first().startsWith(u'1')) {
            Problems << QStringLiteral("the first record is no file header");
            return;
        }
        const QString fh = recs.at(at++);
        need(1, f(fh, 1, 3) == QLatin1String("101"), QStringLiteral("record type and priority code"));
        need(1, f(fh, 4, 4) == QLatin1String(" ") && ValidRouting(f(fh, 5, 13)), QStringLiteral("immediate destination"));
        need(1, !blank(f(fh, 14, 23)), QStringLiteral("immediate origin blank"));
        need(1, date(f(fh, 24, 29)), QStringLiteral("file creation date"));
        need(1, blank(f(fh, 30, 33)) || digits(f(fh, 30, 33)), QStringLiteral("file creation time"));
        need(1, f(fh, 34, 34).at(0).isUpper() || f(fh, 34, 34).at(0).isDigit(), QStringLiteral("file ID modifier"));
        need(1, f(fh, 35, 40) == QLatin1String("094101"), QStringLiteral("record size, blocking factor, format code"));

        qint64 fileHash = 0;
        // Batches must be numbered 1, 2, 3 and so on in file order.
        int expectBatch = 1;
        // Kept across batches for uniqueness in the file, while lastTrace starts again with each
        // batch.
        QSet<QString> traces;
        while (at < recs.size() && recs.at(at).startsWith(u'5')) {
            const int hl = at + 1;
            const QString bh = recs.at(at++);
            const QString service = f(bh, 2, 4);
            need(hl, service == QLatin1String("200") || service == QLatin1String("220") || service == QLatin1String("225"),
                 QStringLiteral("service class code"));
            need(hl, !blank(f(bh, 5, 20)), QStringLiteral("company name blank"));
            need(hl, !blank(f(bh, 41, 50)), QStringLiteral("company identification blank"));
            need(hl, QStringList{"PPD", "CCD", "CTX", "WEB", "TEL"}.contains(f(bh, 51, 53)),
                 QStringLiteral("standard entry class"));
            need(hl, !blank(f(bh, 54, 63)), QStringLiteral("company entry description blank"));
            need(hl, date(f(bh, 70, 75)), QStringLiteral("effective entry date"));
            need(hl, f(bh, 79, 79) == QLatin1String("1"), QStringLiteral("originator status code"));
            need(hl, digits(f(bh, 80, 87)), QStringLiteral("originating bank"));
            need(hl, digits(f(bh, 88, 94)) && f(bh, 88, 94).toInt() == expectBatch, QStringLiteral("batch number"));
            ++expectBatch;
            ++Batches;
            int count = 0;
            qint64 hash = 0, credits = 0, debits = 0, lastTrace = -1;
            while (at < recs.size() && recs.at(at).startsWith(u'6')) {
                const int el = at + 1;
                const QString e = recs.at(at++);
                const QString code = f(e, 2, 3);
                // A code in neither list is reported, and its amount then counts with the credits.
                const bool credit = QStringList{"22", "23", "32", "33"}.contains(code);
                const bool debit = QStringList{"27", "28", "37", "38"}.contains(code);
                // These codes may carry a zero amount; the others must move money.
                const bool prenote = QStringList{"23", "28", "33", "38"}.contains(code);
                need(el, credit || debit, QStringLiteral("transaction code"));
                // Class 220 takes no debits and 225 no credits; 200 takes both.
                need(el, !(debit && service == QLatin1String("220")) && !(credit && service == QLatin1String("225")),
                     QStringLiteral("transaction code against the service class"));
                need(el, ValidRouting(f(e, 4, 12)), QStringLiteral("receiving bank routing number"));
                const QString account = f(e, 13, 29);
                // The number must start at the field's first position; spaces may only follow it.
                need(el, !blank(account) && !account.startsWith(u' '), QStringLiteral("account number"));
                for (QChar c : account.trimmed())
                    if (!c.isLetterOrNumber() || c.unicode() > 0x7F) {
                        fail(el, QStringLiteral("account number character '%1'").arg(c));
                        break;
                    }
                need(el, digits(f(e, 30, 39)), QStringLiteral("amount"));
                const qint64 amount = f(e, 30, 39).toLongLong();
                need(el, prenote || amount > 0, QStringLiteral("zero amount on a live entry"));
                need(el, !blank(f(e, 55, 76)), QStringLiteral("receiver name blank"));
                // Entries are read as single records, so an addenda record would end the entry
                // loop and be reported as a missing batch control.
                need(el, f(e, 79, 79) == QLatin1String("0"), QStringLiteral("addenda indicator"));
                const QString trace = f(e, 80, 94);
                need(el, digits(trace) && f(trace, 1, 8) == f(bh, 80, 87),
                     QStringLiteral("trace number not of the originating bank"));
                // Strictly rising, gaps allowed; the starting -1 lets any first number pass.
                need(el, trace.toLongLong() > lastTrace, QStringLiteral("trace numbers not rising"));
                need(el, !traces.contains(trace), QStringLiteral("trace number used twice"));
                traces.insert(trace);
                Traces << trace;
                lastTrace = trace.toLongLong();
                // The hash adds the first eight digits of the routing number, without the check
                // digit: 123456780 adds 12345678.
                hash += f(e, 4, 11).toLongLong();
                (debit ? debits : credits) += amount;
                Names << f(e, 55, 76).trimmed();
                ++count;
            }
            const int cl = at + 1;
            if (at >= recs.size() || !recs.at(at).startsWith(u'8')) {
                fail(cl, QStringLiteral("batch control missing"));
                return;
            }
            const QString bc = recs.at(at++);
            need(cl, f(bc, 2, 4) == service, QStringLiteral("batch control service class"));
            need(cl, digits(f(bc, 5, 10)) && f(bc, 5, 10).toInt() == count, QStringLiteral("batch entry count"));
            // The field holds ten digits, so only the low ten of the sum are compared: 12345678901
            // is written as 2345678901.
            need(cl, f(bc, 11, 20).toLongLong() == hash % Q_INT64_C(10000000000), QStringLiteral("batch entry hash"));
            need(cl, digits(f(bc, 21, 32)) && f(bc, 21, 32).toLongLong() == debits, QStringLiteral("batch debits"));
            need(cl, digits(f(bc, 33, 44)) && f(bc, 33, 44).toLongLong() == credits, QStringLiteral("batch credits"));
            // Fields that repeat the batch header are compared as text, padding included.
            need(cl, f(bc, 45, 54) == f(bh, 41, 50), QStringLiteral("batch control company identification"));
            need(cl, f(bc, 80, 87) == f(bh, 80, 87), QStringLiteral("batch control originating bank"));
            need(cl, f(bc, 88, 94) == f(bh, 88, 94), QStringLiteral("batch control batch number"));
            // File totals grow from the entries, not from the control record, so a wrong batch
            // control does not also upset the file control checks.
            Entries += count;
            CreditTotal += credits;
            DebitTotal += debits;
            fileHash += hash;
        }
        const int tl = at + 1;
        // A fill record starts with 9 too, so a line of nothing but nines is not taken for the
        // file control.
        if (at >= recs.size() || !recs.at(at).startsWith(u'9') || recs.at(at) == QString(94, u'9')) {
            fail(tl, QStringLiteral("file control missing where expected"));
            return;
        }
        const QString fc = recs.at(at++);
        need(tl, f(fc, 2, 7).toInt() == Batches, QStringLiteral("file batch count"));
        // Rounded up, with fill records counted: 20 records make 2 blocks, 23 make 3.
        need(tl, f(fc, 8, 13).toInt() == recs.size() / 10 + (recs.size() % 10 ? 1 : 0), QStringLiteral("block count"));
        need(tl, f(fc, 14, 21).toInt() == Entries, QStringLiteral("file entry count"));
        need(tl, f(fc, 22, 31).toLongLong() == fileHash % Q_INT64_C(10000000000), QStringLiteral("file entry hash"));
        need(tl, f(fc, 32, 43).toLongLong() == DebitTotal, QStringLiteral("file debits"));
        need(tl, f(fc, 44, 55).toLongLong() == CreditTotal, QStringLiteral("file credits"));
        need(tl, blank(f(fc, 56, 94)), QStringLiteral("file control reserved"));
        // Nothing but fill may follow, so a further batch here is reported record by record; a
        // file that already ends on a full block needs no fill.
        for (; at < recs.size(); ++at)
            need(at + 1, recs.at(at) == QString(94, u'9'), QStringLiteral("not a fill record after the file control"));
    }
};
