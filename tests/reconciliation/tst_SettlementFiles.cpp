/*
 * Feeds bytes built in memory to the readers of the two settlement files and compares what they
 * yield with expected values. Data functions fill the rows for the test function of the same name,
 * which makes its own reader, so no state passes from row to row. IAR bytes go through
 * TIARFile::Read and BuildTickets into the text of Entries; HOT bytes go through THotFile::Read
 * into a THotRecList, which Docs prints. Smaller tests call the static date and amount parsers
 * directly, or check what the readers throw.
 */
#include "SettlementFileData.h"

#include "platform/Exception.h"
#include "reconciliation/client/THotFile.h"
#include "reconciliation/client/THotRecList.h"
#include "reconciliation/client/TIARFile.h"

#include <QtTest>

using namespace SettlementFileData;

// The two settlement files as the reconciliations read them: the IAR file's
// header and its ticket entries (continuations, new documents, memos, voids,
// the period), and the HOT file's documents under both column sets with the
// signs of refunds and memos, the form of payment and the period.
class tst_SettlementFiles : public QObject
{
    Q_OBJECT

    static QString Entries(const QByteArray &File, const QDate &Start, const QDate &End)
    {
        TIARFile f;
        f.Read(File);
        return TIARFile::TicketLines(f.BuildTickets(Start, End)).join(QLatin1Char('|'));
    }
    static QString Docs(const THotRecList &List)
    {
        QStringList out;
        for (qsizetype i = 0; i < List.Count(); ++i) {
            const THotRecList::THotRec &d = List[i];
            // arg replaces the lowest numbered markers still left, so the calls must stay in the
            // order %1 to %9; a call with two strings fills two markers at once. The void mark
            // brings its own leading blank, so other documents show no gap.
            out << QStringLiteral("%1 %2 %3/%4/%5 %6%7 %8 %9")
                       .arg(d.TicketNo, QString(d.InvType))
                       .arg(d.Gross)
                       .arg(d.CommAmt)
                       .arg(d.RemitAmt)
                       .arg(d.PaidByCC ? QStringLiteral("cc") : QStringLiteral("cash"),
                            d.Voided ? QStringLiteral(" void") : QString())
                       .arg(d.IATANo)
                       .arg(d.TicketDate.toString(Qt::ISODate));
        }
        return out.join(QLatin1Char('|'));
    }

private slots:
    void iarHeader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("expected");
        const QByteArray sale = IARRecord({{2, "0011234567"}, {3, "A"}, {4, "08JAN"}, {13, "100"}}, 18);
        QTest::newRow("one location, short records") << IARFile({sale}) << true << "1234567 2024-01-11 lta:0 iar2:0";
        QTest::newRow("several locations, extended records")
            << IARFile({IARRecord({{2, "1"}})}, "LTA", "7654321", "20240301") << true << "7654321 2024-03-01 lta:1 iar2:1";
        // A marked transaction record loses its marker; the end marker stops
        // the reading, so the record after it does not count.
        QTest::newRow("marker and end")
            << (IARFile({char(0x81) + sale}) + IARRecord({{2, "9"}}, 40)) << true << "1234567 2024-01-11 lta:0 iar2:0";
        // IsValidStart refuses LTX, yet Read still runs on these bytes and must leave number 0, no
        // week end and both flags off. The two blanks after the 0 surround the empty date.
        QTest::newRow("not an IAR file") << QByteArray("LTX") + char(0x80) << false << "0  lta:0 iar2:0";
    }
    void iarHeader()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, valid);
        QFETCH(QString, expected);
        QCOMPARE(TIARFile::IsValidStart(file.left(3)), valid);
        TIARFile f;
        f.Read(file);
        // WeekEnd raises on text that is no date, as iarBadWeekEnd shows, so it is asked only when
        // the header gave some text.
        const QString weekEnd = f.WeekEndText().isEmpty() ? QString() : f.WeekEnd().toString(Qt::ISODate);
        QCOMPARE(QStringLiteral("%1 %2 lta:%3 iar2:%4").arg(f.ARCNo()).arg(weekEnd).arg(f.IsLTA()).arg(f.IsIAR2()),
                 expected);
    }

    void iarBadWeekEnd()
    {
        TIARFile f;
        // Month 13 and day 40 make no date. Read stands outside the throwing check, so it must
        // accept the text; the error is due only when WeekEnd converts it.
        f.Read(IARFile({}, "LTE", "1", "20241340"));
        QVERIFY_THROWS_EXCEPTION(Exception, f.WeekEnd());
    }

    // kind, ticket, date text, total, net, voided; several entries by "|".
    void iarTickets_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        const char *t1 = "0011234567", *t2 = "0019999999";
        // Amounts come out in cents: 100.00 less the 8.00 of field 15 is 10000 - 800 = 9200.
        QTest::newRow("cash sale, the number cut to ten")
            << IARFile({IARRecord({{2, "00112345678"}, {3, "A"}, {4, "08JAN"}, {13, "100.00"}, {15, "8.00"}})})
            << "\t0011234567\t08JAN\t10000\t9200\tN";
        // Both records carry one ticket number, so one line comes out. The cash line brings 5000 -
        // 400 = 4600 and the card line only takes off its 800, which leaves 3800. The total stays
        // at the first record's 10000.
        QTest::newRow("card and cash lines of one ticket make one net")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "08JAN"}, {13, "10000"}, {15, "800"}, {17, "CC"}, {19, "S"}}),
                        IARRecord({{2, t1}, {3, "A"}, {4, "08JAN"}, {13, "5000"}, {15, "400"}, {19, "S"}})})
            << "\t0011234567\t08JAN\t10000\t3800\tN";
        QTest::newRow("a memo outside the period is kept with total 0")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "01DEC"}, {13, "2500"}, {31, "20231201"}, {35, "DM"}})})
            << "\t0011234567\t01DEC\t0\t2500\tN";
        // No end record: the last field of the last record ends the bytes.
        QTest::newRow("a memo class in the file's last bytes")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "01DEC"}, {13, "2500"}, {31, "20231201"}, {35, "DM"}})})
                   .chopped(6)
            << "\t0011234567\t01DEC\t0\t2500\tN";
        QTest::newRow("a sale outside the period is dropped")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "20JAN"}, {13, "2500"}})}) << "";
        // A ticket is void by V in field 8 or by a blank in field 3, and both give zero amounts
        // and Y. The third record has the blank too, but its class CN must leave no line.
        QTest::newRow("voids; a voided CN line is skipped")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "08JAN"}, {8, "V"}}),
                        IARRecord({{2, t2}, {3, " "}, {4, "09JAN"}}),
                        IARRecord({{2, "0010000001"}, {3, " "}, {4, "09JAN"}, {35, "CN"}})})
            << "\t0011234567\t08JAN\t0\t0\tY|\t0019999999\t09JAN\t0\t0\tY";
        // Field 23 names the ticket the N document was issued against. That ticket's total becomes
        // 10000 + 3000 = 13000 and its net 9200 + 3000 = 12200. The new document keeps a line of
        // kind E with zeros, so its money is not counted twice.
        QTest::newRow("a new document adds to the ticket it was issued against")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "08JAN"}, {13, "10000"}, {15, "800"}}),
                        IARRecord({{2, t2}, {3, "A"}, {4, "09JAN"}, {13, "3000"}, {15, "0"}, {19, "N"}, {23, t1}})})
            << "\t0011234567\t08JAN\t13000\t12200\tN|E\t0019999999\t09JAN\t0\t0\tN";
        // F and P both come out as kind R with their signs kept. The O and D lines share the P
        // line's ticket, but their 999 must not appear. The input begins with the higher number,
        // so the output order proves the sort.
        QTest::newRow("refund kinds, continuation lines skipped, sorted by ticket")
            << IARFile({IARRecord({{2, t2}, {3, "A"}, {4, "08JAN"}, {13, "-500"}, {19, "F"}}),
                        IARRecord({{2, t1}, {3, "A"}, {4, "09JAN"}, {13, "700"}, {19, "P"}}),
                        IARRecord({{2, t1}, {3, "A"}, {4, "09JAN"}, {13, "999"}, {19, "O"}}),
                        IARRecord({{2, t1}, {3, "A"}, {4, "09JAN"}, {13, "999"}, {19, "D"}})})
            << "R\t0011234567\t09JAN\t700\t700\tN|R\t0019999999\t08JAN\t-500\t-500\tN";
        // Records longer than 1024 bytes are read whole: the class after the
        // long field still makes the line a memo.
        QTest::newRow("a record of 3000 bytes")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "01MAR"}, {13, "40"}, {30, QByteArray(3000, 'x').constData()},
                                   {31, "20240301"}, {35, "CM"}})})
            << "\t0011234567\t01MAR\t0\t40\tN";
        // 70000 bytes are more than a 16-bit length can count (65535). The ordinary sale behind
        // them, 100 - 10 = 90, shows that reading goes on at the right place after the long
        // record.
        QTest::newRow("a record of 70000 bytes")
            << IARFile({IARRecord({{2, t1}, {3, "A"}, {4, "01MAR"}, {13, "40"}, {30, QByteArray(70000, 'x').constData()},
                                   {31, "20240301"}, {35, "RC"}}),
                        IARRecord({{2, t2}, {3, "A"}, {4, "08JAN"}, {13, "100"}, {15, "10"}})})
            << "\t0011234567\t01MAR\t0\t40\tN|\t0019999999\t08JAN\t100\t90\tN";
    }
    void iarTickets()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QCOMPARE(Entries(file, QDate(2024, 1, 5), QDate(2024, 1, 11)), expected);
    }

    void iarTicketDay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("expected");
        // Text without a year is placed near the period's start: 28DEC seen from 5 January 2024
        // falls in 2023, while 15FEB in the next row stays in 2024.
        QTest::newRow("December before a January period") << "28DEC" << QDate(2024, 1, 5) << QDate(2023, 12, 28);
        QTest::newRow("February after it") << "15FEB" << QDate(2024, 1, 5) << QDate(2024, 2, 15);
        QTest::newRow("two-digit year") << "05JAN24" << QDate(2023, 6, 1) << QDate(2024, 1, 5);
        QTest::newRow("four-digit year") << " 7MAR2025" << QDate(2024, 1, 5) << QDate(2025, 3, 7);
        QTest::newRow("unknown month is January") << "03XYZ" << QDate(2024, 1, 5) << QDate(2024, 1, 3);
        // A day the month lacks gives a null date instead of an exception.
        QTest::newRow("no such day") << "31FEB" << QDate(2024, 1, 5) << QDate();
    }
    void iarTicketDay()
    {
        QFETCH(QString, text);
        QFETCH(QDate, start);
        QFETCH(QDate, expected);
        QCOMPARE(TIARFile::TicketDay(text.toLatin1(), start), expected);
    }

    void hotAmount_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("digits") << QByteArray("00000012345") << qint64(12345);
        // The last character holds a digit and the sign together. A adds the digit 1, so 1234 and
        // A make 12341; R adds 9 and marks a negative amount, yet the result stays 12349.
        QTest::newRow("A is 1") << QByteArray("0000001234A") << qint64(12341);
        QTest::newRow("R is 9, sign not applied") << QByteArray("0000001234R") << qint64(12349);
        QTest::newRow("} is 0") << QByteArray("0000001234}") << qint64(12340);
    }
    void hotAmount()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, cents);
        QCOMPARE(THotFile::SignedAmount(text), cents);
    }

    // ticket kind gross/commission/remittance form agent date.
    void hotDocuments_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QList<THotDoc>>("docs");
        QTest::addColumn<QString>("expected");
        // Both versions must print the same text, so each row is made once per version and its
        // name carries v21 or v22.
        for (int v : {21, 22}) {
            const QString n = QStringLiteral("v%1 ").arg(v);
            // A THotDoc left at its defaults is a cash sale of 10000 with 800 commission, so the
            // remittance is -(10000 - 800) = -9200.
            QTest::newRow(qPrintable(n + "cash sale"))
                << v << QList<THotDoc>{THotDoc{"0011234567"}} << "0011234567 S 10000/800/-9200 cash 12345678 2024-01-08";
            THotDoc card{"0011234568"};
            card.Payments = {{"CC", 10000}, {"CA", 500}};
            QTest::newRow(qPrintable(n + "a card line keeps the remittance positive"))
                << v << QList<THotDoc>{card} << "0011234568 S 10000/800/500 cc 12345678 2024-01-08";
            // The refund is listed under RefundOf, not its own 0019999999, and its three amounts
            // have the opposite signs of a sale. Against a sale, ADMA turns only the commission
            // and ACMA only the remittance. The void keeps its amounts and is just marked.
            THotDoc refund{"0019999999"};
            refund.TranCode = "RFND";
            refund.RefundOf = "0011234567";
            THotDoc adma{"0015555555"}, acma{"0016666666"}, voided{"0017777777"};
            adma.TranCode = "ADMA";
            acma.TranCode = "ACMA";
            voided.TranCode = "CANX";
            QTest::newRow(qPrintable(n + "refund under the refunded number, memos, a void"))
                << v << QList<THotDoc>{refund, adma, acma, voided}
                << "0011234567 R -10000/-800/9200 cash 12345678 2024-01-08|"
                   "0015555555 A 10000/-800/-9200 cash 12345678 2024-01-08|"
                   "0016666666 A 10000/800/9200 cash 12345678 2024-01-08|"
                   "0017777777 S 10000/800/-9200 cash void 12345678 2024-01-08";
        }
    }
    void hotDocuments()
    {
        QFETCH(int, version);
        QFETCH(QList<THotDoc>, docs);
        QFETCH(QString, expected);
        THotRecList list;
        // The braces matter: with round brackets this line would declare a function instead of a
        // reader. Two null dates leave the documents unfiltered.
        THotFile f{QDate(), QDate()};
        f.Read(HotFile(version, docs), list);
        QCOMPARE(Docs(list), expected);
        QCOMPARE(f.FromDate, QDate(2024, 1, 5));
        QCOMPARE(f.ToDate, QDate(2024, 1, 11));
    }

    // A conjunction line is no document; a document without its amount line
    // is incomplete and left out.
    void hotConjunctionAndIncomplete()
    {
        const THotColumns c = HotColumns(22);
        // Read is given no version, so the 22 in this line must agree with the columns used for
        // the lines below.
        QList<QByteArray> lines{HotLine("BFH", "", {{20, "22"}})};
        lines << HotDocLines(22, THotDoc{"0011234567"})
              << HotLine("BKS", "24", {{c.DocNo, "0011234568"}, {c.Conjunction, "CNJ"}, {c.Date, "240108"}})
              << HotLine("BKS", "24", {{c.DocNo, "0012222222"}, {c.Date, "240108"}, {c.Agent, "87654321"}});
        THotRecList list;
        THotFile f{QDate(), QDate()};
        f.Read(lines.join('\n'), list);
        QCOMPARE(Docs(list), QStringLiteral("0011234567 S 10000/800/-9200 cash 12345678 2024-01-08"));
        // The incomplete document is missing from the list, but its agent 87654321 is still
        // recorded.
        QCOMPARE(f.IATANoList, QStringList({QStringLiteral("12345678"), QStringLiteral("87654321")}));
    }

    // The dialog's dates filter the documents; without a start date the
    // period reaches back to the earliest document kept.
    void hotPeriod_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("tickets");
        QTest::addColumn<QString>("period");
        // The documents are of 3, 8 and 12 January and the file's own period is 5 to 11 January.
        // With no dates all three stay; the start moves back to the 3rd, while the end remains the
        // 11th although a document of the 12th was kept.
        QTest::newRow("no dates") << QDate() << QDate() << "0011111111 0012222222 0013333333" << "2024-01-03 2024-01-11";
        QTest::newRow("both dates") << QDate(2024, 1, 5) << QDate(2024, 1, 9) << "0012222222" << "2024-01-05 2024-01-09";
        // Without a start date the billing period's end is shown, whatever
        // end date filtered the documents.
        QTest::newRow("end date only") << QDate() << QDate(2024, 1, 9) << "0011111111 0012222222"
                                       << "2024-01-03 2024-01-11";
        // With a start but no end date ToDate stays null and prints as nothing, hence the trailing
        // blank.
        QTest::newRow("start date only") << QDate(2024, 1, 5) << QDate() << "0012222222 0013333333"
                                         << "2024-01-05 ";
    }
    void hotPeriod()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, tickets);
        QFETCH(QString, period);
        THotDoc a{"0011111111"}, b{"0012222222"}, c{"0013333333"};
        a.Date = "240103";
        c.Date = "240112";
        THotRecList list;
        THotFile f(start, end);
        f.Read(HotFile(22, {a, b, c}), list);
        QStringList found;
        for (qsizetype i = 0; i < list.Count(); ++i)
            found << list[i].TicketNo;
        QCOMPARE(found.join(QLatin1Char(' ')), tickets);
        QCOMPARE(f.FromDate.toString(Qt::ISODate) + QLatin1Char(' ') + f.ToDate.toString(Qt::ISODate), period);
    }

    void hotErrors_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("no BFH") << QByteArray("BCH\r\n") << "Invalid HOT File -- BFH record not found";
        QTest::newRow("empty") << QByteArray() << "Invalid HOT File -- BFH record not found";
        QTest::newRow("version 23") << HotFile(23, {}) << "Invalid HOT File Version (23)";
        THotDoc bad{"0011234567"};
        bad.Date = "241340";
        QTest::newRow("bad document date") << HotFile(22, {bad}) << "'241340' is not a valid date";
    }
    void hotErrors()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        THotRecList list;
        THotFile f{QDate(), QDate()};
        // Stays empty when nothing is thrown, so a missing exception fails the comparison just as
        // a wrong message does.
        QString raised;
        try {
            f.Read(file, list);
        } catch (const Exception &e) {
            raised = e.Message();
        }
        QCOMPARE(raised, message);
    }
};

// The moc output is included after this because the Q_OBJECT class is declared in this source
// file, not in a header.
QTEST_GUILESS_MAIN(tst_SettlementFiles)
#include "tst_SettlementFiles.moc"
