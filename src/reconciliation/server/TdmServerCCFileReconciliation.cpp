/*
 * Reads a card company's statement line by line, looks up the booking behind each charge and lists
 * where the two agree or differ. GetData has ParseCCFileLine cut each line by the layout of
 * CCType, then searches by ticket number, by confirmation number or, for an MCO charge, through
 * the invoice. Amounts are signed cents, and the sign decides which type of invoice is searched.
 * The first difference found becomes the row's message, and IncItems selects the rows returned. An
 * unreadable amount, or non-digits in a strictly read date, stops the whole run with the line
 * number, while other bad dates leave the field empty.
 */
#include "reconciliation/server/TdmServerCCFileReconciliation.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/CreditCardFuncs.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/text/ParseStr.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"

#include <QRegularExpression>

#include <cmath>

VESKO_REGISTER_SERVER_MODULE(TdmServerCCFileReconciliation)

namespace
{
// Columns From..To of the line, 1-based and inclusive; what exists of them.
QString Cols(const QString &Line, int From, int To)
{
    if (From > Line.size())
        return QString();
    // Columns 45 to 47 become mid(44, 3). On a line cut short the rest is returned without error:
    // columns 8 to 12 of a ten-character line give its last three.
    return Line.mid(From - 1, To - From + 1);
}

// Past the end it gives a null character, which equals none of the record marks, so a line too
// short to have its mark is skipped.
QChar Col(const QString &Line, int At)
{
    return At <= Line.size() ? Line.at(At - 1) : QChar();
}

// For amounts already written in cents. The conversion error is turned into ECCFileAmountError, so
// that GetData can tell it from a date error and add the line number.
qint64 WholeCents(const QString &Text)
{
    try {
        return Misc::StrToInt64Checked(Text);
    } catch (const Exception &) {
        throw ECCFileAmountError(QStringLiteral("'%1' is not a valid amount").arg(Text.trimmed()));
    }
}

// Cents of a decimal amount text.
qint64 DecimalCents(const QString &Text, double Scale)
{
    double value = 0;
    try {
        // Scale 100 turns "12.34" into 1234; scale 1 is for text that already counts cents.
        value = Misc::StrToDecimal(Text) * Scale;
    } catch (const Exception &) {
        // Unreadable text becomes infinity, so the single range test below rejects it along with
        // oversized values. Being a negated less-than, that test also catches a NaN.
        value = HUGE_VAL;
    }
    // Beyond this llround has no answer.
    if (!(std::fabs(value) < 9.0e18))
        throw ECCFileAmountError(QStringLiteral("'%1' is not a valid amount").arg(Text.trimmed()));
    // Rounds instead of truncating: 0.29 times 100 comes to 28.999999999999996 in a double and
    // must give 29.
    return qint64(std::llround(value));
}

// Drops everything else, a minus sign included, so the sign has to come from another column. Only
// the ASCII digits count.
QString DigitsOf(const QString &Text)
{
    QString digits;
    for (QChar c : Text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

// The last digit of an overpunched amount; Negative is set for "J"-"R".
QString SignedLastDigit(QChar C, bool &Negative)
{
    // An overpunched character carries the last digit and a sign in one place: "E" gives 5, and
    // "N" gives 5 with Negative set. Whether the sign is used is up to the layout.
    Negative = false;
    const char16_t c = C.unicode();
    if (c >= u'0' && c <= u'9')
        return QString(C);
    if (c == u'{' || c == u'}')
        return QStringLiteral("0");
    if (c >= u'A' && c <= u'I')
        return QString(QChar(u'1' + (c - u'A')));
    if (c >= u'J' && c <= u'R') {
        Negative = true;
        return QString(QChar(u'1' + (c - u'J')));
    }
    // Other characters, and the null character from beyond the line's end, contribute no digit.
    return QString();
}

// Blanks, signs and empty text raise, where toInt alone would let some of them through.
int StrictNumber(const QString &Text)
{
    bool digits = !Text.isEmpty();
    for (QChar c : Text)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw ECCFileDateError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return Text.toInt();
}

// Fails in two ways: a part that is not all digits raises, while digits that form no calendar day,
// such as 31 and 02, quietly give an invalid date that the caller can test.
QDateTime StrictDate(const QString &Year, const QString &Month, const QString &Day)
{
    const int d = StrictNumber(Day), m = StrictNumber(Month);
    int y = StrictNumber(Year);
    // Two-digit years belong to this century: 24 becomes 2024.
    if (Year.size() == 2)
        y += 2000;
    const QDate date(y, m, d);
    return date.isValid() && y > 0 ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

// Never raises over the content; parts that form no date come back as an invalid QDateTime.
QDateTime LenientDate(const QString &Year, const QString &Month, const QString &Day)
{
    QDateTime date;
    TdmServerCCFileReconciliation::EncodeCCFileDate(Year, Month, Day, date);
    return date;
}

void Clear(QString &TicketNo, QString &CardNo, QString &PassengerName, QString &AirlineNo, qint64 &Amount,
           QDateTime &TransDate)
{
    TicketNo.clear();
    CardNo.clear();
    PassengerName.clear();
    AirlineNo.clear();
    Amount = 0;
    TransDate = QDateTime();
}

// The first row of a booking search, filled by the fetch lambda in GetData. The defaults stand for
// no booking found. CardDigits is deciphered and serves only the comparison.
struct TBookingMatch
{
    bool Found = false;
    QString PayMethod;
    QString CardDigits;
    qint64 TotalFare = 0;
    qint64 BookingNo = 0;
    qint64 InvoiceNo = 0;
    QString StartingTicketNo;
};

// Left joins keep a booking that has no payment. The ticket and confirmation searches then drop it
// by requiring a pay method; the MCO search does not, so only there can PayMethod come back empty.
const QString kBookingJoins = QStringLiteral(
    "from Booking b "
    "left join PayDtl pd on pd.Booking_LinkNo=b.BookingNo and pd.ProfileType_LinkCode<>'V' "
    "left join Payment p on p.PaymentNo=pd.Payment_LinkNo ");
const QString kBookingColumns = QStringLiteral(
    "select b.TotalFare, p.PayMethod_LinkNo, p.CkCCNoEncrypt, b.BookingNo, b.Invoice_LinkNo, b.StartingTicketNo ");
} // namespace

void TdmServerCCFileReconciliation::EncodeCCFileDate(const QString &Year, const QString &Month, const QString &Day,
                                                     QDateTime &Date)
{
    // Cleared first, so every early return leaves an invalid date and not the caller's earlier
    // one.
    Date = QDateTime();
    bool okY = false, okM = false, okD = false;
    int y = Year.trimmed().toInt(&okY);
    const int m = Month.trimmed().toInt(&okM), d = Day.trimmed().toInt(&okD);
    if (!okY || !okM || !okD)
        return;
    // The length is that of the untrimmed text: "24" becomes 2024, while " 4" becomes "20 4",
    // fails the conversion and leaves the date invalid.
    if (Year.size() == 2)
        y = QStringLiteral("20%1").arg(Year).toInt(&okY);
    const QDate date(y, m, d);
    if (okY && y > 0 && date.isValid())
        Date = QDateTime(date, QTime(0, 0));
}

// Returns false for lines that are not charges in the chosen layout, and for an unknown CCType.
// The outputs are filled as the layout is read, so after an exception they may be half set and
// must not be used.
bool TdmServerCCFileReconciliation::ParseCCFileLine(int CCType, const QString &Line, QString &TicketNo, QString &CardNo,
                                                    QString &PassengerName, QString &AirlineNo, qint64 &Amount,
                                                    QDateTime &TransDate)
{
    using Misc::TrimBlanks;
    // Runs before the record tests, so a skipped line returns empty outputs and nothing from an
    // earlier call.
    Clear(TicketNo, CardNo, PassengerName, AirlineNo, Amount, TransDate);
    bool negative = false;
    switch (CCType) {
    case 0: // AA UATP
        if (Col(Line, 15) != u'3')
            return false;
        // Fifteen characters: the fixed four, then columns 1 to 5, 7 to 11 and 13. Columns 6 and
        // 12 are left out.
        CardNo = QStringLiteral("1001") + Cols(Line, 1, 5) + Cols(Line, 7, 11) + Cols(Line, 13, 13);
        TransDate = LenientDate(Cols(Line, 34, 37), Cols(Line, 38, 39), Cols(Line, 40, 41));
        AirlineNo = Cols(Line, 45, 47);
        TicketNo = TrimBlanks(Cols(Line, 48, 57));
        PassengerName = Cols(Line, 113, 132);
        Amount = WholeCents(Cols(Line, 159, 171));
        return true;
    case 1: // American Express Disk: every line
        // The date stands as month, day, year from column 296 on, so the parts are picked out of
        // order.
        TransDate = LenientDate(Cols(Line, 300, 301), Cols(Line, 296, 297), Cols(Line, 298, 299));
        TicketNo = TrimBlanks(Cols(Line, 70, 79));
        AirlineNo = Cols(Line, 67, 69);
        CardNo = Cols(Line, 247, 250) + Cols(Line, 252, 257) + Cols(Line, 259, 263);
        // Some lines leave the first card position blank; the number is then taken from columns 22
        // to 38, in the same groups of 4, 6 and 5.
        if (TrimBlanks(CardNo).isEmpty())
            CardNo = Cols(Line, 22, 25) + Cols(Line, 27, 32) + Cols(Line, 34, 38);
        Amount = WholeCents(Cols(Line, 106, 116));
        PassengerName = Cols(Line, 207, 226);
        return true;
    case 2: // American Express File
        if (Col(Line, 1) != u'1')
            return false;
        TransDate = LenientDate(Cols(Line, 29, 30), Cols(Line, 27, 28), Cols(Line, 25, 26));
        CardNo = Cols(Line, 36, 39) + Cols(Line, 41, 46) + Cols(Line, 48, 52);
        PassengerName = TrimBlanks(Cols(Line, 175, 194));
        // Digits only: this layout carries no sign.
        Amount = WholeCents(DigitsOf(Cols(Line, 88, 95)) + SignedLastDigit(Col(Line, 96), negative));
        AirlineNo = Cols(Line, 69, 71);
        TicketNo = TrimBlanks(Cols(Line, 72, 81));
        return true;
    case 3: { // Diner's Club 14-Digit
        const QString record = Cols(Line, 1, 3);
        if (record != QLatin1String("183") && record != QLatin1String("185") && record != QLatin1String("186"))
            return false;
        Amount = WholeCents(DigitsOf(Cols(Line, 31, 40)) + SignedLastDigit(Col(Line, 41), negative));
        // The sign follows the record kind: 186 is turned negative, 183 and 185 are not. The
        // overpunched column supplies only its digit.
        if (Col(Line, 3) == u'6')
            Amount = -Amount;
        TransDate = StrictDate(Cols(Line, 29, 30), Cols(Line, 27, 28), Cols(Line, 25, 26));
        // Tries again one column to the left when the digits form no date. Columns 24 to 30
        // holding "1503249" first read as day 50, month 32, and then as day 15, month 03, year 24.
        // Non-digits raise above and never get here.
        if (!TransDate.isValid())
            TransDate = LenientDate(Cols(Line, 28, 29), Cols(Line, 26, 27), Cols(Line, 24, 25));
        CardNo = Cols(Line, 4, 17);
        AirlineNo = Cols(Line, 67, 69);
        TicketNo = TrimBlanks(Cols(Line, 70, 79));
        PassengerName = Cols(Line, 54, 66);
        return true;
    }
    case 4: // DL UATP
        // Mark 1 is a charge and mark 2 a credit; other lines are skipped.
        if (Col(Line, 6) != u'1' && Col(Line, 6) != u'2')
            return false;
        TransDate = LenientDate(Cols(Line, 7, 8), Cols(Line, 9, 10), Cols(Line, 11, 12));
        AirlineNo = Cols(Line, 28, 30);
        TicketNo = TrimBlanks(Cols(Line, 31, 40));
        Amount = WholeCents(Cols(Line, 19, 27));
        // Negating the absolute value gives a negative result whether or not the text already has
        // a minus.
        if (Col(Line, 6) == u'2')
            Amount = -qAbs(Amount);
        PassengerName = Cols(Line, 55, 74);
        CardNo = QStringLiteral("1006") + Cols(Line, 1, 5) + Cols(Line, 76, 81);
        return true;
    case 5: { // Visa
        const QString record = Cols(Line, 1, 2);
        if (record != QLatin1String("10") && record != QLatin1String("11") && record != QLatin1String("61"))
            return false;
        AirlineNo = Cols(Line, 22, 24);
        TicketNo = TrimBlanks(Cols(Line, 25, 34));
        TransDate = LenientDate(Cols(Line, 46, 47), Cols(Line, 48, 49), Cols(Line, 50, 51));
        PassengerName = Cols(Line, 52, 71);
        CardNo = Cols(Line, 3, 18);
        // Any sign in the text is discarded; the record kind alone decides, so 10 stays positive
        // while 11 and 61 become negative.
        Amount = qAbs(WholeCents(Cols(Line, 35, 45)));
        if (Col(Line, 2) != u'0')
            Amount = -Amount;
        return true;
    }
    case 6: // Diner's Club 16-Digit
        if (Cols(Line, 245, 246) != QLatin1String("01"))
            return false;
        Amount = WholeCents(DigitsOf(Cols(Line, 31, 44)) + SignedLastDigit(Col(Line, 45), negative));
        // Here the overpunch does decide the sign: "00000000001234" followed by "N" gives -12345.
        if (negative)
            Amount = -Amount;
        // There is no second reading as in the 14-digit layout: an impossible day leaves the date
        // empty, and non-digits stop the run.
        TransDate = StrictDate(Cols(Line, 29, 30), Cols(Line, 27, 28), Cols(Line, 25, 26));
        CardNo = TrimBlanks(Cols(Line, 4, 22));
        AirlineNo = Cols(Line, 83, 85);
        TicketNo = TrimBlanks(Cols(Line, 86, 95));
        PassengerName = Cols(Line, 54, 82);
        return true;
    case 7: { // American Express KR-1022, comma-separated
        Misc::ParseStr fields;
        fields.Parse(Line, QStringLiteral(","), QStringLiteral("\""));
        const QString record = fields.Field(72);
        if (record != QLatin1String("01") && record != QLatin1String("02"))
            return false;
        const QStringList date = fields.Field(10).split(QLatin1Char('-'));
        // Written month-day-year: "03-15-2024" gives 15 March 2024. A field that does not split
        // into three parts leaves the date empty.
        if (date.size() == 3)
            TransDate = LenientDate(date[2], date[0], date[1]);
        const QString card = fields.Field(3);
        // Skips the characters at positions 4 and 11, counted from 0, which separate the groups of
        // 4, 6 and 5.
        CardNo = card.mid(0, 4) + card.mid(5, 6) + card.mid(12, 5);
        PassengerName = fields.Field(64);
        Amount = DecimalCents(fields.Field(16), 100.0);
        // A "2" in this field makes the amount negative, even if the text already has a minus.
        if (fields.Field(6) == QLatin1String("2"))
            Amount = -qAbs(Amount);
        // Airline and ticket share one field: the first three characters, then up to ten more.
        const QString ticket = fields.Field(5);
        AirlineNo = ticket.mid(0, 3);
        TicketNo = ticket.mid(3, 10);
        return true;
    }
    case 8: // Mastercard
        // Lines whose airline columns are "000" are passed over like those of another record kind.
        if (Col(Line, 1) != u'2' || Cols(Line, 21, 23) == QLatin1String("000"))
            return false;
        CardNo = Cols(Line, 2, 17);
        AirlineNo = Cols(Line, 21, 23);
        TicketNo = Cols(Line, 24, 33);
        Amount = DecimalCents(Cols(Line, 35, 45), 1.0);
        if (Col(Line, 95) == u'6')
            Amount = -qAbs(Amount);
        PassengerName = Cols(Line, 52, 71);
        TransDate = StrictDate(Cols(Line, 46, 47), Cols(Line, 48, 49), Cols(Line, 50, 51));
        return true;
    // GetData passes -1 when CCType is missing; every line is then skipped and the list comes back
    // empty.
    default:
        return false;
    }
}

void TdmServerCCFileReconciliation::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("TicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("AirlineNo"), ftString, 3);
    FieldDefs.Add(QStringLiteral("CCNo"), ftString, 40);
    FieldDefs.Add(QStringLiteral("PassengerName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("ChargeAmt"), ftLargeint);
    FieldDefs.Add(QStringLiteral("BookingAmt"), ftLargeint);
    FieldDefs.Add(QStringLiteral("BookingNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("MCONo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("TransDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("ExceptionMsg"), ftString, 80);
}

void TdmServerCCFileReconciliation::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftInteger, QStringLiteral("CCType"));
    Params.CreateParam(ftString, QStringLiteral("CCFileName"));
    Params.CreateParam(ftString, QStringLiteral("CCFileData"));
    // 0 lists everything, 1 only the charges with a message, 2 only those that agree; a missing
    // value counts as 0.
    Params.CreateParam(ftInteger, QStringLiteral("IncItems"));
}

void TdmServerCCFileReconciliation::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    Q_UNUSED(SourceQuery);
    TBaseDatabaseDataModule &dm = DatabaseDM();
    // The bookings' card numbers are deciphered for the comparison.
    if (!dm.KDVUserPermissions().EnableViewFullCCNo)
        throw Exception(QStringLiteral("Access Denied, User Permission Setting"));
    const int ccType = IsParamNull(QStringLiteral("CCType")) ? -1 : GetParamAsInteger(QStringLiteral("CCType"));
    const int incItems = IsParamNull(QStringLiteral("IncItems")) ? 0 : GetParamAsInteger(QStringLiteral("IncItems"));
    const QString data = IsParamNull(QStringLiteral("CCFileData")) ? QString()
                                                                    : GetParamAsString(QStringLiteral("CCFileData"));
    const QString fileName =
        IsParamNull(QStringLiteral("CCFileName")) ? QString() : GetParamAsString(QStringLiteral("CCFileName"));
    // The statement holds full card numbers: its size is logged, not its text.
    LogMessage(ProviderName() + QStringLiteral(" [Params] CCType=%1, IncItems=%2, CCFileName=%3, CCFileData=<%4 chars>")
                                    .arg(ccType)
                                    .arg(incItems)
                                    .arg(fileName)
                                    .arg(data.size()),
               0);

    // The pair has to come first in the pattern, or each Windows line end would count as two and
    // the reported line numbers would be wrong.
    QStringList lines = data.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Text that ends in a line break yields one empty entry too many. Empty lines further up stay,
    // as they count for the line number.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    TModuleQuery &q = DetailQuery;
    // Runs one booking search and copies out its first row. With several payment details the
    // lowest PayDtlNo decides, so a booking is judged by that payment alone. The query is closed
    // before returning, which leaves it free for the next search.
    const auto fetch = [&](const QString &Where, const QVariantMap &Params) {
        q.SetSQL(ExpandMacros(kBookingColumns + kBookingJoins + Where + QStringLiteral(" order by pd.PayDtlNo")));
        for (auto i = Params.cbegin(); i != Params.cend(); ++i)
            q.SetParam(i.key(), i.value());
        SetAgencyParam(q);
        OpenQuery(q, true);
        TBookingMatch m;
        TQueryResultDataSet *r = q.Rows();
        if (r && !r->Eof()) {
            m.Found = true;
            TField *method = r->FieldByName(QStringLiteral("PayMethod_LinkNo"));
            m.PayMethod = method->IsNull() ? QString() : method->AsString();
            // Deciphered only here, to compare digits; never returned.
            m.CardDigits =
                CreditCardFuncs::ExtractCardDigits(dm.DecryptBytes(r->FieldByName(QStringLiteral("CkCCNoEncrypt"))->Value()));
            m.TotalFare = r->FieldByName(QStringLiteral("TotalFare"))->AsLargeInt();
            m.BookingNo = r->FieldByName(QStringLiteral("BookingNo"))->AsLargeInt();
            m.InvoiceNo = r->FieldByName(QStringLiteral("Invoice_LinkNo"))->AsLargeInt();
            m.StartingTicketNo = r->FieldByName(QStringLiteral("StartingTicketNo"))->AsString().trimmed();
        }
        q.Close();
        return m;
    };

    int lineNo = 0;
    try {
        for (const QString &line : std::as_const(lines)) {
            // Counts skipped lines too, so an error names the position in the file itself.
            ++lineNo;
            QString ticketNo, cardNo, passenger, airline;
            qint64 amount = 0;
            QDateTime transDate;
            try {
                if (!ParseCCFileLine(ccType, line, ticketNo, cardNo, passenger, airline, amount, transDate))
                    continue;
            } catch (const ECCFileDateError &e) {
                throw Exception(QStringLiteral("Invalid Date on Line %1: %2").arg(lineNo).arg(e.Message()));
            } catch (const ECCFileAmountError &e) {
                throw Exception(QStringLiteral("Invalid Amount on Line %1: %2").arg(lineNo).arg(e.Message()));
            }
            // -12345 searches invoices of type R, and 12345 those of type S; an amount of zero
            // counts as S.
            const QString invoiceType = amount < 0 ? QStringLiteral("R") : QStringLiteral("S");
            QString message, mcoNo;
            TBookingMatch match;
            if (ticketNo.isEmpty()) {
                message = QStringLiteral("Ticket Not Found");
            } else {
                // Uses the alias i, so a WHERE text that takes this fragment has to join Invoice
                // itself; kBookingJoins does not.
                const QString common = QStringLiteral(
                    "and b.Agency_LinkNo=:AgencyNo and i.InvoiceType_LinkCode=:InvoiceType and p.PayMethod_LinkNo=3");
                // First the bookings submitted to "A", by their starting ticket number; only if
                // none fits, the others by confirmation number.
                match = fetch(QStringLiteral("left join Invoice i on i.InvoiceNo=b.Invoice_LinkNo where "
                                             "b.SubmitTo_LinkCode='A' and b.StartingTicketNo=:TicketNo ") +
                                  common,
                              {{QStringLiteral("TicketNo"), ticketNo}, {QStringLiteral("InvoiceType"), invoiceType}});
                if (!match.Found) {
                    match = fetch(QStringLiteral("left join Invoice i on i.InvoiceNo=b.Invoice_LinkNo where "
                                                 "b.SubmitTo_LinkCode<>'A' and b.ConfirmNo=:TicketNo ") +
                                      common,
                                  {{QStringLiteral("TicketNo"), ticketNo}, {QStringLiteral("InvoiceType"), invoiceType}});
                } else if (airline == QLatin1String("890") && !ticketNo.startsWith(QLatin1String("19"))) {
                    // A charge for an MCO: the MCO booking of the same invoice.
                    match = fetch(QStringLiteral(
                                      "where b.Agency_LinkNo=:AgencyNo and b.BookingNo=(select min(b1.BookingNo) from "
                                      "Booking b1 where b1.Invoice_LinkNo=:InvoiceNo and b1.Agency_LinkNo=:AgencyNo "
                                      "and b1.SubmitTo_LinkCode='A' and b1.ClientPaidByCC='Y' and b1.ValidAL='XD')"),
                                  {{QStringLiteral("InvoiceNo"), match.InvoiceNo}});
                    // The MCO search has replaced the first result. If it found nothing, the
                    // charge is reported as not found, although its ticket did match a booking.
                    if (match.Found)
                        mcoNo = match.StartingTicketNo;
                }
                if (!match.Found)
                    message = QStringLiteral("Ticket Not Found");
            }
            // Only the first difference is named: a charge with another card and another amount
            // reports the card. Amounts are compared with their sign, so a credit of -12345 agrees
            // only with a fare of -12345.
            if (message.isEmpty()) {
                if (match.PayMethod.isEmpty())
                    message = QStringLiteral("Different Form-Of-Payment");
                else if (match.CardDigits != CreditCardFuncs::ExtractCardDigits(cardNo))
                    message = QStringLiteral("Different CC Number");
                else if (match.TotalFare != amount)
                    message = QStringLiteral("Different Ticket Amount");
            }
            const bool wanted = message.isEmpty() ? (incItems == 0 || incItems == 2) : (incItems == 0 || incItems == 1);
            if (!wanted)
                continue;
            DataSet.Append();
            DataSet.FieldByName(QStringLiteral("TicketNo"))->SetAsString(ticketNo);
            // Masked before it is cut to the field's 40 characters, so the row does not receive
            // the number as read from the file.
            DataSet.FieldByName(QStringLiteral("CCNo"))->SetAsString(dm.MaskNo(Misc::TrimBlanks(cardNo), true).left(40));
            DataSet.FieldByName(QStringLiteral("PassengerName"))->SetAsString(passenger.left(80));
            DataSet.FieldByName(QStringLiteral("ChargeAmt"))->SetAsLargeInt(amount);
            // Without a booking the amount is 0 but BookingNo stays null, which tells that case
            // from a booking with a zero fare.
            DataSet.FieldByName(QStringLiteral("BookingAmt"))->SetAsLargeInt(match.Found ? match.TotalFare : 0);
            DataSet.FieldByName(QStringLiteral("ExceptionMsg"))->SetAsString(message);
            if (match.Found && match.BookingNo != 0)
                DataSet.FieldByName(QStringLiteral("BookingNo"))->SetAsLargeInt(match.BookingNo);
            DataSet.FieldByName(QStringLiteral("AirlineNo"))->SetAsString(airline);
            if (transDate.isValid())
                DataSet.FieldByName(QStringLiteral("TransDate"))->SetAsDateTime(transDate);
            if (!mcoNo.isEmpty())
                DataSet.FieldByName(QStringLiteral("MCONo"))->SetAsString(mcoNo.left(10));
            DataSet.Post();
            CheckCancelQuery(DataSet.RecordCount());
        }
    } catch (...) {
        // Also reached by the line errors raised above: a row still open is dropped, the query
        // closed, and the caller gets the exception.
        if (DataSet.State() != dsBrowse)
            DataSet.Cancel();
        q.Close();
        throw;
    }
    DataSet.First();
}
