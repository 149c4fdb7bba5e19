/*
 * Runs interface records, built as tab-separated text lines, through TIntfProcessor and checks
 * what ends up in the converter, the message log and the database tables. The helpers at the top
 * build header, booking and segment lines and join them to records; scripted prompters stand in
 * for the option dialogs. Some tests stop after reading and compare the parsed booking, others
 * process a record at once, and the last group stores records and lets TIntfPendingRun pass over
 * them. StartRun comes before the first directly processed record, Refresh before each Run. The
 * databases and the global defaults are shared by all tests, so tables are cleared and defaults
 * reset between them.
 */
#include "InterfaceConverterFixture.h"

#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "interface/client/TIntfConverterLink.h"
#include "interface/client/TIntfPendingRun.h"
#include "interface/client/TIntfProcessor.h"
#include "interface/client/TIntfUnattendedPrompter.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QtTest>

namespace
{
// Answers like a person at the screen with one button for every prompt,
// or like automatic processing; counts the option dialogs shown.
class TAnswerPrompter : public TIntfUnattendedPrompter
{
public:
    explicit TAnswerPrompter(bool Automatic, TErrPromptAnswer Answer = epIgnore)
        : fAutomatic(Automatic), fAnswer(Answer)
    {
    }
    bool Automatic() const override { return fAutomatic; }
    // The question is not looked at: whatever is asked gets the one answer given to the
    // constructor. Tests that expect no question compare Prompts with 0 afterwards.
    TErrPromptAnswer ErrPrompt(const QString &, bool) override
    {
        ++Prompts;
        return fAnswer;
    }
    // Nothing sets this back, not even a new StartRun on the processor, so a test over several
    // runs compares with the running total.
    int Prompts = 0;

private:
    bool fAutomatic;
    TErrPromptAnswer fAnswer;
};

// Answers "Modify" and chooses branch 1, invoice number 900 and client
// 100 in the selection dialogs.
class TModifyPrompter : public TAnswerPrompter
{
public:
    TModifyPrompter() : TAnswerPrompter(false, epModify) {}
    // What the processor offers is noted in Asked before it is overwritten, so that a test can
    // check both the offer and the use made of the choice. Returning true accepts the choice. Only
    // ErrPrompt counts in Prompts; the selection dialogs show up in Asked alone.
    bool SelBranch(qint32 &BranchNo, qint32 &ARCNo) override
    {
        Asked << QStringLiteral("branch %1/%2").arg(BranchNo).arg(ARCNo);
        BranchNo = 1;
        return true;
    }
    // Only the number is replaced. The branch is noted as it came in, which shows whether a branch
    // chosen just before has already been taken over.
    bool SelInvNumber(qint64 &InvoiceNo, qint32 &BranchNo, TranTypes) override
    {
        Asked << QStringLiteral("number %1/%2").arg(InvoiceNo).arg(BranchNo);
        InvoiceNo = 900;
        return true;
    }
    // The name, city and interface ID noted here are those the processor gathered from the record,
    // not those of profile 100, which is the answer.
    bool SelClient(const TClientChoice &Choice, qint64 &ClientNo, InfoTypes &ClientType) override
    {
        Asked << QStringLiteral("client %1 %2 %3").arg(Choice.Name, Choice.City, Choice.InterfaceId);
        ClientNo = 100;
        ClientType = Com;
        return true;
    }
    QStringList Asked;
};

// Header line: invoice number, branch, invoice type, transaction code, locator.
QString Header(const QString &InvoiceNo, const QString &Branch = QStringLiteral("1"),
               const QString &Type = QStringLiteral("0"), const QString &Code = QString(),
               const QString &Locator = QStringLiteral("LOC001"), const QString &ClientId = QStringLiteral("ACME"))
{
    // The first field, 0, marks the line as a header. Indexes count from 0 while the comments on
    // the test columns count fields from 1, so f[11] is header field 12. Fields left unset join as
    // empty text; their tabs stay and keep the later fields in position.
    QStringList f(20);
    f[0] = QStringLiteral("0");
    f[1] = InvoiceNo;
    f[3] = QStringLiteral("060126");
    f[4] = QStringLiteral("ACME CORP");
    f[5] = ClientId;
    f[7] = Locator;
    f[10] = Branch;
    f[11] = Type;
    f[13] = QStringLiteral("AG");
    f[14] = Code;
    return f.join(QLatin1Char('\t'));
}

// An air booking on Delta (vendor DL) with ticket Ticket; Fields overrides
// positions (1-based) with values.
QString Booking(const QString &Ticket, const QMap<int, QString> &Fields = {})
{
    // The first field, 1, marks a booking line. Unless overridden, the booking has a total of
    // 10800 in f[8] and the vendor ID DL in f[32], which initTestCase gives to profile 200, so the
    // vendor is matched without further setup.
    QStringList f(60);
    f[0] = QStringLiteral("1");
    f[1] = QStringLiteral("0");
    f[2] = QStringLiteral("0");
    f[3] = QStringLiteral("SMITH/ANN");
    f[8] = QStringLiteral("10800");
    f[24] = Ticket;
    f[26] = QStringLiteral("UA");
    f[31] = QStringLiteral("Delta");
    f[32] = QStringLiteral("DL");
    f[43] = QStringLiteral("0");
    // Overrides come after the defaults so that they win, and an empty value blanks a default: {9,
    // QString()} takes the total away. Keys must lie between 1 and 60, because the list does not
    // grow on access; {16, "1000"} sets f[15].
    for (auto it = Fields.begin(); it != Fields.end(); ++it)
        f[it.key() - 1] = it.value();
    return f.join(QLatin1Char('\t'));
}

QString Record(const QStringList &Lines)
{
    // The last line gets its break too, so records can simply be added together: in badBranch +
    // good the second header starts on a line of its own.
    return Lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A sale of branch 1 for the ACME client with one booking and any further lines.
QString BranchOneRecord(const char *Number, const char *Locator, const char *Ticket, const QStringList &More = {})
{
    // The further lines follow the booking, because tax, agent and UDID lines belong to the
    // booking read before them. The client ID stays at the default ACME, which initTestCase gives
    // to profile 100.
    return Record(QStringList{Header(QString::fromLatin1(Number), QStringLiteral("1"), QStringLiteral("0"), QString(),
                                     QString::fromLatin1(Locator)),
                              Booking(QString::fromLatin1(Ticket))} +
                  More);
}

// The first booking of the record as read.
QString Describe(TDMLocalInterface &C)
{
    // Gives a readable difference instead of a crash when the reader produced no booking at all,
    // since first() needs a non-empty list.
    if (C.Bookings().isEmpty())
        return QStringLiteral("no booking");
    const TBookingRec &b = C.Bookings().first();
    const TransDtlRec &d = b.TransDtl;
    QStringList taxItems, agents;
    for (const TTaxDetailItem &t : b.TaxDetailList)
        taxItems << t.Code + QLatin1Char('=') + QString::number(t.Amount);
    for (const TAgentBkgRec &a : b.AgentBkgList)
        agents << QString::number(a.AgentNo) + QLatin1Char('=') + QString::number(a.Amount);
    // Each arg call fills the lowest placeholder still open, so the order of the calls is the
    // order of the text; a new value has to be put at the same place in both. Only the first
    // booking appears, so a row with a second one needs checks of its own.
    return QStringLiteral("inv %1 total %2 base %3 comm %4 taxes %5/%6/%7/%8 items [%9] agents [%10] carrier [%11] "
                          "segments %12 udids %13 gst %14/%15 client gst %16")
        .arg(C.TransHdr.TInvNm)
        .arg(d.DTFare)
        .arg(d.DBFare)
        .arg(d.DCmAmt)
        .arg(d.DTaxAmt[0])
        .arg(d.DTaxAmt[1])
        .arg(d.DTaxAmt[2])
        .arg(d.DTaxAmt[3])
        .arg(taxItems.join(QLatin1Char(',')), agents.join(QLatin1Char(',')), d.DCarrier)
        .arg(b.SegmentList.size())
        .arg(d.DUDIDs.size())
        .arg(d.DGSTAmt)
        .arg(d.DGSTPct)
        .arg(d.ClientGSTAmt);
}

QString Segment(const char *From, const char *To, const char *Connection = "O")
{
    // A segment line starts with S. The reader compares the arrival city in f[10] with the
    // departure city in f[9] of the next segment to find breaks in the journey; a Connection of
    // "?" makes it pass the segment over.
    QStringList f(19);
    f[0] = QStringLiteral("S");
    f[1] = QString::fromLatin1(Connection);
    f[2] = QStringLiteral("100");
    f[3] = QStringLiteral("060926");
    f[4] = QStringLiteral("0930P");
    f[9] = QString::fromLatin1(From);
    f[10] = QString::fromLatin1(To);
    f[11] = QStringLiteral("UA");
    return f.join(QLatin1Char('\t'));
}
} // namespace

// Pending interface records read, checked and dispatched as automatic and
// interactive processing does it, on both engines.
class tst_InterfaceProcessing : public QObject
{
    Q_OBJECT

    TInterfaceConverterDatabases m_dbs;

    // One object for the whole process: what a test changes here stays changed for every later
    // test until Reset runs.
    static TGlobalDefaults &Defaults() { return TGlobalDefaults::Instance(); }

    // Called from init, which Qt Test runs before every data row, so a default changed by one row
    // cannot reach the next, even when a failed check left the test early. It covers the values in
    // memory only; settings written to the databases are put back by the tests that change them.
    void Reset()
    {
        TGlobalDefaults &g = Defaults();
        // The code decides the position of a tax in the booking: US goes to DTaxAmt[0] and XF to
        // DTaxAmt[1]. XG is the GST code, which under country version 4 is kept out of these four
        // amounts.
        g.Tax1Code = QStringLiteral("US");
        g.Tax2Code = QStringLiteral("XF");
        g.Tax3Code = QStringLiteral("AY");
        g.Tax4Code = QStringLiteral("ZP");
        g.GSTVATTaxCode = QStringLiteral("XG");
        g.DefaultCurrencyCode = QStringLiteral("USD");
        g.AllowIFMultiAgent = false;
        g.AllowIFNewClient = false;
        g.AllowIFNewAgent = false;
        // With 0 a repeated ticket number is logged and invoiced all the same, with 1 the booking
        // is dropped, and with 2 an automatic run leaves the record pending. The rows of dispatch
        // cover all three.
        g.AllowIFDupeTicketNo = 1;
        g.WSInvoiceNumberPrepend = 0;
        g.AutoCreateVendorProfile = false;
        // Country version 1 is the ordinary case; the GST row of reading switches to 4.
        TSessionValues::Current().CountryVersionNo = 1;
    }

    // Processes Text as one loaded record; true when it is done.
    static bool Process(TIntfProcessor &P, const QString &Text, qint32 CRS = 0)
    {
        // A record also counts as done when it was dropped without an invoice, for example because
        // it has no bookings. A test that needs an invoice therefore has to look at the tables as
        // well.
        return P.ProcessRecord(Text, CRS, -1, false, -1);
    }

    QString Count(TSqlEngine E, const QString &Table)
    {
        // The text is appended as it is, so a caller may add a condition, as in "Interface_Text
        // where IF_Type=4". The count comes back as text and is compared with text.
        return m_dbs.Texts(E, QStringLiteral("select count(*) from ") + Table);
    }

    // No invoices and no stored records.
    void ClearPending(TSqlEngine E)
    {
        // Messages point to their record through Interface_LinkNo, so they are deleted before the
        // records. A pass takes whatever is pending in the table, so records left by another test
        // would change its count.
        m_dbs.ClearInvoices(E);
        m_dbs.Exec(E, QStringLiteral("delete from Interface_Msg"));
        m_dbs.Exec(E, QStringLiteral("delete from Interface_Text"));
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("ifprocess"));
        // These IDs are the ones the line helpers write: ACME in the header leads to client 100,
        // DL in the booking to vendor 200, and AG1 in agent lines to agent 300. The numbers return
        // in the expected texts, such as 611:100:200:300.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {QStringLiteral("update Profile set InterfaceId='ACME' where ProfileNo=100"),
                              QStringLiteral("update Profile set InterfaceId='DL' where ProfileNo=200"),
                              QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, "
                                             "Name, InterfaceId, IsActive) values (300, 1, 'A', 'Pat Agent', 'AG1', "
                                             "'Y')")});
        // The GST row of reading expects this 500 as the rate of its supplier booking, which gives
        // no rate itself.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.Setting(e, 22, QStringLiteral("500"));
        // Made before any session holds the tables: an invoice number the
        // database refuses, and a row that may keep a record from going.
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs.ExecAll(e, {QStringLiteral("alter table Invoice add constraint CK_Test_Refused check "
                                             "(InvoiceNumber <> 903)"),
                              QStringLiteral("create table IFKeep (RecNo bigint references Interface_Text (RecNo))")});
    }
    void init() { Reset(); }
    void cleanupTestCase()
    {
        // The defaults are put back once more, because init does not run after the last test.
        Reset();
        m_dbs.Clear();
    }

    void reading_data()
    {
        // A row's values go in the order of the columns, so the bare number after the expected
        // text is the country version, and the one before it is the reservation system.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("crs");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("country");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Field 9, the total, is blanked, so it has to be worked out: base 10000 plus taxes
            // 500 and 300 gives 10800.
            QTest::newRow(n + " total from base and taxes")
                << e
                << QStringList{Header(QStringLiteral("101")),
                               Booking(QStringLiteral("0011000001"),
                                       {{9, QString()}, {10, QStringLiteral("10000")}, {11, QStringLiteral("500")},
                                        {12, QStringLiteral("300")}})}
                << 0 << "inv 101 total 10800 base 10000 comm 0 taxes 500/300/0/0"
                        " items [] agents [] carrier [] segments 0 udids 0 gst 0/0 client gst 0" << 1;
            // The rate in field 15 is in hundredths of a percent: 1000 is 10.00 %, and 10 % of
            // 12345 is 1234.5, which becomes 1235.
            QTest::newRow(n + " commission from the rate, half away from zero")
                << e
                << QStringList{Header(QStringLiteral("102")),
                               Booking(QStringLiteral("0011000002"),
                                       {{9, QString()}, {10, QStringLiteral("12345")}, {15, QStringLiteral("1000")}})}
                << 0 << "inv 102 total 12345 base 12345 comm 1235 taxes 0/0/0/0"
                        " items [] agents [] carrier [] segments 0 udids 0 gst 0/0 client gst 0" << 1;
            // Header type 1 makes it a refund. The total 10800 and both taxes change sign, while
            // the base is worked out from the unsigned values, 10800 - 500 - 300 = 10000, and
            // stays positive.
            QTest::newRow(n + " refund signs, base kept")
                << e
                << QStringList{Header(QStringLiteral("103"), QStringLiteral("1"), QStringLiteral("1")),
                               Booking(QStringLiteral("0011000003")), QStringLiteral("T\tUS\t500"),
                               QStringLiteral("T\tXF\t300")}
                << 0 << "inv 103 total -10800 base 10000 comm 0 taxes -500/-300/0/0"
                        " items [US=-500,XF=-300] agents [] carrier [] segments 0 udids 0 gst 0/0 client gst 0" << 1;
            QTest::newRow(n + " a break in the cities marks the carriers")
                << e
                << QStringList{Header(QStringLiteral("104")), Booking(QStringLiteral("0011000004")),
                               Segment("ORD", "DEN"), Segment("LAX", "SFO")}
                << 0 << "inv 104 total 10800 base 10800 comm 0 taxes 0/0/0/0"
                        " items [] agents [] carrier [UA ?? UA ] segments 2 udids 0 gst 0/0 client gst 0" << 1;
            // The cities do connect here, so it is the "?" alone that keeps the second segment
            // out: one carrier and a count of 1.
            QTest::newRow(n + " a question-mark segment changes nothing")
                << e
                << QStringList{Header(QStringLiteral("105")), Booking(QStringLiteral("0011000005")),
                               Segment("ORD", "DEN"), Segment("DEN", "LAX", "?")}
                << 0 << "inv 105 total 10800 base 10800 comm 0 taxes 0/0/0/0"
                        " items [] agents [] carrier [UA ] segments 1 udids 0 gst 0/0 client gst 0" << 1;
            // The commission is 1000 and the first agent line gives a rate of 5000, that is 50.00
            // %, so agent 300 gets 500. With AllowIFMultiAgent off the second line leaves no
            // trace; its 250 would otherwise show as a second entry in the brackets.
            QTest::newRow(n + " second agent ignored")
                << e
                << QStringList{Header(QStringLiteral("106")),
                               Booking(QStringLiteral("0011000006"), {{16, QStringLiteral("1000")}}),
                               QStringLiteral("A\tAG1\tI\t\t5000"), QStringLiteral("A\tAG1\tO\t250")}
                << 0 << "inv 106 total 10800 base 10800 comm 1000 taxes 0/0/0/0"
                        " items [] agents [300=500] carrier [] segments 0 udids 0 gst 0/0 client gst 0" << 1;
            QTest::newRow(n + " Worldspan prefix")
                << e << QStringList{Header(QStringLiteral("12345")), Booking(QStringLiteral("0011000007"))} << 7
                << "inv 912345 total 10800 base 10800 comm 0 taxes 0/0/0/0"
                      " items [] agents [] carrier [] segments 0 udids 0 gst 0/0 client gst 0" << 1;
            // Of the three U lines only number 5 is kept: 4 comes before any booking, and 1000 is
            // not accepted as a number. The early tax line changes nothing either, so the base
            // stays equal to the total of 10800.
            QTest::newRow(n + " tax and UDID lines before the first booking ignored")
                << e
                << QStringList{Header(QStringLiteral("108")), QStringLiteral("T\tUS\t500"),
                               QStringLiteral("U\t4\tDEPT"), Booking(QStringLiteral("0011000008")),
                               QStringLiteral("U\t5\tCOST"), QStringLiteral("U\t1000\tNO")}
                << 0 << "inv 108 total 10800 base 10800 comm 0 taxes 0/0/0/0"
                        " items [] agents [] carrier [] segments 0 udids 1 gst 0/0 client gst 0" << 1;
            // Both taxes come off the total, 10800 - 500 - 100 = 10200, but only US goes into the
            // tax amounts; XG appears as the client GST of 100. The second booking carries the
            // commission of 1000 that reading checks separately, since Describe does not show it.
            QTest::newRow(n + " GST country: GST items apart, rate of the defaults on a supplier booking")
                << e
                << QStringList{Header(QStringLiteral("109")), Booking(QStringLiteral("0011000009")),
                               QStringLiteral("T\tUS\t500"), QStringLiteral("T\tXG\t100"),
                               Booking(QString(), {{2, QStringLiteral("1")}, {16, QStringLiteral("1000")},
                                                   {42, QStringLiteral("D")}})}
                << 0
                << "inv 109 total 10800 base 10200 comm 0 taxes 500/0/0/0"
                   " items [US=500,XG=100] agents [] carrier [] segments 0 udids 0 gst 0/0 client gst 100"
                << 4;
        }
    }
    void reading()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, lines);
        QFETCH(int, crs);
        QFETCH(QString, expected);
        QFETCH(int, country);
        // Set for every row, yet only the row from reservation system 7 shows it: 12345 is read as
        // 912345, while the rows from system 0 keep their numbers.
        Defaults().WSInvoiceNumberPrepend = 9;
        TSessionValues::Current().CountryVersionNo = country;
        TConverterSession s(m_dbs(engine));
        // The link works on the session's converter, and the processor on the link and the
        // prompter. Declared in this order they are destroyed in reverse, so nothing goes away
        // while something declared after it still uses it. The other tests follow the same order.
        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        p.StartRun();
        // Loading and parsing are called one by one instead of ProcessRecord, so that the run
        // stops before the checks and the invoicing and the converter still holds the booking as
        // read.
        p.LoadRecord(Record(lines), crs, -1, false, -1);
        p.ParseRecord();
        // A record that was skipped or incomplete would leave little to compare, so the
        // processor's own message is shown first.
        QVERIFY2(!p.Skip() && !p.Incomplete(), qPrintable(p.LastIgnoreMsg()));
        QCOMPARE(Describe(*s.Converter), expected);
        if (country == 4) {
            // The supplier booking: 5.00 % of the defaults on its commission.
            const TransDtlRec &d = s.Converter->Bookings().at(1).TransDtl;
            // The rate is in hundredths of a percent: 500 is 5.00 %, and 5 % of the commission of
            // 1000 is 50.
            QCOMPARE(d.DGSTPct, 500);
            QCOMPARE(d.DGSTAmt, qint64(50));
        }
    }

    // Every line of a record is read wherever its breaks are: the last one
    // may have none, and empty lines between them are passed over.
    void readingLineBreaks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("text");
        // The same refund as in reading, chosen because its last line matters: the second tax
        // changes both the tax amounts and the base.
        const QStringList lines{Header(QStringLiteral("103"), QStringLiteral("1"), QStringLiteral("1")),
                                Booking(QStringLiteral("0011000003")), QStringLiteral("T\tUS\t500"),
                                QStringLiteral("T\tXF\t300")};
        const QString crlf = QStringLiteral("\r\n");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " last line broken") << e << Record(lines);
            // Joined without the closing break that Record would add.
            QTest::newRow(n + " last line unbroken") << e << lines.join(crlf);
            // One empty line comes first, three breaks in a row leave two empty lines between the
            // others, and two more breaks end the text.
            QTest::newRow(n + " empty lines between") << e << crlf + lines.join(crlf + crlf + crlf) + crlf + crlf;
        }
    }
    void readingLineBreaks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, text);
        Defaults().WSInvoiceNumberPrepend = 9;
        TSessionValues::Current().CountryVersionNo = 1;
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        p.StartRun();
        p.LoadRecord(text, 0, -1, false, -1);
        p.ParseRecord();
        QVERIFY2(!p.Skip() && !p.Incomplete(), qPrintable(p.LastIgnoreMsg()));
        // All three texts must give this one result. If the last line were lost, the second tax
        // would be 0 and the base 10800 - 500 = 10300 instead of 10000.
        QCOMPARE(Describe(*s.Converter), QStringLiteral("inv 103 total -10800 base 10000 comm 0 taxes -500/-300/0/0"
                                                        " items [US=-500,XF=-300] agents [] carrier [] segments 0"
                                                        " udids 0 gst 0/0 client gst 0"));
    }

    // Automatic runs never ask; a refused check leaves its message.
    void dispatch_data()
    {
        // The second record of each row meets the one invoice that dispatch makes first, number
        // 200 with ticket 0012000001. In the last column "1" therefore means that the second
        // record added no invoice, and "2" that it did.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("dupeTickets");
        QTest::addColumn<QString>("secondRecord");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("invoices");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Same ticket but another invoice number, so that the check for duplicate tickets is
            // the one that decides and not the check for duplicate invoice numbers.
            const QString sale = Record({Header(QStringLiteral("201")), Booking(QStringLiteral("0012000001"))});
            QTest::newRow(n + " duplicate ticket warned and invoiced")
                << e << 0 << sale << true << "Duplicate Ticket Number: 0012000001" << "2";
            // The dropped booking was the only one, so the record ends like one that never had
            // any: it is done, but no invoice is made.
            QTest::newRow(n + " duplicate ticket dropped, nothing left to invoice")
                << e << 1 << sale << true << "Invoice Contains No Bookings -- Invoice Ignored." << "1";
            QTest::newRow(n + " duplicate ticket to ask about stays pending")
                << e << 2 << sale << false << "Duplicate Ticket Number: 0012000001" << "1";
            // The transaction code E together with type 1 makes the refund. An automatic run
            // refuses it before any original is looked for, although ticket 0012000001 has been
            // sold.
            QTest::newRow(n + " e-ticket refund stays pending")
                << e << 1
                << Record({Header(QString(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("E")),
                           Booking(QStringLiteral("0012000001"))})
                << false << "E-Ticket Refund Ignored In Automatic Mode: 0012000001" << "1";
            QTest::newRow(n + " invalid branch stays pending")
                << e << 1 << Record({Header(QStringLiteral("202"), QStringLiteral("7")),
                                     Booking(QStringLiteral("0012000002"))})
                << false << "Invalid Branch Number: 7" << "1";
            QTest::newRow(n + " invoice number 0 stays pending")
                << e << 1 << Record({Header(QStringLiteral("0")), Booking(QStringLiteral("0012000003"))}) << false
                << "Invalid Invoice Number: 0" << "1";
            // 10000000000 is the smallest number with eleven digits. The largest with ten,
            // 9999999999, is invoiced in prefixedTenDigitNumber.
            QTest::newRow(n + " number past ten digits stays pending")
                << e << 1 << Record({Header(QStringLiteral("10000000000")), Booking(QStringLiteral("0012000004"))})
                << false << "Invalid Invoice Number: 10000000000" << "1";
            QTest::newRow(n + " unknown client stays pending")
                << e << 1
                << Record({Header(QStringLiteral("204"), QStringLiteral("1"), QStringLiteral("0"), QString(),
                                  QStringLiteral("LOC001"), QStringLiteral("NOSUCH")),
                           Booking(QStringLiteral("0012000005"))})
                << false << "No Match On Client Interface ID: ACME CORP [NOSUCH]" << "1";
            // The message still has its brackets, empty, so a blank ID can be told from an unknown
            // one.
            QTest::newRow(n + " no client ID stays pending")
                << e << 1
                << Record({Header(QStringLiteral("205"), QStringLiteral("1"), QStringLiteral("0"), QString(),
                                  QStringLiteral("LOC001"), QString()),
                           Booking(QStringLiteral("0012000006"))})
                << false << "No Match On Client Interface ID: ACME CORP []" << "1";
            QTest::newRow(n + " no bookings removed")
                << e << 1 << Record({Header(QStringLiteral("203"))}) << true
                << "Invoice Contains No Bookings -- Invoice Ignored." << "1";
            // The code U asks for an update of an invoice found by its locator. When there is none
            // the record still counts as done, and nothing is invoiced.
            QTest::newRow(n + " itinerary update of an unknown locator removed")
                << e << 1
                << Record({Header(QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("U"),
                                  QStringLiteral("NOLOC")),
                           Booking(QStringLiteral("0012000007"))})
                << true << "Itin Update Failed: Invoice Record Locator NOLOC Not Found." << "1";
        }
    }
    void dispatch()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, dupeTickets);
        QFETCH(QString, secondRecord);
        QFETCH(bool, done);
        QFETCH(QString, message);
        QFETCH(QString, invoices);
        m_dbs.ClearInvoices(engine);
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TAnswerPrompter prompter(true);
        TIntfProcessor p(link, prompter);
        p.StartRun();
        // This sale has to succeed first, because the rows with duplicates and the refund refer to
        // its ticket.
        QVERIFY2(Process(p, Record({Header(QStringLiteral("200")), Booking(QStringLiteral("0012000001"))})),
                 qPrintable(p.LastIgnoreMsg()));
        // Changed only now, so that the first sale runs under the same default in every row.
        Defaults().AllowIFDupeTicketNo = dupeTickets;
        QCOMPARE(Process(p, secondRecord), done);
        // This looks for a log line equal to the whole message, not for a part of one. On a
        // failure all the lines are printed.
        QVERIFY2(p.LogLines().contains(message), qPrintable(p.LogLines().join(QLatin1Char('\n'))));
        // Warnings of records that are done stay as the last message.
        const bool warned = message.startsWith(QLatin1String("Invoice Contains")) ||
                            message.startsWith(QLatin1String("Itin Update"));
        // A finished record normally leaves no last message: for the duplicate ticket that was
        // invoiced, the warning is in the log and this text is empty. A refused record leaves its
        // reason here.
        QCOMPARE(p.LastIgnoreMsg(), done && !warned ? QString() : message);
        // The prompter reports automatic mode, so even the row that says to ask must not reach the
        // option dialog.
        QCOMPARE(prompter.Prompts, 0);
        QCOMPARE(Count(engine, QStringLiteral("Invoice")), invoices);
    }

    // A duplicate number from reservation system 1 whose locator has an
    // invoice is appended to it without asking.
    void appendWithoutPrompt_data() { EngineRows(); }
    void appendWithoutPrompt()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.ClearInvoices(engine);
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        // Interactive on purpose: a question would be possible here, and the answer epAbort would
        // end the run, so an unwanted one shows in the result of Process as well as in the count.
        TAnswerPrompter prompter(false, TIntfPrompter::epAbort);
        TIntfProcessor p(link, prompter);
        p.StartRun();
        // Both records have number 300 and the default locator LOC001 and come from reservation
        // system 1, the conditions for appending. The tickets differ, because a repeated one would
        // be dropped as a duplicate.
        QVERIFY(Process(p, Record({Header(QStringLiteral("300")), Booking(QStringLiteral("0013000001"))}), 1));
        QVERIFY2(Process(p, Record({Header(QStringLiteral("300")), Booking(QStringLiteral("0013000002"))}), 1),
                 qPrintable(p.LastIgnoreMsg()));
        // Tells that the last record was added to an existing invoice and did not make one of its
        // own.
        QVERIFY(p.AppendRecord());
        QCOMPARE(prompter.Prompts, 0);
        QVERIFY(p.LogLines().contains(QStringLiteral("Booking(s) Appended To Existing Invoice 300 LOC001")));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || '/' || b.StartingTicketNo from "
                                                    "Booking b join Invoice i on i.InvoiceNo=b.Invoice_LinkNo order by "
                                                    "b.StartingTicketNo")),
                 QStringLiteral("300/0013000001,300/0013000002"));
    }

    // The option dialog's answers over two refused records of one run:
    // "Ignore" asks again, "Ignore All" leaves the rest of the run without
    // asking (each record with its own message), "Abort" ends the run.
    void promptAnswers_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<bool>("cancelled");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The numbers are the questions over both refused records. "Ignore all" has 1 because
            // the second is left without asking, and "abort" has 1 because the second is not
            // processed at all.
            QTest::newRow(n + " ignore") << e << int(TIntfPrompter::epIgnore) << 2 << false;
            QTest::newRow(n + " ignore all") << e << int(TIntfPrompter::epIgnoreAll) << 1 << false;
            QTest::newRow(n + " abort") << e << int(TIntfPrompter::epAbort) << 1 << true;
        }
    }
    void promptAnswers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, answer);
        QFETCH(int, prompts);
        QFETCH(bool, cancelled);
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TAnswerPrompter prompter(false, TIntfPrompter::TErrPromptAnswer(answer));
        TIntfProcessor p(link, prompter);
        p.StartRun();
        // Neither branch 7 nor branch 8 exists. The two records use different numbers so that the
        // message of the second cannot be the one left over from the first, which matters most for
        // "Ignore all", where no question is asked.
        QVERIFY(!Process(p, Record({Header(QStringLiteral("401"), QStringLiteral("7")),
                                    Booking(QStringLiteral("0014000001"))})));
        QCOMPARE(p.LastIgnoreMsg(), QStringLiteral("Invalid Branch Number: 7"));
        QCOMPARE(p.Cancelled(), cancelled);
        // After "Abort" the run is cancelled, so there is no second record to look at.
        if (!cancelled) {
            QVERIFY(!Process(p, Record({Header(QStringLiteral("402"), QStringLiteral("8")),
                                        Booking(QStringLiteral("0014000002"))})));
            QCOMPARE(p.LastIgnoreMsg(), QStringLiteral("Invalid Branch Number: 8"));
        }
        QCOMPARE(prompter.Prompts, prompts);
        // A new run asks again.
        p.StartRun();
        QVERIFY(!Process(p, Record({Header(QStringLiteral("403"), QStringLiteral("7")),
                                    Booking(QStringLiteral("0014000003"))})));
        // The prompter keeps counting over both runs: 3 for "ignore", and 2 each for "ignore all"
        // and "abort". This shows that StartRun clears both the standing answer and the
        // cancellation.
        QCOMPARE(prompter.Prompts, prompts + 1);
    }

    // "Modify" opens the value's selection dialog; its choice is taken and
    // the record invoiced.
    void modifiedValuesInvoiced_data() { EngineRows(); }
    void modifiedValuesInvoiced()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.ClearInvoices(engine);
        // New clients are allowed in this test, and the P line brings the address of one. The
        // record still ends with the client chosen in the dialog.
        Defaults().AllowIFNewClient = true;
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TModifyPrompter prompter;
        TIntfProcessor p(link, prompter);
        p.StartRun();
        // Three values of this record are refused: branch 7, invoice number 0 and client ID NEWCO.
        // The P line stands before the header it belongs to.
        QVERIFY2(Process(p, Record({QStringLiteral("P\tNEW CO\t1 MAIN ST\t\tATLANTA\tGA"),
                                    Header(QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("0"), QString(),
                                           QStringLiteral("LOCMOD"), QStringLiteral("NEWCO")),
                                    Booking(QStringLiteral("0018000001"))})),
                 qPrintable(p.LastIgnoreMsg()));
        // One question for each refused value; "Modify" on one does not settle the others.
        QCOMPARE(prompter.Prompts, 3);
        // The values are asked for in the order branch, number, client. The number dialog is
        // already offered branch 1, the choice made just before. The client's name comes from the
        // header and the city from the P line, both changed from capitals to mixed case.
        QCOMPARE(prompter.Asked, QStringList({QStringLiteral("branch -1/0"), QStringLiteral("number 0/1"),
                                              QStringLiteral("client Acme Corp Atlanta NEWCO")}));
        QVERIFY(p.LogLines().contains(QStringLiteral("Invoice Number Changed: 900/1")));
        // The three parts are the answers of the prompter: number 900, branch 1 and client 100.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber || '/' || Branch_LinkNo || '/' || "
                                                    "Client_LinkNo from Invoice")),
                 QStringLiteral("900/1/100"));
    }

    // A hotel the record marks as one to create is made as a vendor
    // profile when none matches.
    void hotelVendorCreated_data() { EngineRows(); }
    void hotelVendorCreated()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.ClearInvoices(engine);
        // The default allows vendor profiles to be made, and the permission below is set on the
        // session that makes them.
        Defaults().AutoCreateVendorProfile = true;
        TConverterSession s(m_dbs(engine));
        s.Session.Database->KDVUserPermissions().ProfilePermissions = 1;
        TIntfConverterLink link(*s.Converter);
        TAnswerPrompter prompter(true);
        TIntfProcessor p(link, prompter);
        p.StartRun();
        // The address line comes before the booking line it describes.
        const QString vendor = QStringLiteral("V\tSEA VIEW INN\t9 SHORE RD\t\tMONTEREY\tCA\t93940\t\t\t\t\t1");
        // The booking replaces the default vendor with the ID SEAVIEW, which no profile has, so
        // the search finds nothing and a profile is made. The ticket is blanked as well.
        const QString hotel = Booking(QString(), {{2, QStringLiteral("1")}, {3, QStringLiteral("1")},
                                                  {27, QString()}, {32, QStringLiteral("SEA VIEW INN")},
                                                  {33, QStringLiteral("SEAVIEW")}, {44, QStringLiteral("1")}});
        QVERIFY2(Process(p, Record({Header(QStringLiteral("800")), vendor, hotel})), qPrintable(p.LastIgnoreMsg()));
        // The key is given by the database and differs between engines, so it is read back and
        // built into the expected texts below.
        const QString made = m_dbs.Texts(engine, QStringLiteral("select ProfileNo from Profile where "
                                                                "InterfaceId='SEAVIEW'"));
        QVERIFY(!made.isEmpty());
        QVERIFY2(p.LogLines().contains(QStringLiteral("Hotel Profile Auto-Created: Sea View Inn SEAVIEW ") + made),
                 qPrintable(p.LogLines().join(QLatin1Char('\n'))));
        // The join also shows that an address was stored for the new profile. Name and city arrive
        // in mixed case although the record has them in capitals.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select p.Name || '/' || a.City from Profile p join Address a on "
                                                    "a.Profile_LinkNo=p.ProfileNo where p.ProfileNo=") + made),
                 QStringLiteral("Sea View Inn/Monterey"));
        // The booking has to point to the new profile, not merely exist beside it.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Vendor_LinkNo from Booking")), made);
        Defaults().AutoCreateVendorProfile = false;
    }

    // An imported booking keeps what the vendor is owed as the booking window
    // works it out: fare less commission to pay (negative), the commission
    // alone under commission tracking, the other way round on a refund.
    void remitStored_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceType"); // header field 12
        QTest::addColumn<QString>("howPaid");     // booking field 2
        QTest::addColumn<QString>("stored");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // 10800 less 1000 is 9800, owed to the vendor and so stored as -9800. The refund turns
            // every sign and gives 9800, and commission tracking stores the 1000 itself. The first
            // letter follows booking field 2: 0 gives A, 1 gives S and 2 gives C.
            QTest::newRow(n + " ARC sale") << e << QStringLiteral("0") << QStringLiteral("0")
                                           << QStringLiteral("A/10800/1000/-9800");
            QTest::newRow(n + " supplier sale") << e << QStringLiteral("0") << QStringLiteral("1")
                                                << QStringLiteral("S/10800/1000/-9800");
            QTest::newRow(n + " commission tracking") << e << QStringLiteral("0") << QStringLiteral("2")
                                                      << QStringLiteral("C/10800/1000/1000");
            QTest::newRow(n + " ARC refund") << e << QStringLiteral("1") << QStringLiteral("0")
                                             << QStringLiteral("A/-10800/-1000/9800");
        }
    }
    void remitStored()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceType);
        QFETCH(QString, howPaid);
        QFETCH(QString, stored);
        m_dbs.ClearInvoices(engine);
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TAnswerPrompter prompter(true);
        TIntfProcessor p(link, prompter);
        p.StartRun();
        // The commission of 1000 goes in as an amount in field 16, not as a rate in field 15, so
        // no rounding takes part in the result.
        QVERIFY2(Process(p, Record({Header(QStringLiteral("810"), QStringLiteral("1"), invoiceType),
                                    Booking(QStringLiteral("0018100001"),
                                            {{2, howPaid}, {16, QStringLiteral("1000")}})})),
                 qPrintable(p.LastIgnoreMsg()));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SubmitTo_LinkCode || '/' || TotalFare || '/' || CommAmt "
                                                    "|| '/' || RemitAmount from Booking")),
                 stored);
    }

    // Generation that fails stores nothing and leaves the record with the
    // failure; a void or refund that finds nothing stays pending too.
    void failuresStayPending_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Header and booking pass the checks; the refusal comes only while the invoice is
            // generated, because failuresStayPending takes the default accounts away.
            QTest::newRow(n + " generation refused")
                << e
                << Record({Header(QStringLiteral("501")),
                           Booking(QStringLiteral("0015000001"),
                                   {{21, QStringLiteral("VI4111111111111111")}, {41, QStringLiteral("3")}})})
                << "No Default Bank Account Specified";
            // Ticket 0015999999 is sold nowhere in these tests, so the search for it finds
            // nothing.
            QTest::newRow(n + " void of an unknown ticket")
                << e
                << Record({Header(QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("V")),
                           Booking(QStringLiteral("0015999999"))})
                << "Unable To Void Ticket 0015999999: Ticket Was Not Found.";
            QTest::newRow(n + " refund of an unknown sale")
                << e
                << Record({Header(QString(), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("E")),
                           Booking(QStringLiteral("0015999998"))})
                << "Unable To Refund Ticket 0015999998: Original Ticket Was Not Found.";
        }
    }
    void failuresStayPending()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, text);
        QFETCH(QString, message);
        m_dbs.ClearInvoices(engine);
        // The value -1 takes the two default accounts away, which the first row needs. Setting
        // 1012 is Y so that the void is looked up; with N it would be refused for being disabled,
        // with another message.
        m_dbs.Setting(engine, 35, QStringLiteral("-1"));
        m_dbs.Setting(engine, 37, QStringLiteral("-1"));
        m_dbs.Setting(engine, 1012, QStringLiteral("Y"));
        // Counted after the settings are written, so that a row these may add cannot pass for
        // something the record stored.
        const QString before = m_dbs.RowCounts(engine);
        {
            // The session lives in a block of its own, so it is closed before the rows are counted
            // again.
            TConverterSession s(m_dbs(engine));
            TIntfConverterLink link(*s.Converter);
            // Interactive, so that the refund is looked for at all.
            TAnswerPrompter prompter(false, TIntfPrompter::epAbort);
            TIntfProcessor p(link, prompter);
            p.StartRun();
            QVERIFY(!Process(p, text));
            // Only the beginning is compared, so the failure may add details after it.
            QVERIFY2(p.LastIgnoreMsg().startsWith(message), qPrintable(p.LastIgnoreMsg()));
            // These failures do not go through the option dialog, although the prompter is
            // interactive here.
            QCOMPARE(prompter.Prompts, 0);
        }
        // Equal counts show that a refused generation leaves no half-made invoice in the tables.
        QCOMPARE(m_dbs.RowCounts(engine), before);
        // Written back because the tests that follow use the same databases.
        m_dbs.Setting(engine, 35, QStringLiteral("6"));
        m_dbs.Setting(engine, 37, QStringLiteral("8"));
        m_dbs.Setting(engine, 1012, QString());
    }

    // A void request by the voids setting: voided at once, refused, or
    // left for a person to confirm.
    void voidRequest_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("bookings");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The last column is the pay status of the sold ticket: V once it is voided, O while
            // it is untouched. "P" logs the same line as "Y", so only the status and the done flag
            // tell a void carried out from one waiting for a person.
            QTest::newRow(n + " voided") << e << "Y" << true << "Processing Void Ticket: 0017000001 LOCV" << "V";
            QTest::newRow(n + " voids disabled")
                << e << "N" << false << "Unable To Void Ticket: Interfacing Voids Is Disabled In Global Defaults."
                << "O";
            QTest::newRow(n + " to be confirmed") << e << "P" << false << "Processing Void Ticket: 0017000001 LOCV"
                                                 << "O";
        }
    }
    void voidRequest()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, setting);
        QFETCH(bool, done);
        QFETCH(QString, message);
        QFETCH(QString, bookings);
        m_dbs.ClearInvoices(engine);
        m_dbs.Setting(engine, 1012, setting);
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TAnswerPrompter prompter(true);
        TIntfProcessor p(link, prompter);
        p.StartRun();
        QVERIFY(Process(p, Record({Header(QStringLiteral("700")), Booking(QStringLiteral("0017000001"))})));
        // The void carries locator LOCV while the sale has LOC001, so the sale is found by its
        // ticket number.
        QCOMPARE(Process(p, Record({Header(QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("V"),
                                           QStringLiteral("LOCV")),
                                    Booking(QStringLiteral("0017000001"))})),
                 done);
        QVERIFY2(p.LogLines().contains(message), qPrintable(p.LogLines().join(QLatin1Char('\n'))));
        // With Y the line is only in the log. With N and P the record stays pending, and the same
        // line is its reason.
        QCOMPARE(p.LastIgnoreMsg(), setting == QLatin1String("Y") ? QString() : message);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ClientPayStatus_LinkCode from Booking")), bookings);
        m_dbs.Setting(engine, 1012, QString());
    }

    // A ticket number longer than the ten digits a booking holds is never
    // shortened: a sale stays pending naming it, and a void does not void
    // the ticket its first ten digits would name.
    void longTicketNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("isVoid");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // 0017000001234 has thirteen digits, and its first ten are 0017000001, the ticket that
            // longTicketNumber sells first. A number cut to ten digits would therefore hit a real
            // booking.
            QTest::newRow(n + " sale") << e << false << "Invalid Ticket Number: 0017000001234";
            QTest::newRow(n + " void") << e << true
                                       << "Unable To Void Ticket 0017000001234: A Ticket Number Has At Most 10 Digits.";
        }
    }
    void longTicketNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, isVoid);
        QFETCH(QString, message);
        m_dbs.ClearInvoices(engine);
        // Voids are switched on, so the refusal can come only from the length of the number and
        // not from the setting.
        m_dbs.Setting(engine, 1012, QStringLiteral("Y"));
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TAnswerPrompter prompter(true);
        TIntfProcessor p(link, prompter);
        p.StartRun();
        QVERIFY(Process(p, Record({Header(QStringLiteral("710")), Booking(QStringLiteral("0017000001"))})));
        const QString before = m_dbs.Texts(engine, QStringLiteral("select StartingTicketNo || ClientPayStatus_LinkCode "
                                                                 "from Booking order by BookingNo"));
        // Ticket number and pay status in one text: one booking, still open. This fixes the
        // starting point, so that the later comparison cannot hold between two empty results.
        QCOMPARE(before, QStringLiteral("0017000001O"));
        // The sale gets number 711, because a second 710 would be refused as a duplicate invoice
        // before its ticket mattered.
        const QString header = isVoid ? Header(QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("V"),
                                               QStringLiteral("LOCV"))
                                      : Header(QStringLiteral("711"));
        QVERIFY(!Process(p, Record({header, Booking(QStringLiteral("0017000001234"))})));
        QCOMPARE(p.LastIgnoreMsg(), message);
        // The same text as before means that no booking was added under a shortened number and
        // that the sold ticket was not voided.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select StartingTicketNo || ClientPayStatus_LinkCode "
                                                   "from Booking order by BookingNo")),
                 before);
        m_dbs.Setting(engine, 1012, QString());
    }

    // An automatic pass over stored records: the good one is invoiced and
    // removed, the others stay pending with their own messages, and the
    // pass's log is stored.
    void pendingPass_data() { EngineRows(); }
    void pendingPass()
    {
        QFETCH(TSqlEngine, engine);
        // The pass reads every pending record in the table, so the counts below hold only when it
        // starts empty.
        ClearPending(engine);
        TConverterSession s(m_dbs(engine));
        // Stored texts are read only with the card rights.
        s.Session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        s.Session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        const QString badBranch = Record({Header(QStringLiteral("601"), QStringLiteral("7"), QStringLiteral("0"),
                                                 QString(), QStringLiteral("LOCBAD")),
                                          Booking(QStringLiteral("0016000001"))});
        // No header at all: read but incomplete.
        const QString headless = Record({Booking(QStringLiteral("0016000002"))});
        const QString good = Record({Header(QStringLiteral("602"), QStringLiteral("1"), QStringLiteral("0"), QString(),
                                            QStringLiteral("LOCOK")),
                                     Booking(QStringLiteral("0016000003"))});
        // The return value is the number of records found in the text, here one for each header
        // line.
        QCOMPARE(s.Converter->DMLocalInterfaceRecord().ImportFromString((badBranch + good).toLatin1()), 2);
        // The file splitter starts records at header lines only: the
        // headless record is written on its own.
        QString none;
        s.Converter->DMLocalInterfaceRecord().LoadInterfaceRecord(-1, QDateTime(), none);
        s.Converter->DMLocalInterfaceRecord().WriteRec(1, 0, QString(), 0, 0, 0, -1, 0, headless, QString(), QString());
        s.Converter->DMLocalInterfaceRecord().SaveInterfaceRecords();

        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        TIntfPendingRun run(*s.Converter, p);
        // The empty time sets no starting point, so every stored record not yet processed is
        // listed.
        run.Refresh(QDateTime(), -1, true);
        // The count takes in the records that were refused as well as the one that was invoiced.
        QCOMPARE(run.Run(), 3);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("602"));
        // The headless record has no locator and comes back with a blank one, which sorts before
        // LOCBAD. Record 602 is no longer among the pending ones.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select coalesce(RecLoc, '') || '=' || Process_ErrorMsg from "
                                                    "Interface_Text where IF_Type=1 order by RecLoc")),
                 QStringLiteral(" =Incomplete Interface Record,LOCBAD=Invalid Branch Number: 7"));
        // Pending records have IF_Type 1; the log of the whole pass is one row of type 4 in the
        // same table.
        QCOMPARE(Count(engine, QStringLiteral("Interface_Text where IF_Type=4")), QStringLiteral("1"));
        // The messages stay on the record they belong to.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select m.Msg from Interface_Msg m join Interface_Text t on "
                                                    "t.RecNo=m.Interface_LinkNo where t.RecLoc='LOCBAD' order by "
                                                    "m.RecNo")),
                 QStringLiteral("Processing Invoice: 601 LOCBAD AG,Invalid Branch Number: 7"));
        QVERIFY(run.LastTimeStamp().isValid());
        // The next pass leaves out what was processed once.
        run.Refresh(run.LastTimeStamp().addSecs(-3600), -1, true);
        // The two refused records are still stored as pending, so the 0 comes from the list
        // leaving them out and not from an empty table.
        QCOMPARE(run.Run(), 0);
    }

    // A client, vendor or agent matched once serves the pass's later records
    // of the same profile; the next pass with the same processor asks again,
    // so a profile made inactive in between keeps its record pending.
    void matchesLastOnePass_data() { EngineRows(); }
    void matchesLastOnePass()
    {
        QFETCH(TSqlEngine, engine);
        ClearPending(engine);
        TConverterSession s(m_dbs(engine));
        // Without these two rights the pass could not read the stored texts, and there would be
        // nothing to process.
        s.Session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        s.Session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        // Each record names client ACME, vendor DL and agent AG1, so the second one of the pass
        // can use all three matches of the first.
        auto record = [](const char *Number, const char *Locator, const char *Ticket) {
            return BranchOneRecord(Number, Locator, Ticket, {QStringLiteral("A\tAG1\tI\t500\t\t\t")});
        };
        QCOMPARE(s.Converter->DMLocalInterfaceRecord().ImportFromString(
                     (record("611", "LOCM1", "0016100001") + record("612", "LOCM2", "0016100002")).toLatin1()),
                 2);
        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        TIntfPendingRun run(*s.Converter, p);
        run.Refresh(QDateTime(), -1, true);
        QCOMPARE(run.Run(), 2);
        // Both invoices must have the same client, vendor and agent; a match kept only in part
        // would show as a different number in the second entry.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || ':' || i.Client_LinkNo || ':' || "
                                                    "b.Vendor_LinkNo || ':' || a.Agent_LinkNo from Invoice i join "
                                                    "Booking b on b.Invoice_LinkNo=i.InvoiceNo join AgentBkg a on "
                                                    "a.Booking_LinkNo=b.BookingNo order by i.InvoiceNumber")),
                 QStringLiteral("611:100:200:300,612:100:200:300"));

        // The change is made while the processor and the run of the first pass are still in use. A
        // match kept from that pass would still give client 100 and invoice the record.
        m_dbs.Exec(engine, QStringLiteral("update Profile set IsActive='N' where ProfileNo=100"));
        QCOMPARE(s.Converter->DMLocalInterfaceRecord().ImportFromString(record("613", "LOCM3", "0016100003").toLatin1()),
                 1);
        run.Refresh(QDateTime(), -1, true);
        // The result is kept and the profile made active again before anything is compared: a
        // failed QCOMPARE leaves the function at once, and later tests would then find ACME
        // inactive.
        const int processed = run.Run();
        m_dbs.Exec(engine, QStringLiteral("update Profile set IsActive='Y' where ProfileNo=100"));
        // A refused record counts as processed too, so the invoice table has to show that none was
        // made.
        QCOMPARE(processed, 1);
        QCOMPARE(Count(engine, QStringLiteral("Invoice where InvoiceNumber=613")), QStringLiteral("0"));
        // The inactive profile is reported on its own before the general refusal, and both
        // messages stay with the record in this order.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select m.Msg from Interface_Msg m join Interface_Text t on "
                                                    "t.RecNo=m.Interface_LinkNo where t.RecLoc='LOCM3' order by "
                                                    "m.RecNo")),
                 QStringLiteral("Processing Invoice: 613 LOCM3 AG,Client Profile Is Marked Inactive: ACME,"
                                "No Match On Client Interface ID: ACME CORP [ACME]"));
    }

    // Whether the client has agents of its own is asked once per pass: the
    // pass's records all get the client's agent, and the next pass with the
    // same processor asks again, both when the agents went and when they
    // came back.
    void clientAgentsAskedEachPass_data() { EngineRows(); }
    void clientAgentsAskedEachPass()
    {
        QFETCH(TSqlEngine, engine);
        ClearPending(engine);
        m_dbs.Exec(engine, QStringLiteral("delete from ClientAgent"));
        // The amount 700 and the remark mark this agent row, so that the final query can tell it
        // from an agent that came from anywhere else.
        const QString clientAgent = QStringLiteral(
            "insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo, AgentStatus_LinkCode, "
            "Remarks, Amount, Rate) values (9101, 1, 100, 300, 'O', 'client own', 700, 0)");
        m_dbs.Exec(engine, clientAgent);
        TConverterSession s(m_dbs(engine));
        s.Session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        s.Session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        // No agent line in these records: any agent on the invoice must come from the client.
        auto record = [](const char *Number, const char *Locator, const char *Ticket) {
            return BranchOneRecord(Number, Locator, Ticket);
        };
        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        TIntfPendingRun run(*s.Converter, p);
        // Imports the texts, lists them and runs one pass with the shared processor, checking the
        // record count twice. A failed check leaves only this lambda; the steps after the call
        // still run, and the comparison at the end judges the whole.
        auto pass = [&](const QString &Texts, int Records) {
            QCOMPARE(s.Converter->DMLocalInterfaceRecord().ImportFromString(Texts.toLatin1()), Records);
            run.Refresh(QDateTime(), -1, true);
            QCOMPARE(run.Run(), Records);
        };
        // Two records in one pass, to show that the answer obtained for the first also serves the
        // second.
        pass(record("621", "LOCCA1", "0016200001") + record("622", "LOCCA2", "0016200002"), 2);
        // From here on the client has no agents. An answer kept from the pass before would still
        // give 623 one.
        m_dbs.Exec(engine, QStringLiteral("delete from ClientAgent"));
        pass(record("623", "LOCCA3", "0016200003"), 1);
        // The opposite direction: having found no agents in the last pass must not be remembered
        // either.
        m_dbs.Exec(engine, clientAgent);
        pass(record("624", "LOCCA4", "0016200004"), 1);
        // Removed again, since the row would add its agent to ACME invoices of the tests that
        // follow.
        m_dbs.Exec(engine, QStringLiteral("delete from ClientAgent"));
        // The conditions on the agent stand in the join and not in a where clause, so an invoice
        // without such an agent keeps its row and shows a count of 0, as 623 does.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || ':' || count(a.AgentBkgNo) from "
                                                    "Invoice i left join AgentBkg a on a.Invoice_LinkNo=i.InvoiceNo "
                                                    "and a.Agent_LinkNo=300 and a.Remarks='client own' and "
                                                    "a.Amount=700 group by i.InvoiceNumber order by "
                                                    "i.InvoiceNumber")),
                 QStringLiteral("621:1,622:1,623:0,624:1"));
    }

    // A record's invoice is committed with the record's removal or not at
    // all: an invoice the database refuses leaves the record pending with
    // the reason and the pass goes on; a removal the database refuses
    // leaves no invoice behind, so a later pass cannot invoice it twice.
    void invoiceCommittedWithRemoval_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("refused");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " invoice refused") << e << QStringLiteral("invoice");
            QTest::newRow(n + " removal refused") << e << QStringLiteral("removal");
        }
    }
    void invoiceCommittedWithRemoval()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, refused);
        m_dbs.ClearInvoices(engine);
        // Rows here refer to Interface_Text, and the database would refuse to delete those records
        // while they exist, so this table is emptied first.
        m_dbs.Exec(engine, QStringLiteral("delete from IFKeep"));
        m_dbs.Exec(engine, QStringLiteral("delete from Interface_Msg"));
        m_dbs.Exec(engine, QStringLiteral("delete from Interface_Text"));
        TConverterSession s(m_dbs(engine));
        s.Session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        s.Session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        // 903 is the number refused by the check constraint that initTestCase adds to Invoice. 905
        // is accepted, so in the other row the invoice itself can be made and only the removal
        // fails.
        const QString first = Record({Header(refused == QLatin1String("invoice") ? QStringLiteral("903")
                                                                                : QStringLiteral("905"),
                                            QStringLiteral("1"), QStringLiteral("0"), QString(), QStringLiteral("LOCA")),
                                     Booking(QStringLiteral("0019100001"))});
        const QString second = Record({Header(QStringLiteral("904"), QStringLiteral("1"), QStringLiteral("0"),
                                              QString(), QStringLiteral("LOCB")),
                                       Booking(QStringLiteral("0019100002"))});
        QCOMPARE(s.Converter->DMLocalInterfaceRecord().ImportFromString((first + second).toLatin1()), 2);
        // The new row refers to record LOCA through a foreign key, so deleting that record fails
        // while the invoice work before it has succeeded.
        if (refused == QLatin1String("removal"))
            m_dbs.Exec(engine, QStringLiteral("insert into IFKeep select RecNo from Interface_Text where RecLoc='LOCA'"));
        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        TIntfPendingRun run(*s.Converter, p);
        run.Refresh(QDateTime(), -1, true);
        const int processed = run.Run();
        // A time stamp on a record of type 1 means that a pass took it up and set it aside.
        const QString pending = m_dbs.Texts(engine, QStringLiteral("select RecLoc from Interface_Text where IF_Type=1 "
                                                                   "and Process_TimeStamp is not null"));
        const QString messages = m_dbs.Texts(engine, QStringLiteral("select m.Msg from Interface_Msg m join "
                                                                    "Interface_Text t on t.RecNo=m.Interface_LinkNo "
                                                                    "where t.RecLoc='LOCA' order by m.RecNo"));
        if (refused == QLatin1String("invoice")) {
            // Both records count: the refusal of 903 is a matter of that record alone, and 904 is
            // still invoiced.
            QCOMPARE(processed, 2);
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("904"));
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecLoc from Interface_Text where IF_Type=1")),
                     QStringLiteral("LOCA"));
            QCOMPARE(pending, QStringLiteral("LOCA"));
            QVERIFY2(!m_dbs.Texts(engine, QStringLiteral("select Process_ErrorMsg from Interface_Text where "
                                                         "RecLoc='LOCA'"))
                          .isEmpty(),
                     "no reason stored");
            // The line logged before the refusal is stored with the record, so undoing the invoice
            // does not take the messages with it.
            QVERIFY2(messages.startsWith(QLatin1String("Processing Invoice: 903")), qPrintable(messages));
        } else {
            // The pass ends at the record; the one listed before it is done.
            QCOMPARE(processed, 1);
            // Unlike a refused invoice, a failed removal ends the run.
            QVERIFY(p.Cancelled());
            // 904 was imported second and is done all the same, so the list is not in the order of
            // import. 905 must not appear, although the database had no objection to it.
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("904"));
            // Bookings are checked too: ticket 0019100001 must have gone together with its
            // invoice.
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select StartingTicketNo from Booking")),
                     QStringLiteral("0019100002"));
            QCOMPARE(pending, QStringLiteral("LOCA"));
            // The record's messages are kept here as well, although its invoice was undone.
            QVERIFY2(messages.startsWith(QLatin1String("Processing Invoice: 905")), qPrintable(messages));
            // ClearPending does not empty this table, so a row left here would make it fail to
            // delete the record.
            m_dbs.Exec(engine, QStringLiteral("delete from IFKeep"));
        }
    }

    // Two workstations pass over the same pending list: a record the other
    // holds is passed over without a message and stays as it was, a record
    // gone since the list was read is passed over, and once given back the
    // held record is invoiced by the next pass, once; the other keeps it
    // with the messages it had.
    void heldRecordProcessedOnce_data() { EngineRows(); }
    void heldRecordProcessedOnce()
    {
        QFETCH(TSqlEngine, engine);
        ClearPending(engine);
        TConverterSession s(m_dbs(engine));
        // A second session on the same database plays the other workstation, with its own
        // converter and its own rights.
        TConverterSession other(m_dbs(engine));
        for (TConverterSession *c : {&s, &other}) {
            c->Session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
            c->Session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        }
        QCOMPARE(s.Converter->DMLocalInterfaceRecord().ImportFromString(
                     (BranchOneRecord("621", "LOCH1", "0016200001") + BranchOneRecord("622", "LOCH2", "0016200002") +
                      BranchOneRecord("623", "LOCH3", "0016200003"))
                         .toLatin1()),
                 3);
        // Looks up a record's key by its locator, since the database assigns the keys at import.
        auto key = [&](const char *Locator) {
            return m_dbs.Value(engine, QStringLiteral("select RecNo from Interface_Text where RecLoc=:L"),
                               {{QStringLiteral("L"), QString::fromLatin1(Locator)}})
                .toLongLong();
        };
        const qint64 held = key("LOCH1"), free = key("LOCH2");
        TDMLocalInterfaceRecord &holder = other.Converter->DMLocalInterfaceRecord();
        QString text;
        // Loading by key is what takes hold of the record. It stays held until the holder saves,
        // which happens only after the first pass.
        QVERIFY(holder.LoadInterfaceRecord(held, QDateTime(), text));
        QVERIFY(text.contains(QLatin1String("LOCH1")));
        // Logged in the other session but not saved yet, so the message is invisible to the first
        // pass and must turn up only after the save.
        holder.Log_Interface_Msg(QStringLiteral("Held Elsewhere"), 1, 0, 8, QString(), -1, -1);

        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        TIntfPendingRun run(*s.Converter, p);
        QList<qint64> seen;
        // Collects the keys reported after each record. A record that is passed over is not
        // reported, so the list shows which ones were really worked on.
        run.AfterRecord = [&seen](qint64 RecNo, bool) { seen << RecNo; };
        run.Refresh(QDateTime(), -1, true);
        // Deleted between Refresh and Run on purpose: the list still has the key, but there is no
        // row behind it any more.
        m_dbs.Exec(engine, QStringLiteral("delete from Interface_Text where RecLoc='LOCH3'"));
        // Of the three listed records one is held and one is gone; only LOCH2 is processed and
        // counted.
        QCOMPARE(run.Run(), 1);
        QCOMPARE(seen, QList<qint64>{free});
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber from Invoice")), QStringLiteral("622"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecLoc || ':' || coalesce(Process_ErrorMsg, '-') from "
                                                    "Interface_Text where IF_Type=1")),
                 QStringLiteral("LOCH1:-"));
        // Zero covers both sides: the pass wrote no message for the held record, and the holder's
        // own one is not stored yet.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Interface_Msg where Interface_LinkNo=:R"),
                             {{QStringLiteral("R"), held}}),
                 QStringLiteral("0"));

        // Given back with its message; a second pass invoices it, once.
        holder.SaveInterfaceRecords();
        // The callback goes on adding to the same list, so the keys of the first pass are taken
        // out.
        seen.clear();
        // The list is read anew; the held record got no time stamp in the first pass and therefore
        // still counts as unprocessed.
        run.Refresh(QDateTime(), -1, true);
        QCOMPARE(run.Run(), 1);
        QCOMPARE(seen, QList<qint64>{held});
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber from Invoice order by InvoiceNumber")),
                 QStringLiteral("621,622"));
        QCOMPARE(Count(engine, QStringLiteral("Interface_Text where IF_Type=1")), QStringLiteral("0"));
        // The holder's message and the one of the pass stand side by side, so neither save
        // replaced the other's.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Msg from Interface_Msg where Interface_LinkNo=:R order "
                                                    "by Msg"),
                             {{QStringLiteral("R"), held}}),
                 QStringLiteral("Held Elsewhere,Processing Invoice: 621 LOCH1 AG"));
        // A third pass finds nothing, and the two invoices below show that no record was invoiced
        // twice.
        run.Refresh(QDateTime(), -1, true);
        QCOMPARE(run.Run(), 0);
        QCOMPARE(Count(engine, QStringLiteral("Invoice")), QStringLiteral("2"));
    }

    // A Worldspan number with its prefix may pass 32 bits: 9 in front of
    // 999999999 is invoiced as 9999999999, found as a duplicate and appended
    // to by its locator, and refused as a duplicate where it cannot be.
    void prefixedTenDigitNumber_data() { EngineRows(); }
    void prefixedTenDigitNumber()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.ClearInvoices(engine);
        Defaults().WSInvoiceNumberPrepend = 9;
        TConverterSession s(m_dbs(engine));
        TIntfConverterLink link(*s.Converter);
        TAnswerPrompter prompter(true);
        TIntfProcessor p(link, prompter);
        p.StartRun();
        const QString first = Record({Header(QStringLiteral("999999999")), Booking(QStringLiteral("0014000001"))});
        // The prefix is put in front of the digits and not added to the number: 9 and 999999999
        // give 9999999999, which is above the 32-bit limit of 4294967295.
        QVERIFY2(Process(p, first, 7), qPrintable(p.LastIgnoreMsg()));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber || '/' || Branch_LinkNo from Invoice")),
                 QStringLiteral("9999999999/1"));
        TDMLocalInvoice &invoices = s.Converter->DMInvoice();
        QVERIFY(invoices.CheckDupeInvoice(QStringLiteral("S"), 1, Q_INT64_C(9999999999)));
        // The same number in another branch is no duplicate.
        QVERIFY(!invoices.CheckDupeInvoice(QStringLiteral("S"), 2, Q_INT64_C(9999999999)));
        // 9999999999 - 2 * 4294967296 = 1410065407, which is what would be left of the number in
        // 32 bits. A comparison that lost the upper bits would report a duplicate here.
        QVERIFY(!invoices.CheckDupeInvoice(QStringLiteral("S"), 1, 1410065407));

        // Reservation system 1 appends by the locator the invoice search finds.
        QVERIFY2(Process(p, Record({Header(QStringLiteral("9999999999")), Booking(QStringLiteral("0014000002"))}), 1),
                 qPrintable(p.LastIgnoreMsg()));
        QVERIFY(p.AppendRecord());
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select i.InvoiceNumber || '/' || b.StartingTicketNo from "
                                                    "Booking b join Invoice i on i.InvoiceNo=b.Invoice_LinkNo order by "
                                                    "b.StartingTicketNo")),
                 QStringLiteral("9999999999/0014000001,9999999999/0014000002"));

        // The number and locator are those of the existing invoice again, but from system 7 the
        // record is refused and not appended.
        QVERIFY(!Process(p, Record({Header(QStringLiteral("999999999")), Booking(QStringLiteral("0014000003"))}), 7));
        QCOMPARE(p.LastIgnoreMsg(), QStringLiteral("Duplicate Invoice Number: 9999999999"));
        QCOMPARE(prompter.Prompts, 0);
        // One invoice with two bookings; neither the appended nor the refused record made another.
        QCOMPARE(Count(engine, QStringLiteral("Invoice")), QStringLiteral("1"));
    }

    // A number out of range ends the pass: its record is set aside with
    // the message, the records after it are not touched.
    void pendingPassEndsOnError_data() { EngineRows(); }
    void pendingPassEndsOnError()
    {
        QFETCH(TSqlEngine, engine);
        ClearPending(engine);
        TConverterSession s(m_dbs(engine));
        s.Session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        s.Session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        // Twenty nines in the total, field 9, are more than a 64-bit integer holds; its largest
        // value, 9223372036854775807, has nineteen digits. The text cannot be read as a number,
        // and this happens while the record is being parsed.
        const QString broken = Record({Header(QStringLiteral("901"), QStringLiteral("1"), QStringLiteral("0"),
                                              QString(), QStringLiteral("LOCERR")),
                                       Booking(QStringLiteral("0019000001"),
                                               {{9, QStringLiteral("99999999999999999999")}})});
        const QString good = Record({Header(QStringLiteral("902"), QStringLiteral("1"), QStringLiteral("0"), QString(),
                                            QStringLiteral("LOCOK")),
                                     Booking(QStringLiteral("0019000002"))});
        // The splitter looks for header lines and does not read amounts, so the broken record is
        // stored like any other.
        QCOMPARE(s.Converter->DMLocalInterfaceRecord().ImportFromString((broken + good).toLatin1()), 2);
        TIntfConverterLink link(*s.Converter);
        TIntfUnattendedPrompter prompter;
        TIntfProcessor p(link, prompter);
        TIntfPendingRun run(*s.Converter, p);
        run.Refresh(QDateTime(), -1, true);
        // The record that ends the pass is not counted, whereas one refused by a check is, as in
        // pendingPass.
        QCOMPARE(run.Run(), 0);
        QVERIFY(p.Cancelled());
        QCOMPARE(Count(engine, QStringLiteral("Invoice")), QStringLiteral("0"));
        // Only the broken record has a time stamp. LOCOK is still pending without one, so a later
        // pass will list it again.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecLoc from Interface_Text where IF_Type=1 and "
                                                    "Process_TimeStamp is not null")),
                 QStringLiteral("LOCERR"));
        const QString messages = m_dbs.Texts(engine, QStringLiteral("select m.Msg from Interface_Msg m join "
                                                                    "Interface_Text t on t.RecNo=m.Interface_LinkNo "
                                                                    "where t.RecLoc='LOCERR' order by m.RecNo"));
        // The message has to name the offending text, so that a person can find the field in the
        // record.
        QVERIFY2(messages.contains(QLatin1String("99999999999999999999")), qPrintable(messages));
    }
};

QTEST_GUILESS_MAIN(tst_InterfaceProcessing)
#include "tst_InterfaceProcessing.moc"
