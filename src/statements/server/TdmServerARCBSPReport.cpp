/*
 * Collects the bookings of a settlement number and period, corrects their kind and payment form,
 * and adds a row for each further ticket of a conjunction set. Fetch does all of that in memory,
 * using DetailQuery for up to two selects in turn. GetData turns the report parameters into
 * criteria and writes the rows to the client dataset, while GetAuthorizedAmount feeds the same
 * rows to TSettlementAmounts and returns one total. Only GetAuthorizedAmount grabs and releases
 * the database connection itself around Fetch.
 */
#include "statements/server/TdmServerARCBSPReport.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TSettlementAmounts.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerARCBSPReport)

struct TdmServerARCBSPReport::TRow
{
    QString InvoiceType, SortTicketNo, StartingTicketNo, EndingTicketNo, ValidAL, PaidByCC, PayStatus, Passenger,
        RefundTicketNo;
    qint64 InvoiceNumber = 0;
    // Kept apart from the number so that a null invoice number is not written to the dataset as 0.
    bool InvoiceNumberNull = true;
    // Stays invalid when the booking has no ticket type, which GetData turns into a null field.
    QVariant TicketType;
    // The defaults matter: conjunction rows never get amounts, so they add nothing to a sum.
    qint64 TotalFare = 0, FaceValue = 0, Tax[4] = {0, 0, 0, 0}, CommAmt = 0, GSTAmt = 0, QSTAmt = 0,
           ClientGSTAmt = 0, RemitAmount = 0;
    bool IsConj = false;
};

namespace
{
// Paired by position with the values array in GetData; a change of order here must be made there
// too.
const char *const kMoney[] = {"TotalFare", "FaceValue", "Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt",
                              "CommAmt", "GSTAmt", "QSTAmt", "ClientGSTAmt", "RemitAmount"};

// BookingStatus_LinkCode carries the client pay status under another name. The subselect must find
// at most one row of UDIDNo 70 per booking, since a scalar subquery with several rows is an SQL
// error; with none, RefundTicketNo is null.
const QString kColumns = QStringLiteral(
    "i.InvoiceType_LinkCode, i.InvoiceNumber, F_mid(b.StartingTicketNo,1,9) as SortTicketNo, b.StartingTicketNo, "
    "b.ValidAL, b.EndingTicketNo, b.ClientPaidByCC, b.TotalFare, b.FaceValue, b.Tax1Amt, b.Tax2Amt, b.Tax3Amt, "
    "b.Tax4Amt, b.CommAmt, b.GSTAmt, b.QSTAmt, b.ClientGSTAmt, b.RemitAmount, "
    "b.ClientPayStatus_LinkCode BookingStatus_LinkCode, b.PassengerName, b.TicketType_LinkNo TicketType, "
    "(select U70.UDID from UDIDS U70 where U70.Booking_LinkNo=b.BookingNo and U70.UDIDNo=70 "
    "and U70.Agency_LinkNo=b.Agency_LinkNo) RefundTicketNo");

// Manual stock is any ticket inside one of the agency's ranges.
const QString kStockJoin = QStringLiteral(
    " left outer join TicketNumbers T on T.Agency_LinkNo=b.Agency_LinkNo and b.StartingTicketNo between "
    "T.StartingTicketNo and T.EndingTicketNo");
// The same range test as kStockJoin, but as exists it cannot repeat a booking that lies in two
// overlapping ranges. The join is used only where T is required to be null, and there a booking
// comes back once.
const QString kInStock = QStringLiteral(
    "exists (select * from TicketNumbers T where T.Agency_LinkNo=b.Agency_LinkNo and b.StartingTicketNo between "
    "T.StartingTicketNo and T.EndingTicketNo)");
// Refund notices are numbered in these two blocks.
const QString kNotRefundStock = QStringLiteral(
    "not b.StartingTicketNo between '1200000000' and '1299999999' and not b.StartingTicketNo between "
    "'9500000000' and '9599999999'");

// True for 1 to 18 digits. The upper limit keeps toLongLong within range, as a 64-bit integer
// holds any 18-digit number but not every 19-digit one.
bool Digits(const QString &Text)
{
    if (Text.isEmpty() || Text.size() > 18)
        return false;
    for (QChar c : Text)
        if (!c.isDigit())
            return false;
    return true;
}
} // namespace

void TdmServerARCBSPReport::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    TdmBaseDSProvider::CreateFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("InvoiceType_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    FieldDefs.Add(QStringLiteral("SortTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("StartingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("EndingTicketNo"), ftString, 10);
    FieldDefs.Add(QStringLiteral("ValidAL"), ftString, 3);
    FieldDefs.Add(QStringLiteral("ClientPaidByCC"), ftString, 1);
    for (const char *money : {"TotalFare", "FaceValue", "Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt", "CommAmt",
                              "GSTAmt", "QSTAmt", "ClientGSTAmt", "RemitAmount"})
        FieldDefs.Add(QString::fromLatin1(money), ftLargeint);
    FieldDefs.Add(QStringLiteral("BookingStatus_LinkCode"), ftString, 1);
    FieldDefs.Add(QStringLiteral("PassengerName"), ftString, 80);
    FieldDefs.Add(QStringLiteral("IsConj"), ftBoolean);
    // Holds the ticket type number as text; Fetch does the conversion.
    FieldDefs.Add(QStringLiteral("TicketType"), ftString, 1);
    FieldDefs.Add(QStringLiteral("RefundTicketNo"), ftString, 10);
}

void TdmServerARCBSPReport::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    for (const char *name : {"ARCNo", "IncTickets", "IncExcItems", "UDIDNo"})
        Params.CreateParam(ftInteger, QString::fromLatin1(name));
    Params.CreateParam(ftString, QStringLiteral("UDIDVal"));
}

// Returns the booking rows in the order the database gives them, which no order by fixes, with
// conjunction rows behind them. An invalid From or To gives an empty list. If a query throws,
// DetailQuery is left for the caller to close.
std::vector<TdmServerARCBSPReport::TRow> TdmServerARCBSPReport::Fetch(const TCriteria &C, bool AllowCancel)
{
    std::vector<TRow> rows;
    if (!C.From.isValid() || !C.To.isValid())
        return rows;
    // These conditions name columns of both tables, so the outer joins in the selects below behave
    // as inner joins. A null pay status fails the comparison with 'V' and drops the booking as
    // well.
    QStringList where{QStringLiteral("i.ARC_LinkNo=:ARCNo"), QStringLiteral("b.SubmitTo_LinkCode='A'"),
                      QStringLiteral("b.ClientPayStatus_LinkCode<>'V'")};
    QString joins;
    // The number and value are tested in the join, not in the where clause, so that a null U means
    // the booking lacks this value. IncExcItems 0 keeps the bookings that have it, anything else
    // those that lack it. Case is ignored, as both sides are put in upper case.
    if (C.UseUDID) {
        joins = QStringLiteral(" left outer join UDIDS U on U.Booking_LinkNo=b.BookingNo and U.UDIDNo=:UDIDNo and "
                               "Upper(U.UDID)=:UDIDVal");
        where << (C.IncExcItems == 0 ? QStringLiteral("U.Booking_LinkNo is not null")
                                     : QStringLiteral("U.Booking_LinkNo is null"));
    }
    // IncTickets has two meanings: a ticket-stock filter when the country version is 2, and a
    // choice between the two selects below otherwise.
    const bool stockOptions = DatabaseDM().CountryVersionNo() == 2;
    if (stockOptions) {
        switch (C.IncTickets) {
        case 1:
            // Sales of ticket type 1 whose number lies in none of the agency's ranges: the join
            // found no T.
            joins += kStockJoin;
            where << QStringLiteral("(T.StartingTicketNo is null and b.TicketType_LinkNo=1 and "
                                    "i.InvoiceType_LinkCode='S')");
            break;
        // Any one of four grounds is enough: a number in stock, a type other than 1 and 3, an
        // invoice of type A, or a refund numbered outside the refund notice blocks. Type 3
        // therefore passes only by the first or the third.
        case 2:
            where << QStringLiteral("(%1 or not b.TicketType_LinkNo in (1, 3) or i.InvoiceType_LinkCode='A' or "
                                    "(i.InvoiceType_LinkCode='R' and %2 and b.TicketType_LinkNo<>3))")
                         .arg(kInStock, kNotRefundStock);
            break;
        // As option 1, plus refunds of type 1 outside stock, unless their number falls in a refund
        // notice block.
        case 3:
            joins += kStockJoin;
            where << QStringLiteral("(T.StartingTicketNo is null and b.TicketType_LinkNo=1 and "
                                    "(i.InvoiceType_LinkCode='S' or (i.InvoiceType_LinkCode='R' and %1)))")
                         .arg(kNotRefundStock);
            break;
        // Type 3 is ruled out first, whatever its stock or invoice type; of the rest, being in
        // stock, a type of 2, 4, 5 or 6, or an A invoice lets a booking in.
        case 4:
            where << QStringLiteral("(b.TicketType_LinkNo<>3 and (%1 or b.TicketType_LinkNo in (2,4,5,6) or "
                                    "i.InvoiceType_LinkCode='A'))")
                         .arg(kInStock);
            break;
        default:
            break;
        }
    }
    // The two selects cannot return the same booking, because one demands a null ResubmitDate and
    // the other a date in the period. A booking issued in the period but resubmitted after it
    // appears in neither. Without stock options, IncTickets 0 runs both, 1 only the first and any
    // other value only the second.
    QStringList queries;
    // Issued in the period and never resubmitted, then resubmitted in it.
    // Elsewhere the items choose between the two; the ticket-stock options
    // are filters and keep both.
    if (stockOptions || C.IncTickets == 0 || C.IncTickets == 1)
        queries << QStringLiteral("select %1 from Invoice i left outer join Booking b on b.Invoice_LinkNo=i.InvoiceNo"
                                  "%2 where %3 and i.Agency_LinkNo=:AgencyNo and b.Agency_LinkNo=:AgencyNo and "
                                  "i.IssueDate>=:FromDay and i.IssueDate<:NextDay and b.ResubmitDate is null")
                       .arg(kColumns, joins, SQLProcs::JoinConditions(where, QStringLiteral("and")));
    if (stockOptions || C.IncTickets != 1)
        queries << QStringLiteral("select %1 from Booking b left outer join Invoice i on b.Invoice_LinkNo=i.InvoiceNo"
                                  "%2 where %3 and b.Agency_LinkNo=:AgencyNo and i.Agency_LinkNo=:AgencyNo and "
                                  "b.ResubmitDate>=:FromTime and b.ResubmitDate<:NextTime")
                       .arg(kColumns, joins, SQLProcs::JoinConditions(where, QStringLiteral("and")));
    for (const QString &text : queries) {
        DetailQuery.SetSQL(ExpandMacros(text));
        SetAgencyParam(DetailQuery);
        DetailQuery.SetParam(QStringLiteral("ARCNo"), C.ARCNo);
        // The SQL names these two parameters only when the UDID join was added above.
        if (C.UseUDID) {
            DetailQuery.SetParam(QStringLiteral("UDIDNo"), C.UDIDNo);
            DetailQuery.SetParam(QStringLiteral("UDIDVal"), C.UDIDVal.toUpper());
        }
        // Only the issue-date select contains :FromDay, which tells the two apart here. Both
        // periods are half open: with To on 31 March the upper bound is 1 April, exclusive, so a
        // resubmission at 23:59 on the last day still counts.
        if (DetailQuery.HasParam(QStringLiteral("FromDay"))) {
            DetailQuery.SetParam(QStringLiteral("FromDay"), C.From);
            DetailQuery.SetParam(QStringLiteral("NextDay"), C.To.addDays(1));
        } else {
            DetailQuery.SetParam(QStringLiteral("FromTime"), C.From.startOfDay());
            DetailQuery.SetParam(QStringLiteral("NextTime"), C.To.addDays(1).startOfDay());
        }
        OpenQuery(DetailQuery, AllowCancel);
        for (TQueryResultDataSet *r = DetailQuery.Rows(); r && !r->Eof(); r->Next()) {
            auto text = [r](const char *Name) { return r->FieldByName(QString::fromLatin1(Name))->AsString(); };
            auto money = [r](const char *Name) { return r->FieldByName(QString::fromLatin1(Name))->AsLargeInt(); };
            TRow row;
            row.InvoiceType = text("InvoiceType_LinkCode");
            row.InvoiceNumberNull = r->FieldByName(QStringLiteral("InvoiceNumber"))->IsNull();
            row.InvoiceNumber = r->FieldByName(QStringLiteral("InvoiceNumber"))->AsLargeInt();
            row.SortTicketNo = text("SortTicketNo");
            row.StartingTicketNo = text("StartingTicketNo");
            // Trimmed so that a number of blanks counts as empty, which below means a single
            // ticket.
            row.EndingTicketNo = text("EndingTicketNo").trimmed();
            row.ValidAL = text("ValidAL");
            row.PaidByCC = text("ClientPaidByCC");
            row.PayStatus = text("BookingStatus_LinkCode");
            row.Passenger = text("PassengerName");
            row.RefundTicketNo = text("RefundTicketNo");
            const TField *type = r->FieldByName(QStringLiteral("TicketType"));
            if (!type->IsNull())
                row.TicketType = QString::number(type->AsInteger());
            row.TotalFare = money("TotalFare");
            row.FaceValue = money("FaceValue");
            row.Tax[0] = money("Tax1Amt");
            row.Tax[1] = money("Tax2Amt");
            row.Tax[2] = money("Tax3Amt");
            row.Tax[3] = money("Tax4Amt");
            row.CommAmt = money("CommAmt");
            row.GSTAmt = money("GSTAmt");
            row.QSTAmt = money("QSTAmt");
            row.ClientGSTAmt = money("ClientGSTAmt");
            row.RemitAmount = money("RemitAmount");
            rows.push_back(std::move(row));
        }
        // Closed here because the next select reuses the same query object.
        DetailQuery.Close();
    }

    // The kind follows the fare's sign; a document of no fare and no face
    // value is settled as cash whatever the client paid with.
    std::vector<TRow> extra;
    // Kind and payment form are settled before the set is expanded, since the added tickets copy
    // both. A sale with TotalFare -25000 becomes a refund and keeps its negative amounts; a fare
    // of 0 with a face value changes nothing, and type A is never switched.
    for (TRow &row : rows) {
        if (row.TotalFare == 0 && row.FaceValue == 0)
            row.PaidByCC = QStringLiteral("N");
        else if (row.InvoiceType == QLatin1String("S") && row.TotalFare < 0)
            row.InvoiceType = QStringLiteral("R");
        else if (row.InvoiceType == QLatin1String("R") && row.TotalFare > 0)
            row.InvoiceType = QStringLiteral("S");
        row.IsConj = false;
        if (row.EndingTicketNo.isEmpty())
            continue;
        // Numbers that are not purely digits cannot be counted through, so the booking keeps its
        // single row.
        if (!Digits(row.StartingTicketNo) || !Digits(row.EndingTicketNo))
            continue;
        const qint64 first = row.StartingTicketNo.toLongLong();
        const qint64 last = row.EndingTicketNo.toLongLong();
        if (last <= first)
            continue;
        // The difference is the number of tickets the loop would add. Past the limit the booking
        // itself stays in the result and only its further tickets are left out.
        if (last - first > MaxConjunctionTickets) {
            LogMessage(QStringLiteral("Conjunction tickets %1 to %2 of invoice %3 not expanded: more than %4 tickets")
                           .arg(row.StartingTicketNo, row.EndingTicketNo)
                           .arg(row.InvoiceNumber)
                           .arg(MaxConjunctionTickets),
                       5);
            continue;
        }
        // The first ticket is the booking's own row, so counting starts one later: 0012345678 to
        // 0012345680 adds 0012345679 and 0012345680.
        for (qint64 n = first + 1; n <= last; ++n) {
            TRow conj;
            // Leading zeros kept so the added tickets sort with the others.
            conj.StartingTicketNo = QString::number(n).rightJustified(row.StartingTicketNo.size(), u'0');
            // Counting from zero, this skips the first character and takes the next nine:
            // 0012345679 gives 012345679.
            conj.SortTicketNo = conj.StartingTicketNo.mid(1, 9);
            conj.PaidByCC = row.PaidByCC;
            conj.InvoiceType = row.InvoiceType;
            conj.InvoiceNumber = row.InvoiceNumber;
            conj.InvoiceNumberNull = row.InvoiceNumberNull;
            conj.PayStatus = row.PayStatus;
            conj.IsConj = true;
            // Gathered separately because growing rows inside the loop over it would invalidate
            // the loop's iterators and the row reference.
            extra.push_back(std::move(conj));
        }
    }
    for (TRow &row : extra)
        rows.push_back(std::move(row));
    return rows;
}

void TdmServerARCBSPReport::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // A missing date becomes an invalid one, for which Fetch returns no rows.
    auto date = [this](const char *Name) {
        const QString name = QString::fromLatin1(Name);
        return IsParamNull(name) ? QDate() : GetParamAsDateTime(name).date();
    };
    auto integer = [this](const char *Name) {
        const QString name = QString::fromLatin1(Name);
        return IsParamNull(name) ? 0 : GetParamAsInteger(name);
    };
    TCriteria c;
    c.ARCNo = integer("ARCNo");
    c.From = date("FromDate");
    c.To = date("ToDate");
    c.IncTickets = integer("IncTickets");
    c.IncExcItems = integer("IncExcItems");
    // The presence of UDIDNo alone switches the filter on, whatever UDIDVal holds.
    c.UseUDID = !IsParamNull(QStringLiteral("UDIDNo"));
    c.UDIDNo = integer("UDIDNo");
    c.UDIDVal = IsParamNull(QStringLiteral("UDIDVal")) ? QString() : GetParamAsString(QStringLiteral("UDIDVal"));
    for (const TRow &row : Fetch(c, true)) {
        DataSet.Append();
        // Skips only null strings, leaving their field null; an empty string is still written.
        auto set = [&DataSet](const char *Name, const QString &Value) {
            if (!Value.isNull())
                DataSet.FieldByName(QString::fromLatin1(Name))->SetAsString(Value);
        };
        set("InvoiceType_LinkCode", row.InvoiceType);
        if (!row.InvoiceNumberNull)
            DataSet.FieldByName(QStringLiteral("InvoiceNumber"))->SetAsLargeInt(row.InvoiceNumber);
        set("SortTicketNo", row.SortTicketNo);
        set("StartingTicketNo", row.StartingTicketNo);
        set("ClientPaidByCC", row.PaidByCC);
        set("BookingStatus_LinkCode", row.PayStatus);
        DataSet.FieldByName(QStringLiteral("IsConj"))->SetAsBoolean(row.IsConj);
        // For a conjunction ticket these fields stay null rather than 0, as the amounts of the
        // whole set stand on its first ticket.
        if (!row.IsConj) {
            set("EndingTicketNo", row.EndingTicketNo);
            set("ValidAL", row.ValidAL);
            set("PassengerName", row.Passenger);
            set("RefundTicketNo", row.RefundTicketNo);
            if (row.TicketType.isValid())
                set("TicketType", row.TicketType.toString());
            const qint64 values[] = {row.TotalFare, row.FaceValue, row.Tax[0], row.Tax[1], row.Tax[2], row.Tax[3],
                                     row.CommAmt, row.GSTAmt, row.QSTAmt, row.ClientGSTAmt, row.RemitAmount};
            for (size_t k = 0; k < std::size(kMoney); ++k)
                DataSet.FieldByName(QString::fromLatin1(kMoney[k]))->SetAsLargeInt(values[k]);
        }
        DataSet.Post();
    }
    DataSet.First();
}

// Runs Fetch with the default criteria, so neither a stock filter nor a UDID filter applies and
// both selects are used.
qint64 TdmServerARCBSPReport::GetAuthorizedAmount(int ARCNo, const QDateTime &FromDate, const QDateTime &ToDate)
{
    TCriteria c;
    c.ARCNo = ARCNo;
    c.From = FromDate.date();
    c.To = ToDate.date();
    const QString action = ClassName() + QStringLiteral(".GetAuthorizedAmount");
    GrabDatabaseConnection(action);
    std::vector<TRow> rows;
    // The connection is needed only while Fetch reads. On an error the query is closed before the
    // connection is given back, and the exception then goes on to the caller.
    try {
        rows = Fetch(c, false);
    } catch (...) {
        DetailQuery.Close();
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    TSettlementAmounts::TTotals totals;
    // Conjunction rows are passed on too, marked by IsConj and with all amounts 0.
    for (const TRow &row : rows) {
        TSettlementAmounts::TDocument doc;
        doc.InvoiceType = row.InvoiceType;
        doc.PaidByCC = row.PaidByCC;
        doc.PayStatus = row.PayStatus;
        doc.IsConj = row.IsConj;
        doc.FaceValue = row.FaceValue;
        doc.TotalFare = row.TotalFare;
        doc.CommAmt = row.CommAmt;
        doc.GSTAmt = row.GSTAmt;
        doc.QSTAmt = row.QSTAmt;
        doc.Tax1Amt = row.Tax[0];
        doc.Tax2Amt = row.Tax[1];
        doc.Tax3Amt = row.Tax[2];
        doc.Tax4Amt = row.Tax[3];
        doc.ClientGSTAmt = row.ClientGSTAmt;
        totals.Add(TSettlementAmounts(doc));
    }
    return totals.AuthorizedAmount();
}
