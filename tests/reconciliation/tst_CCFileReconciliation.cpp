/*
 * Checks the reading of client card statement files, their matching against bookings, and the
 * dialog and report built on top. Small builders lay out statement lines by column or by comma
 * field, and one shared list pairs each Visa line with the result row it must give. Invoices,
 * bookings and payments are inserted once per database engine before the first test, and the tests
 * then share them. Parser tests call the static line reader directly, while the others open a
 * session, hand the statement text to the data module as a parameter and compare the dataset it
 * returns. Expected results depend on the inserted bookings, so the statement list and the
 * inserted rows have to change together.
 */
#include "../salesreports/AgencyReportRows.h"
#include "../setup/SetupFixture.h"
#include "support/GoldenFile.h"

#include "controls/ControlErrors.h"
#include "database/permissions/KDVUserPermissions.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/reports/TDMLocalCCFileReconciliation.h"
#include "reconciliation/reports/TfmAmexRecDlg.h"
#include "reconciliation/reports/TrmCCFileReconciliation.h"
#include "reconciliation/server/TdmServerCCFileReconciliation.h"
#include "reporting/dialogs/TReportDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
using TParts = QList<QPair<int, QString>>;

// A fixed-column statement line: each text from its 1-based column, blanks between.
QString Line(const TParts &Parts)
{
    // Parts are written in list order and a later part overwrites an earlier one at the same
    // columns. The data rows below rely on this: they copy a base list and append one part to
    // change a record type, a sign or a date.
    QString s;
    for (const auto &[col, text] : Parts) {
        // Grows the line with blanks up to the end of this part, so the replace below stays inside
        // the string. For column 7 and a text of 5 the line becomes at least 11 long; a line that
        // is already longer keeps its tail.
        if (s.size() < col - 1 + text.size())
            s = s.leftJustified(col - 1 + text.size(), u' ');
        // Columns count from 1 and string positions from 0, hence the minus one. The text replaces
        // as many characters as it has, so nothing to its right shifts.
        s.replace(col - 1, text.size(), text);
    }
    return s;
}

// An "American Express KR-1022" line: 72 comma-separated fields.
QString Kr1022(const QString &Sign, const QString &Record)
{
    // Unset fields stay empty but still produce their commas, which keeps the later fields at
    // their index. The values are those the parser tests expect back: the card loses its dashes,
    // "0012345678901" splits into airline 001 and ticket 2345678901, and 123.45 becomes 12345
    // cents.
    QStringList f(72);
    f[2] = QStringLiteral("3782-822463-10005");
    f[4] = QStringLiteral("0012345678901");
    f[5] = Sign;
    f[9] = QStringLiteral("03-05-2026");
    f[15] = QStringLiteral("123.45");
    f[63] = QStringLiteral("NG/TOM");
    f[71] = Record;
    return f.join(u',');
}

// Builds the expected passenger name for layouts that return the whole fixed-width field with its
// trailing blanks. The width is the field's length in that layout, for example 13 for a name in
// columns 54 to 66 with the airline starting at 67.
QString Padded(const char *Text, int Width)
{
    return QString::fromLatin1(Text).leftJustified(Width, u' ');
}

// A Visa charge: record, card, airline, ticket, amount in cents.
QString Visa(const char *Record, const char *Card, const char *Airline, const char *Ticket, const char *Amount)
{
    // The amount is filled with zeros on the left to 11 digits, so "10000" becomes 00000010000 in
    // columns 35 to 45 and ends right before the date at 46. An empty ticket leaves columns 25 to
    // 34 blank. The name is the last part, so its length moves no other field.
    return Line({{1, QString::fromLatin1(Record)},
                 {3, QString::fromLatin1(Card)},
                 {22, QString::fromLatin1(Airline)},
                 {25, QString::fromLatin1(Ticket)},
                 {35, QString::fromLatin1(Amount).rightJustified(11, u'0')},
                 {46, QStringLiteral("260305")},
                 {52, QStringLiteral("CARD/HOLDER")}});
}

// The number stored, in several spellings, with the card payments that the test inserts. The
// second number belongs to no payment, which is what makes a charge on it a card mismatch.
const char *const kVisa = "4111111111111111";
const char *const kMaster = "5555555555554444";

// The statement of the matching tests, in file order, and what each line gives:
// "ticket/message/booking/booking amount/MCO".
struct TChargeLine
{
    // The raw line as it goes into the statement text, without a line end.
    QString Text;
    QString Row; // empty: the line is not read
};

// Row order matters: the result is compared as one string in file order, and the report test picks
// entries by index. Changing a line also changes the row count the dialog test expects, which is
// 13 for 14 lines because the last one has a record type that is not read.
QList<TChargeLine> Statement()
{
    // The first three lines bill one ticket. The second differs in amount; the third differs in
    // both card and amount and must report the card, so the card check takes precedence. Ticket
    // 1000000002 was paid by check and 1000000010 belongs to agency 2, so both count as not found.
    // Ticket 1000000004 is a refund of -2500: the credit record 11 finds it, the charge record 10
    // for the same 2500 does not. The 890 lines for 5000000005 and 5000000007 resolve to the MCO
    // booking on the ticket's invoice, whereas 1900000009 resolves to its own booking.
    return {
        {Visa("10", kVisa, "014", "1000000001", "10000"), "1000000001//2001/10000/"},
        {Visa("10", kVisa, "014", "1000000001", "9000"), "1000000001/Different Ticket Amount/2001/10000/"},
        {Visa("10", kMaster, "014", "1000000001", "9000"), "1000000001/Different CC Number/2001/10000/"},
        {Visa("10", kVisa, "014", "1000000099", "10000"), "1000000099/Ticket Not Found//0/"},
        {Visa("10", kVisa, "014", "1000000002", "4000"), "1000000002/Ticket Not Found//0/"},
        {Visa("10", kVisa, "   ", "HTL0000001", "5000"), "HTL0000001//2003/5000/"},
        {Visa("11", kVisa, "014", "1000000004", "2500"), "1000000004//2004/-2500/"},
        {Visa("10", kVisa, "014", "1000000004", "2500"), "1000000004/Ticket Not Found//0/"},
        {Visa("10", kVisa, "890", "5000000005", "7500"), "5000000005//2006/7500/8900000006"},
        {Visa("10", kVisa, "890", "5000000007", "7500"), "5000000007/Different Form-Of-Payment/2008/7500/8900000008"},
        {Visa("10", kVisa, "890", "1900000009", "100"), "1900000009//2009/100/"},
        {Visa("10", kVisa, "014", "1000000010", "10000"), "1000000010/Ticket Not Found//0/"},
        {Visa("10", kVisa, "014", "", "10000"), "/Ticket Not Found//0/"},
        {Visa("20", kVisa, "014", "1000000001", "10000"), QString()},
    };
}

// Flattens the dataset to the notation of the expected rows, with a slash between fields and a bar
// between records, so one comparison covers content, order and count. An empty dataset gives an
// empty string. The cursor moves through the whole set and is put back on the first record for the
// caller.
QString Rows(TClientDataSet &Ds)
{
    QStringList out;
    for (Ds.First(); !Ds.Eof(); Ds.Next()) {
        // Reads by field name and as text, so a null booking number of an unmatched charge comes
        // out empty, as in "1000000099/Ticket Not Found//0/".
        auto text = [&Ds](const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name))->AsString(); };
        out << QStringList{text("TicketNo"), text("ExceptionMsg"), text("BookingNo"), text("BookingAmt"), text("MCONo")}
                   .join(u'/');
    }
    Ds.First();
    return out.join(u'|');
}
} // namespace

// Card statement files of the nine layouts read field by field, each charge
// matched with its card-paid booking on each engine (the card compared after
// deciphering, never returned in full), and the reconciliation dialog and
// report.
class tst_CCFileReconciliation : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Holds the statement files the dialog tests write; the directory and its contents are removed
    // when the test object is destroyed.
    QTemporaryDir m_dir;

    // Agency 1: ARC bookings paid by client card (pay method 3) and one by
    // check, a hotel booking found by its confirmation number, a refund, two
    // MCO invoices (one MCO without a payment) and a "19" ticket on the
    // first MCO's invoice. Agency 2: a booking of a ticket number the
    // statement also bills.
    void Fill(TSqlEngine E)
    {
        // A session is opened here for its database module, whose masking and encryption produce
        // the card columns of the payments. The inserts themselves go through the test databases.
        TSetupSession s(m_dbs(E), 1);
        TBaseDatabaseDataModule &db = *s.Database;
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        const struct
        {
            // The invoice number doubles as the key. Invoice 3004 has type R because it carries
            // the refund booking; the others are sales.
            int Invoice, Agency;
            const char *Type;
        } invoices[] = {{3001, 1, "S"}, {3002, 1, "S"}, {3003, 1, "S"}, {3004, 1, "R"},
                        {3005, 1, "S"}, {3007, 1, "S"}, {3010, 2, "S"}};
        // Invoices go in first, since the bookings and payment details below refer to them by
        // number.
        for (const auto &i : invoices)
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, InvoiceType_LinkCode, "
                                "Branch_LinkNo) values (:N, :A, :NUM, :T, 1)"),
                 {{"N", i.Invoice}, {"NUM", i.Invoice}, {"A", i.Agency}, {"T", QString::fromLatin1(i.Type)}});
        const struct
        {
            // Bookings 2005, 2006 and 2009 share invoice 3005, which is how a charge on ticket
            // 5000000005 reaches the MCO 8900000006. Bookings 2007 and 2008 form the same pair on
            // invoice 3007.
            int Booking, Agency, Invoice;
            const char *SubmitTo, *Ticket, *Confirm;
            // In cents, as in the statement lines: 10000 stands for 100.00. For the MCO cases the
            // statement bills 7500, the fare of the MCO booking and not the 30000 or 20000 of the
            // ticket.
            qint64 Fare;
            const char *PaidByCC, *ValidAL;
            int Method; // 0: no payment
            // One card number in three spellings: followed by a slash and more text, grouped with
            // blanks, and plain. The statement carries the plain digits and must match each of
            // them, so the spellings are part of the test.
            const char *Card;
        } bookings[] = {
            {2001, 1, 3001, "A", "1000000001", "", 10000, "Y", "", 3, "4111111111111111/1228"},
            {2002, 1, 3002, "A", "1000000002", "", 4000, "N", "", 1, ""},
            {2003, 1, 3003, "S", "", "HTL0000001", 5000, "Y", "", 3, "4111 1111 1111 1111"},
            {2004, 1, 3004, "A", "1000000004", "", -2500, "Y", "", 3, "4111111111111111"},
            {2005, 1, 3005, "A", "5000000005", "", 30000, "Y", "", 3, "4111111111111111"},
            {2006, 1, 3005, "A", "8900000006", "", 7500, "Y", "XD", 3, "4111111111111111"},
            {2007, 1, 3007, "A", "5000000007", "", 20000, "Y", "", 3, "4111111111111111"},
            {2008, 1, 3007, "A", "8900000008", "", 7500, "Y", "XD", 0, ""},
            {2009, 1, 3005, "A", "1900000009", "", 100, "Y", "", 3, "4111111111111111"},
            {2010, 2, 3010, "A", "1000000010", "", 10000, "Y", "", 3, "4111111111111111"},
        };
        for (const auto &b : bookings) {
            exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, SubmitTo_LinkCode, "
                                "StartingTicketNo, ConfirmNo, TotalFare, ClientPaidByCC, ValidAL) values (:N, :A, :I, :S, "
                                ":T, :C, :F, :P, :V)"),
                 {{"N", b.Booking}, {"A", b.Agency}, {"I", b.Invoice}, {"S", QString::fromLatin1(b.SubmitTo)},
                  {"T", QString::fromLatin1(b.Ticket)}, {"C", QString::fromLatin1(b.Confirm)}, {"F", b.Fare},
                  {"P", QString::fromLatin1(b.PaidByCC)}, {"V", QString::fromLatin1(b.ValidAL)}});
            // Leaves booking 2008 without payment rows although it is flagged as paid by card.
            // That combination is what gives "Different Form-Of-Payment".
            if (!b.Method)
                continue;
            const QString card = QString::fromLatin1(b.Card);
            // The card is stored twice, masked in CkCCNo and encrypted in CkCCNoEncrypt. The
            // masked text does not hold the full number, so a comparison has to start from the
            // encrypted column. For the check payment both are derived from an empty string.
            exec(QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount, "
                                "PaymentDate, CkCCNo, CkCCNoEncrypt, CCDataMasked) values (:N, :A, 1, :M, :AM, :D, :K, :E, "
                                "'N')"),
                 {{"N", b.Booking + 5000}, {"A", b.Agency}, {"M", b.Method}, {"AM", b.Fare},
                  {"D", QDateTime(QDate(2026, 3, 1), QTime(0, 0))}, {"K", db.MaskNo(card, true)},
                  {"E", db.EncryptParam(card)}});
            // Ties the payment to its booking and invoice; without this row the booking has no
            // link to a card. Payment and detail keys are the booking number plus 5000, so booking
            // 2001 has payment 7001, and unique bookings give unique keys.
            exec(QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                "Booking_LinkNo, ProfileType_LinkCode, Amount) values (:N, :A, :P, :I, :B, 'C', :AM)"),
                 {{"N", b.Booking + 5000}, {"A", b.Agency}, {"P", b.Booking + 5000}, {"I", b.Invoice},
                  {"B", b.Booking}, {"AM", b.Fare}});
        }
    }

    // Opens a session on the given database and sets the right to see full card numbers
    // explicitly, so a test does not depend on stored permissions. Passing false gives the session
    // the denial tests need. The caller must keep it alive while a data module or dialog uses its
    // connection.
    static std::unique_ptr<TSetupSession> Session(TTestDatabase &Db, bool ViewRight = true)
    {
        auto s = std::make_unique<TSetupSession>(Db, 1);
        s->Database->KDVUserPermissions().EnableViewFullCCNo = ViewRight;
        return s;
    }

    // Runs one reconciliation without the dialog: prepare, fill the parameters, run. The statement
    // travels as text in CCFileData, and no file named "statement.txt" is created. When the run
    // raises, the module is destroyed on the way out and the caller receives nothing, which tests
    // confirm by finding their pointer still empty.
    static std::unique_ptr<TDMLocalCCFileReconciliation> Run(TSetupSession &S, int CCType, int IncItems,
                                                             const QString &Data)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalCCFileReconciliation>(S.Connection.get());
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("CCType")).SetAsInteger(CCType);
        p.ParamByName(QStringLiteral("IncItems")).SetAsInteger(IncItems);
        p.ParamByName(QStringLiteral("CCFileName")).SetAsString(QStringLiteral("statement.txt"));
        p.ParamByName(QStringLiteral("CCFileData")).SetAsString(Data);
        dm->RunQuery();
        return dm;
    }

    // Truncating lets each engine's pass write the same file name again without leftovers from a
    // longer file. The file is flushed and closed when the QFile goes out of scope, so the
    // returned path can be read at once.
    QString WriteFile(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = m_dir.filePath(Name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(Bytes);
        return path;
    }

    // Includes the lines whose expected row is empty, so the reader has to skip them itself. The
    // text ends with a line break, and that must not yield an extra row.
    static QString StatementText()
    {
        QStringList lines;
        for (const TChargeLine &l : Statement())
            lines << l.Text;
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }

    static std::unique_ptr<TfmAmexRecDlg> Dialog(TSetupSession &S)
    {
        return AgencyReportRows::OpenDialog<TfmAmexRecDlg>(S, 89);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Sets date and decimal format for the whole process, because expected texts such as
        // "340.00" in the report would otherwise follow the settings of the machine. This happens
        // before databases or sessions are created.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        us.DecimalSeparator = u'.';
        TFormatSettings::SetCurrent(us);
        m_dbs.Create(QStringLiteral("ccfilerec"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase()
    {
        // The dialog tests clear this connection as their last step, but a failed check returns
        // from a test early and skips it. Clearing it here covers that case before the databases
        // go away.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    void parseLine_data()
    {
        // The column names must match those fetched in parseLine. For a line that is not read the
        // expected outputs are empty strings, zero and a null date, so the parser has to reset its
        // results and not merely return false.
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("passenger");
        QTest::addColumn<QString>("airline");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QDate>("date");
        const QDate march5(2026, 3, 5);
        // The card number does not stand in one place in this layout. It is put together from the
        // digit 1, the airline 001, and the parts 12345, 67890 and 1, giving 100112345678901.
        const QString uatp = Line({{1, "12345"}, {7, "67890"}, {13, "1"}, {15, "3"}, {34, "20260305"}, {45, "001"},
                                   {48, "2345678901"}, {113, "SMITH/JOHN"}, {159, "0000000012345"}});
        QTest::newRow("0 AA UATP") << 0 << uatp << true << "2345678901" << "100112345678901" << Padded("SMITH/JOHN", 20)
                                   << "001" << qint64(12345) << march5;
        // Position 14 counted from zero is column 15, the record type. Changing the 3 to a 2 is
        // enough for the line to be skipped.
        QTest::newRow("0 AA UATP, other record") << 0 << QString(uatp).replace(14, 1, u'2') << false << "" << ""
                                                 << "" << "" << qint64(0) << QDate();
        // Carries a card number in columns 22, 27 and 34 alone. The next row adds a second one at
        // 247, 252 and 259 and expects that one to win; without it the parser falls back to the
        // number given here. The date is written month, day, year.
        const TParts disk{{22, "9999"},       {27, "888888"},   {34, "77777"},    {67, "014"},
                          {70, "1234567890"}, {106, "00000012345"}, {207, "DOE/JANE"}, {296, "030526"}};
        QTest::newRow("1 American Express Disk")
            << 1 << Line(TParts(disk) << qMakePair(247, QStringLiteral("3782")) << qMakePair(252, QStringLiteral("822463"))
                                      << qMakePair(259, QStringLiteral("10005")))
            << true << "1234567890" << "378282246310005" << Padded("DOE/JANE", 20) << "014" << qint64(12345) << march5;
        QTest::newRow("1 American Express Disk, second card place")
            << 1 << Line(disk) << true << "1234567890" << "999988888877777" << Padded("DOE/JANE", 20) << "014"
            << qint64(12345) << march5;
        QTest::newRow("1 American Express Disk, a header line is read too")
            << 1 << "HEADER" << true << "" << "" << "" << "" << qint64(0) << QDate();
        // The name has blanks on both sides because this layout returns it trimmed, unlike those
        // that expect a padded name. The date here is day, month, year, so 050326 is 5 March.
        const TParts file{{1, "1"},      {25, "050326"},     {36, "3782"}, {41, "822463"},
                          {48, "10005"}, {69, "001"},        {72, "2345678901"},
                          {175, "  ROE/RICHARD      "}};
        // The last character of the amount is a letter that stands for a digit: D is 4, so
        // 00000123D reads as 1234 cents.
        QTest::newRow("2 American Express File")
            << 2 << Line(TParts(file) << qMakePair(88, QStringLiteral("00000123D"))) << true << "2345678901"
            << "378282246310005" << "ROE/RICHARD" << "001" << qint64(1234) << march5;
        // M also stands for 4 but marks a negative value, and there is a leading minus as well.
        // The result must still be +1234.
        QTest::newRow("2 American Express File, never negative")
            << 2 << Line(TParts(file) << qMakePair(88, QStringLiteral("-0000123M"))) << true << "2345678901"
            << "378282246310005" << "ROE/RICHARD" << "001" << qint64(1234) << march5;
        QTest::newRow("2 American Express File, other record")
            << 2 << Line(TParts(file) << qMakePair(1, QStringLiteral("2"))) << false << "" << "" << "" << ""
            << qint64(0) << QDate();
        // The amount is split: ten digits at column 31 and a final character at column 41 appended
        // by each row. With 5 it is 12345; with an opening brace, which stands for 0, it is 12340.
        // The record type in columns 1 to 3 decides the sign, so 186 gives -12340.
        const TParts diners14{{4, "36000000000008"}, {25, "050326"}, {31, "0000001234"}, {54, "LEE/ANN"},
                              {67, "006"},           {70, "0061234567"}};
        QTest::newRow("3 Diner's Club 14-Digit 183")
            << 3 << Line(TParts(diners14) << qMakePair(1, QStringLiteral("183")) << qMakePair(41, QStringLiteral("5")))
            << true << "0061234567" << "36000000000008" << Padded("LEE/ANN", 13) << "006" << qint64(12345) << march5;
        QTest::newRow("3 Diner's Club 14-Digit 186 is a credit")
            << 3 << Line(TParts(diners14) << qMakePair(1, QStringLiteral("186")) << qMakePair(41, QStringLiteral("{")))
            << true << "0061234567" << "36000000000008" << Padded("LEE/ANN", 13) << "006" << qint64(-12340) << march5;
        // Record 185 has its date in columns 24 to 29. The part written at 24 is seven characters
        // long, so columns 25 to 30 hold 503260, and a reader using the usual place would not get
        // 5 March. The amount at 31 is untouched.
        QTest::newRow("3 Diner's Club 14-Digit, date one column earlier")
            << 3
            << Line(TParts(diners14) << qMakePair(1, QStringLiteral("185")) << qMakePair(24, QStringLiteral("0503260"))
                                     << qMakePair(41, QStringLiteral("5")))
            << true << "0061234567" << "36000000000008" << Padded("LEE/ANN", 13) << "006" << qint64(12345) << march5;
        QTest::newRow("3 Diner's Club 14-Digit, other record")
            << 3 << Line(TParts(diners14) << qMakePair(1, QStringLiteral("184"))) << false << "" << "" << "" << ""
            << qint64(0) << QDate();
        // The card is again assembled: 1, the airline 006, 12345 from column 1 and 678901 from
        // column 76 give 100612345678901. Column 6 is the record type, 1 for a charge and 2 for a
        // credit.
        const TParts dl{{1, "12345"}, {7, "260305"}, {19, "000012345"}, {28, "006"}, {31, "0061234567"},
                        {55, "KIM/SOO"}, {76, "678901"}};
        QTest::newRow("4 DL UATP") << 4 << Line(TParts(dl) << qMakePair(6, QStringLiteral("1"))) << true << "0061234567"
                                   << "100612345678901" << Padded("KIM/SOO", 20) << "006" << qint64(12345) << march5;
        // The letters land on the month, making the date 26AB05. This layout is lenient: the line
        // is still read with its amount, and the date alone stays null.
        QTest::newRow("4 DL UATP credit, bad date")
            << 4
            << Line(TParts(dl) << qMakePair(6, QStringLiteral("2")) << qMakePair(9, QStringLiteral("AB")))
            << true << "0061234567" << "100612345678901" << Padded("KIM/SOO", 20) << "006" << qint64(-12345) << QDate();
        QTest::newRow("4 DL UATP, other record") << 4 << Line(TParts(dl) << qMakePair(6, QStringLiteral("3"))) << false
                                                 << "" << "" << "" << "" << qint64(0) << QDate();
        // Record 10 is a charge, while 11 and 61 are credits. The expected sign is taken from the
        // second digit, which is 0 for the charge alone.
        for (const char *record : {"10", "11", "61"})
            QTest::newRow(qPrintable(QStringLiteral("5 Visa %1").arg(QLatin1String(record))))
                << 5 << Visa(record, kVisa, "014", "0141234567", "12345") << true << "0141234567" << kVisa
                << "CARD/HOLDER" << "014" << qint64(record[1] == '0' ? 12345 : -12345) << march5;
        QTest::newRow("5 Visa, other record") << 5 << Visa("20", kVisa, "014", "0141234567", "12345") << false << ""
                                              << "" << "" << "" << qint64(0) << QDate();
        // As in the 14-digit layout the last amount digit is a separate character, here at column
        // 45, but the letter also carries the sign. E gives +5 and N gives 5 with a minus, so 1234
        // followed by N is -12345. The record type sits far right at column 245, and a shorter
        // line is therefore not read.
        const TParts diners16{{4, "3600000000000008"}, {25, "050326"}, {31, "00000000001234"}, {54, "WU/LI"},
                              {83, "006"},             {86, "0061234567"}, {245, "01"}};
        QTest::newRow("6 Diner's Club 16-Digit")
            << 6 << Line(TParts(diners16) << qMakePair(45, QStringLiteral("E"))) << true << "0061234567"
            << "3600000000000008" << Padded("WU/LI", 29) << "006" << qint64(12345) << march5;
        QTest::newRow("6 Diner's Club 16-Digit, J-R is a credit")
            << 6 << Line(TParts(diners16) << qMakePair(45, QStringLiteral("N"))) << true << "0061234567"
            << "3600000000000008" << Padded("WU/LI", 29) << "006" << qint64(-12345) << march5;
        QTest::newRow("6 Diner's Club 16-Digit, other record")
            << 6 << Line(TParts(diners16) << qMakePair(245, QStringLiteral("02"))) << false << "" << "" << "" << ""
            << qint64(0) << QDate();
        QTest::newRow("7 American Express KR-1022")
            << 7 << Kr1022("1", "01") << true << "2345678901" << "378282246310005" << "NG/TOM" << "001" << qint64(12345)
            << march5;
        QTest::newRow("7 American Express KR-1022 credit")
            << 7 << Kr1022("2", "02") << true << "2345678901" << "378282246310005" << "NG/TOM" << "001"
            << qint64(-12345) << march5;
        QTest::newRow("7 American Express KR-1022, other record")
            << 7 << Kr1022("1", "03") << false << "" << "" << "" << "" << qint64(0) << QDate();
        // The amount is left-aligned here and followed by blanks up to the date at column 46, and
        // it must still read as 12345. Column 95 tells a charge from a credit, and an airline of
        // 000 makes the parser skip the line.
        const TParts master{{1, "2"},          {2, kMaster},  {21, "001"},        {24, "2345678901"},
                            {35, "12345"},     {46, "260305"}, {52, "ABE/KOBO"}, {95, "1"}};
        QTest::newRow("8 Mastercard") << 8 << Line(master) << true << "2345678901" << kMaster << Padded("ABE/KOBO", 20)
                                      << "001" << qint64(12345) << march5;
        QTest::newRow("8 Mastercard credit")
            << 8 << Line(TParts(master) << qMakePair(95, QStringLiteral("6"))) << true << "2345678901" << kMaster
            << Padded("ABE/KOBO", 20) << "001" << qint64(-12345) << march5;
        QTest::newRow("8 Mastercard, airline 000")
            << 8 << Line(TParts(master) << qMakePair(21, QStringLiteral("000"))) << false << "" << "" << "" << ""
            << qint64(0) << QDate();
        QTest::newRow("9 no such layout") << 9 << uatp << false << "" << "" << "" << "" << qint64(0) << QDate();
    }
    void parseLine()
    {
        QFETCH(int, layout);
        QFETCH(QString, line);
        QString ticket, card, passenger, airline;
        // Starts at -1 so that an expected 0 proves the parser assigned the amount even for a line
        // it rejects.
        qint64 amount = -1;
        QDateTime date;
        QTEST(TdmServerCCFileReconciliation::ParseCCFileLine(layout, line, ticket, card, passenger, airline, amount, date),
              "read");
        QTEST(ticket, "ticket");
        QTEST(card, "card");
        QTEST(passenger, "passenger");
        QTEST(airline, "airline");
        QTEST(amount, "amount");
        QTEST(date.date(), "date");
    }

    void lenientDate_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QDate>("date");
        QTest::newRow("two-digit year") << "26" << "03" << "05" << QDate(2026, 3, 5);
        QTest::newRow("four-digit year") << "2025" << "12" << "31" << QDate(2025, 12, 31);
        QTest::newRow("no such day") << "26" << "02" << "30" << QDate();
        QTest::newRow("letters") << "2X" << "03" << "05" << QDate();
        QTest::newRow("blank") << "  " << "  " << "  " << QDate();
    }
    void lenientDate()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        // Starts from a valid date, so a null result shows that bad input clears the variable and
        // does not leave the old value standing.
        QDateTime date = QDateTime::currentDateTime();
        TdmServerCCFileReconciliation::EncodeCCFileDate(year, month, day, date);
        QTEST(date.date(), "date");
    }

    // A strict date that is not all digits ends the whole request, naming the line.
    void strictDate_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("line");
        // Uses the three layouts that are strict about dates. The bad characters are a letter O in
        // place of a zero, a blank and an x, each in an otherwise plausible date.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " Diner's Club 14-Digit")
                << e << 3 << Line({{1, "183"}, {4, "36000000000008"}, {25, "05O326"}, {31, "00000012345"}});
            QTest::newRow(n + " Diner's Club 16-Digit")
                << e << 6 << Line({{4, "3600000000000008"}, {25, "0503 6"}, {31, "000000000012345"}, {245, "01"}});
            QTest::newRow(n + " Mastercard")
                << e << 8 << Line({{1, "2"}, {2, kMaster}, {21, "001"}, {24, "2345678901"}, {46, "2603x5"}});
        }
    }
    void strictDate()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, layout);
        QFETCH(QString, line);
        QString t, c, p, a;
        qint64 amount = 0;
        QDateTime date;
        // The parser raises its own exception type without knowing a line number. The number in
        // the message checked below is added by the run that goes through the file.
        QVERIFY_THROWS_EXCEPTION(ECCFileDateError,
                                 TdmServerCCFileReconciliation::ParseCCFileLine(layout, line, t, c, p, a, amount, date));
        auto s = Session(m_dbs(engine));
        std::unique_ptr<TDMLocalCCFileReconciliation> dm;
        const QString raised = RaisedText([&] { dm = Run(*s, layout, 0, line + QStringLiteral("\r\n") + line); });
        QVERIFY2(raised.startsWith(QStringLiteral("Invalid Date on Line 1: '")), qPrintable(raised));
        QVERIFY(!dm);
    }

    // An amount beyond any charge ends the request naming its line, as a bad
    // date does; the lines before it do not hide it.
    void amountOutOfRange_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("amount");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The first amount is too large for a signed 64-bit number even in whole units. The
            // second, about 1e18, still fits below the limit of about 9.2e18 but overflows once
            // multiplied by 100 for cents, so the range must be checked for the converted value
            // too.
            QTest::newRow(n + " past 64 bits") << e << QStringLiteral("99999999999999999999.99");
            QTest::newRow(n + " past 64 bits in cents") << e << QStringLiteral("999999999999999999");
        }
    }
    void amountOutOfRange()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, amount);
        QString bad = Kr1022(QStringLiteral("1"), QStringLiteral("01"));
        // The amount is field 15 and holds a point but no comma, so splitting and joining keeps
        // the 72 fields in place.
        QStringList fields = bad.split(u',');
        fields[15] = amount;
        bad = fields.join(u',');
        QString t, c, p, a;
        qint64 cents = 0;
        QDateTime date;
        QVERIFY_THROWS_EXCEPTION(ECCFileAmountError,
                                 TdmServerCCFileReconciliation::ParseCCFileLine(7, bad, t, c, p, a, cents, date));
        auto s = Session(m_dbs(engine));
        std::unique_ptr<TDMLocalCCFileReconciliation> dm;
        const QString good = Kr1022(QStringLiteral("1"), QStringLiteral("01"));
        const QString raised =
            RaisedText([&] { dm = Run(*s, 7, 0, good + QStringLiteral("\r\n") + bad + QStringLiteral("\r\n") + good); });
        QVERIFY2(raised.startsWith(QStringLiteral("Invalid Amount on Line 2: '")), qPrintable(raised));
        QVERIFY(!dm);
    }

    void matching_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("incItems");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " all") << e << 0;
            QTest::newRow(n + " exceptions only") << e << 1;
            QTest::newRow(n + " valid only") << e << 2;
            // A value outside 0 to 2 selects nothing. The expected list stays empty and so does
            // the dataset, with no error raised.
            QTest::newRow(n + " anything else") << e << 3;
        }
    }
    void matching()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, incItems);
        QStringList want;
        for (const TChargeLine &l : Statement()) {
            if (l.Row.isEmpty())
                continue;
            // The message is the second slash-separated part of the expected row, and an empty one
            // marks a valid match. Of the 13 rows read, 8 are exceptions and 5 are valid, so the
            // two filters together give the full list.
            const bool exception = !l.Row.section(u'/', 1, 1).isEmpty();
            if (incItems == 0 || (incItems == 1 && exception) || (incItems == 2 && !exception))
                want << l.Row;
        }
        auto s = Session(m_dbs(engine));
        auto dm = Run(*s, 5, incItems, StatementText());
        TClientDataSet &rows = *dm->GetMainQueryDataset();
        QCOMPARE(Rows(rows), want.join(u'|'));
        // The statement's card number comes back masked, always.
        const QString masked = s->Database->MaskNo(QString::fromLatin1(kVisa), true);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString cc = rows.FieldByName(QStringLiteral("CCNo"))->AsString();
            QVERIFY2(cc == masked || cc == s->Database->MaskNo(QString::fromLatin1(kMaster), true), qPrintable(cc));
            // A guard that does not depend on the masking function: even if the mask were to
            // change, this leading run of Visa digits may not appear.
            QVERIFY(!cc.contains(QStringLiteral("411111111111")));
            QCOMPARE(rows.FieldByName(QStringLiteral("TransDate"))->AsDateTime().date(), QDate(2026, 3, 5));
        }
        // Checked after the loop because it must hold for an empty result as well, as in the
        // "anything else" case. Large booking numbers need the 64-bit type.
        QCOMPARE(rows.FieldByName(QStringLiteral("BookingNo"))->DataType(), ftLargeint);
    }

    // Every line of the disk layout is read: its header gives a row.
    void diskHeader_data() { EngineRows(); }
    void diskHeader()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(m_dbs(engine));
        // The card parts join to 15 digits, 411111111111111, one short of the Visa number. Ticket
        // and amount agree with booking 2001, which leaves the card as the one difference.
        const QString charge = Line({{22, "4111"},         {27, "111111"}, {34, "11111"},     {67, "014"},
                                     {70, "1000000001"}, {106, "10000"}, {207, "CARD/HOLDER"}, {296, "0305xx"}});
        // One line ends with CR LF and the other with LF alone; both have to be taken as line
        // ends.
        auto dm = Run(*s, 1, 0, QStringLiteral("HEADER RECORD\r\n") + charge + QStringLiteral("\n"));
        TClientDataSet &rows = *dm->GetMainQueryDataset();
        // A date that is no date leaves TransDate null; the row stays. The
        // fifteen digits of this layout are not the booking's Visa number.
        QCOMPARE(Rows(rows), QStringLiteral("/Ticket Not Found//0/|1000000001/Different CC Number/2001/10000/"));
        rows.Last();
        QVERIFY(rows.FieldByName(QStringLiteral("TransDate"))->IsNull());
    }

    // Deciphering bookings' numbers needs the right to see them.
    void noRight_data() { EngineRows(); }
    void noRight()
    {
        QFETCH(TSqlEngine, engine);
        // The same statement gives 13 rows in the matching test, so the missing right is the one
        // reason for the denial here.
        auto s = Session(m_dbs(engine), false);
        QCOMPARE(RaisedText([&] { Run(*s, 5, 0, StatementText()); }),
                 QStringLiteral("Access Denied, User Permission Setting"));
    }

    void dialog_data() { EngineRows(); }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(m_dbs(engine));
        auto dlg = Dialog(*s);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Client Credit Card Reconciliation"));
        // The list positions equal the layout numbers of the parser: 1 is this default and 5 is
        // Visa, which is why the test can select a layout by index further down.
        QCOMPARE(dlg->ComboBoxCCType->currentText(), QStringLiteral("American Express Disk"));
        QCOMPARE(dlg->ComboBoxIncItems->currentText(), QStringLiteral("Exceptions Only"));
        QString msg;
        // The dialog refuses batch use without giving a reason, so the message must stay empty.
        QVERIFY(!dlg->OkToBatch(msg));
        QVERIFY(msg.isEmpty());

        // No file: a message and no run.
        QStringList shown;
        // Catches the error message in place of a message box that would block the test. The
        // handler refers to a local list, so the previous one is put back before that list goes
        // out of scope.
        const ControlErrors::THandler old =
            ControlErrors::SetHandler([&](QWidget *, const QString &Message) { shown << Message; });
        dlg->EditFileName->setText(m_dir.filePath(QStringLiteral("missing.txt")));
        QVERIFY(!dlg->Validate());
        QCOMPARE(shown, QStringList{QStringLiteral("Specified CC File Not Found.")});
        ControlErrors::SetHandler(old);

        // The file as written: Windows-1252, NUL bytes dropped.
        QByteArray bytes = StatementText().toLatin1();
        // The length of 10 is given explicitly because the NUL byte would otherwise end the text
        // after the slash. Byte DC is the U with umlaut in Windows-1252. The name is the last
        // field of the line, so its changed length moves nothing else.
        bytes.replace("CARD/HOLDER", QByteArray("M\xdcLLER/\0JO", 10));
        const QString path = WriteFile(QStringLiteral("visa.txt"), bytes);
        dlg->ComboBoxCCType->setCurrentIndex(5);
        dlg->ComboBoxIncItems->setCurrentIndex(0);
        dlg->EditFileName->setText(path);
        // Follows the order a user's run takes: validate the inputs, pass them to the query
        // parameters, then run. The dataset is read from the dialog's own data module.
        QVERIFY(dlg->Validate());
        dlg->PrepareQuery();
        dlg->CCFileReconciliationDM().RunQuery();
        TClientDataSet &rows = *dlg->CCFileReconciliationDM().GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 13);
        QCOMPARE(rows.FieldByName(QStringLiteral("PassengerName"))->AsString(), QStringLiteral("M\u00dcLLER/JO"));

        QString title, sub;
        // With no subtitle entered, the card type, file name and item choice form the subtitle.
        // Once the user enters one, it takes that place and the file name and item choice move
        // behind the title. The file name appears without its directory.
        dlg->Titles(title, sub);
        QCOMPARE(title, QStringLiteral("Visa Reconciliation Report"));
        QCOMPARE(sub, QStringLiteral("(Visa, visa.txt, All)"));
        dlg->EditSubTitle->setText(QStringLiteral("March"));
        dlg->Titles(title, sub);
        QCOMPARE(title, QStringLiteral("Visa Reconciliation Report (visa.txt, All)"));
        QCOMPARE(sub, QStringLiteral("March"));

        // Reset leaves the included items and the subtitle alone.
        dlg->Reset(false);
        QVERIFY(dlg->EditFileName->text().isEmpty());
        QCOMPARE(dlg->ComboBoxCCType->currentIndex(), 1);
        QCOMPARE(dlg->ComboFormat->currentIndex(), 0);
        QCOMPARE(dlg->ComboBoxIncItems->currentIndex(), 0);
        QCOMPARE(dlg->EditSubTitle->text(), QStringLiteral("March"));

        // Nothing selected: no empty report.
        dlg->ComboBoxCCType->setCurrentIndex(6);
        dlg->EditFileName->setText(path);
        QCOMPARE(RaisedText([&] { dlg->GenerateReport(true); }), QStringLiteral("Record Not Found."));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void dialogNoRight_data() { EngineRows(); }
    void dialogNoRight()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(m_dbs(engine), false);
        auto dlg = Dialog(*s);
        QVERIFY(dlg);
        // The file exists, so the missing-file message cannot come first. Its content does not
        // matter, because the right is already checked while validating, before a query runs.
        dlg->EditFileName->setText(WriteFile(QStringLiteral("any.txt"), "x"));
        QCOMPARE(RaisedText([&] { dlg->Validate(); }), QStringLiteral("Access Denied, User Permission Setting"));
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void report()
    {
        // One engine is enough here, since the matching tests already compare the rows on each
        // engine and this test looks at the printed layout.
        const TSqlEngine engine = TestDatabases::Engines().first();
        auto s = Session(m_dbs(engine));
        QStringList lines;
        // Picks a valid match, a different amount, an MCO match and a different form of payment.
        // Their statement amounts of 100.00, 90.00, 75.00 and 75.00 add up to the 340.00 looked
        // for below.
        for (int i : {0, 1, 8, 9})
            lines << Statement().at(i).Text;
        auto dm = Run(*s, 5, 0, lines.join(QStringLiteral("\r\n")));
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("reconciliation"), QStringLiteral("CCFileRec.txt"),
            [&] {
                auto r = std::make_unique<TrmCCFileReconciliation>();
                // The report gets a plain pointer and does not own the module, so dm has to
                // outlive the report check.
                r->DMLocalCCFileReconciliation = dm.get();
                r->Orientation = TPrinterOrientation::poLandscape;
                r->ReportTitle = QStringLiteral("Visa Reconciliation Report");
                r->ReportSubTitle = QStringLiteral("(Visa, visa.txt, All)");
                return r;
            },
            {QStringLiteral("Count = 4"), QStringLiteral("8900000006"),
             QStringLiteral("Different Ticket Amount"), QStringLiteral("340.00")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

// Supplies the main function with an application object, which the dialog and report widgets need.
// The include after it is required because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(tst_CCFileReconciliation)
#include "tst_CCFileReconciliation.moc"
