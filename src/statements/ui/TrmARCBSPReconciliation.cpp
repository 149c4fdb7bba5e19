/*
 * Prints settlement documents in one of two layouts: a flat list with closing totals, or documents
 * nested under their airline when ByAirline is set. Both layouts walk the same dataset, so only
 * one table may rewind it and only the documents' table moves it on. For each row RowHook fills
 * the value members and running sums, the column callbacks then read those members, and the
 * after-row callback stores the ticket and type that Marker compares with the next row.
 * LocalReconciliationDM, ByAirline and the width must be set before DefineTables.
 */
#include "statements/ui/TrmARCBSPReconciliation.h"

#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalARCBSPReconciliation.h"

VESKO_REGISTER_REPORT_CLASS(TrmARCBSPReconciliation)

namespace
{
const QString kTable = QStringLiteral("Reconciliation");

QString Tr(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

// Amounts are held as whole cents and divided only for display: 123456 is formatted as the number
// 1234.56.
QString Money(qint64 Cents)
{
    return ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), double(Cents) / 100.0);
}
} // namespace

// DefineTables reads IsWide when it decides on the passenger column, so a call after it turns the
// page without adding the column.
void TrmARCBSPReconciliation::SetWide(bool Wide)
{
    IsWide = Wide;
    Orientation = Wide ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
}

void TrmARCBSPReconciliation::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalReconciliationDM)
        return;
    TClientDataSet &rows = *LocalReconciliationDM->GetMainQueryDataset();
    // RowHook and PrintTotals work on these members alone, so they must start from zero each time
    // the tables are defined.
    TotalGross = TotalComm = TotalRemit = CashSales = CashRefunds = ARCAdj = CreditSales = CreditRefunds = 0;
    LastTicketNo.clear();
    LastRecType.clear();
    LastAirline = 0;
    TktCount = 0;
    auto text = [&rows](const char *Name) { return rows.FieldByName(QString::fromLatin1(Name))->AsString(); };

    TReportTable *airlines = nullptr;
    if (ByAirline) {
        airlines = &AddTable(QStringLiteral("AirlineSummary"), &rows);
        airlines->OnBeforePrintTable = [&rows](TReportTable &) { rows.First(); };
        airlines->AddColumn(QStringLiteral("AirlineNo"), QStringLiteral("A/L No"), 0.5, {},
                            TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false)
            .OnColumnSetFieldValue = [text](TReportTable &, TReportTableColumn &, QString &Value) {
            const QString no = text("AirlineNo");
            Value = no.isEmpty() ? QString() : no.rightJustified(3, u'0');
        };
        airlines->AddColumn(QStringLiteral("AirlineName"), QStringLiteral("Airline Name"), 2, {},
                            TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
        // Remembers the airline whose documents follow. The documents' table compares each row
        // with it to find where the group ends, and a null number counts as 0 in both places.
        airlines->OnBeforePrintRow = [this, &rows](TReportTable &) {
            const TField *p = rows.FieldByName(QStringLiteral("AirlineProfileNo"));
            LastAirline = p->IsNull() ? 0 : p->AsLargeInt();
        };
        // The documents' table moves the rows on.
        airlines->OnNextRecord = [](TReportTable &) {};
    }

    TReportTable &table = AddTable(kTable, &rows);
    if (airlines) {
        // The nested table gets no rewind callback: going back to the first row for each airline
        // would print the first airline's documents again.
        table.ParentTable = airlines;
        table.Indent = 0.5;
        // The group ends at the first row of another airline, and the dataset stays on that row
        // for the next airline line. Rows must therefore arrive grouped by airline. With airlines
        // 5, 5, 7 the third row ends the first group and opens the second; in the order 5, 7, 5
        // airline 5 would appear twice.
        table.OnGetTableEOF = [this, &rows](TReportTable &) {
            if (rows.Eof())
                return true;
            const TField *p = rows.FieldByName(QStringLiteral("AirlineProfileNo"));
            return (p->IsNull() ? 0 : p->AsLargeInt()) != LastAirline;
        };
    } else {
        table.OnBeforePrintTable = [&rows](TReportTable &) { rows.First(); };
    }
    table.AddColumn(QStringLiteral("StartingTicketNo"), QStringLiteral("Ticket No"), 1.1, {},
                    TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [this, text](TReportTable &, TReportTableColumn &, QString &Value) {
        Value = Marker() + text("StartingTicketNo");
    };
    table.AddColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice"), 1, {},
                    TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [text](TReportTable &, TReportTableColumn &, QString &Value) {
        const QString type = text("InvoiceType_LinkCode");
        Value = text("InvoiceNumber") + (type == QLatin1String("S") ? QString() : QLatin1Char(' ') + type);
    };
    table.AddColumn(QStringLiteral("BranchNo"), QStringLiteral("Br"), 0.4, {}, TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false);
    if (IsWide)
        table.AddColumn(QStringLiteral("PassengerName"), QStringLiteral("Passenger"), 2, {},
                        TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    table.AddColumn(QStringLiteral("ValidAL"), QStringLiteral("A/L"), 0.5, {}, TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false);
    // A blank cell adds nothing to its column's subtotal.
    auto money = [&table](const char *Name, const char *Heading, qint64 *Value, std::function<bool()> Blank) {
        // Value points to a member that RowHook refills for each row, and it is read when the cell
        // is printed. The pointer and the Blank test are captured by copy because they are used
        // after this helper has gone out of scope.
        table.AddCurrencyColumn(QString::fromLatin1(Name), QString::fromLatin1(Heading), 1, true)
            .OnColumnSetFieldValue = [Value, Blank](TReportTable &, TReportTableColumn &C, QString &Text) {
            const bool blank = Blank();
            C.IntValue = blank ? 0 : *Value;
            Text = blank ? QString() : C.FormatIntValue(*Value);
        };
    };
    money("TotalFare", "Gross Fare", &GrossFare, [this] { return IsConj || IsAdj || IsVoid; });
    money("CommAmt", "Commission", &CommAmt, [this] { return IsConj || IsVoid; });
    if (!ByAirline)
        table.AddColumn(QStringLiteral("Rate"), QStringLiteral("Rate"), 0.6, {}, TTableColumnJustification::tcjRight,
                        false, 0.1, false, ftString, false)
            .OnColumnSetFieldValue = [this](TReportTable &, TReportTableColumn &, QString &Value) {
            Value = IsConj || IsAdj || IsVoid ? QString()
                                              : ReportFormat::FormatFloat(QStringLiteral("0.00"), Rate * 100);
        };
    money("RemitAmount", "Net Remit", &NetRemit, [this] { return IsConj || IsVoid; });
    if (!ByAirline)
        table.AddColumn(QStringLiteral("FOP"), QStringLiteral("FOP"), 0.6, {}, TTableColumnJustification::tcjLeft,
                        false, 0.1, false, ftString, false)
            .OnColumnSetFieldValue = [this, text](TReportTable &, TReportTableColumn &, QString &Value) {
            // The order of the tests matters: a voided conjunction document shows as voided, and a
            // conjunction never shows a form of payment. A document whose status is neither V nor
            // C leaves the cell empty.
            const QString status = text("BookingStatus_LinkCode");
            if (IsVoid)
                Value = Tr("StrVoided", "Voided");
            else if (IsConj)
                Value = QStringLiteral("Conj");
            else if (status == QLatin1String("C"))
                Value = text("ClientPaidByCC") == QLatin1String("Y") ? Tr("StrCC", "C/C") : Tr("StrCk", "CK");
            else
                Value.clear();
        };
    table.OnBeforePrintRow = [this](TReportTable &) { RowHook(); };
    // Stored only after the row is printed, since Marker still needs the previous row's values
    // while the ticket cell is being built.
    table.OnAfterPrintRow = [this, text](TReportTable &) {
        LastTicketNo = text("StartingTicketNo");
        LastRecType = text("InvoiceType_LinkCode");
    };
    // Cash and card totals belong to the flat list; under ByAirline the documents' table ends once
    // per airline, so a hook here would print them repeatedly.
    if (!ByAirline)
        table.OnAfterPrintTable = [this](TReportTable &) { PrintTotals(); };
}

// Derives the current row's amounts and adds them to the totals in the same step, so it must run
// exactly once per printed row and before the cells are filled. Null amounts count as 0.
void TrmARCBSPReconciliation::RowHook()
{
    TClientDataSet &rows = *LocalReconciliationDM->GetMainQueryDataset();
    auto text = [&rows](const char *Name) { return rows.FieldByName(QString::fromLatin1(Name))->AsString(); };
    auto money = [&rows](const char *Name) {
        const TField *f = rows.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? qint64(0) : f->AsLargeInt();
    };
    const QString type = text("InvoiceType_LinkCode");
    const QString status = text("BookingStatus_LinkCode");
    IsVoid = status == QLatin1String("V");
    IsConj = text("IsConj") == QLatin1String("Y");
    const qint64 remit = money("RemitAmount");
    // An adjustment carries no commission, and its remittance is collected in ARCAdj with the sign
    // the dataset gives it. PrintTotals turns that sign round.
    if (type == QLatin1String("A")) {
        CommAmt = 0;
        IsAdj = true;
        if (!IsVoid)
            ARCAdj += remit;
    } else {
        IsAdj = false;
        const qint64 face = money("FaceValue");
        // When a face value is present it replaces the fare as gross, and the difference between
        // the two is added to the commission. With a face value of 50000, a fare of 45000 and a
        // commission of 1000, gross is 50000 and commission 1000 + 50000 - 45000 = 6000. A face
        // value of 0 means the stored fare and commission are used as they are.
        if (face != 0) {
            GrossFare = face;
            CommAmt = money("CommAmt") + face - money("TotalFare");
        } else {
            GrossFare = money("TotalFare");
            CommAmt = money("CommAmt");
        }
        // A void settles nothing.
        if (!IsVoid) {
            // Only a document with status C that the client paid by card counts as credit; any
            // other status falls to the cash side, even with the card flag set. The nested
            // conditional picks the total that the gross is added to.
            const bool card = status == QLatin1String("C") && text("ClientPaidByCC") == QLatin1String("Y");
            const bool refund = type == QLatin1String("R");
            (card ? (refund ? CreditRefunds : CreditSales) : (refund ? CashRefunds : CashSales)) += GrossFare;
        }
    }
    // The flat list shows the remittance with its sign reversed, the airline layout as stored:
    // 8000 prints as -80.00 in the first and 80.00 in the second.
    NetRemit = ByAirline ? remit : -remit;
    // Counts every row, voided and conjunction documents included, unlike the sums below.
    ++TktCount;
    if (!IsVoid) {
        TotalGross += GrossFare;
        TotalComm += CommAmt;
        TotalRemit += NetRemit;
    }
    BaseFare = GrossFare - money("Tax1Amt") - money("Tax2Amt") - money("Tax3Amt") - money("Tax4Amt");
    // Rate is a fraction of the fare without taxes; the column multiplies it by 100. A gross of
    // 50000 with taxes of 5000 leaves a base of 45000, so a commission of 4500 gives 0.1, shown as
    // 10.00. A base of 0 gives 0 instead of a division by zero.
    Rate = BaseFare != 0 ? double(CommAmt) / double(BaseFare) : 0.0;
}

// The first matching test wins, so a row standing for several bookings shows "+" even if it also
// breaks the sequence. Apart from that mark, the first row has nothing to compare with and stays
// unmarked, as does a row after an empty ticket number.
QString TrmARCBSPReconciliation::Marker()
{
    TClientDataSet &rows = *LocalReconciliationDM->GetMainQueryDataset();
    const TField *count = rows.FieldByName(QStringLiteral("TktCount"));
    // This is the dataset's field of that name, the bookings behind one row, not the member that
    // counts printed rows.
    if (!count->IsNull() && count->AsInteger() > 1)
        return QStringLiteral("+");
    if (LastTicketNo.isEmpty())
        return QString();
    const QString type = rows.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString();
    const QString ticket = rows.FieldByName(QStringLiteral("StartingTicketNo"))->AsString();
    // The type must match too. A sale and a refund of the same ticket are no repeat; if the number
    // is numeric, the second of them falls through to the sequence test and gets "*".
    if (!LastRecType.isEmpty() && type == LastRecType && ticket == LastTicketNo)
        return QStringLiteral("#");
    if (type == QLatin1String("A"))
        return QString();
    bool lastOk = false, thisOk = false;
    const qint64 last = LastTicketNo.trimmed().toLongLong(&lastOk);
    const qint64 current = ticket.trimmed().toLongLong(&thisOk);
    // If either number is not purely numeric the sequence can't be judged, which "?" reports.
    if (!lastOk || !thisOk)
        return QStringLiteral("?");
    // After ticket 1001 the number 1002 gets no mark, while 1003 or 1000 gets "*".
    return last != current - 1 ? QStringLiteral("*") : QString();
}

void TrmARCBSPReconciliation::PrintTotals()
{
    NewLine(1);
    NewLine(10);
    auto line = [this](const QString &Caption, const QString &Value, bool LineAbove = false) {
        PrintColumnValue(Caption, Value, kTable, QStringLiteral("TotalFare"), LineAbove, true, false);
    };
    line(QStringLiteral("Number of Tickets"), QString::number(TktCount));
    const QString plan = Translate::TranslationManager().StrSubstitute(QStringLiteral("%STRARC%"));
    if (CashSales != 0 || CashRefunds != 0 || ARCAdj != 0) {
        NewLine(1);
        line(QStringLiteral("Cash Sales"), Money(CashSales));
        line(QStringLiteral("Cash Refunds"), Money(CashRefunds));
        // ARCAdj is negated here and subtracted in the net, so the printed lines add up: sales of
        // 10000, refunds of -2000 and an ARCAdj of 500 print as 100.00, -20.00 and -5.00, net
        // 75.00.
        line(plan + QStringLiteral(" Adjustments"), Money(-ARCAdj));
        line(QStringLiteral("Net Cash"), Money(CashSales + CashRefunds - ARCAdj), true);
    }
    if (CreditSales != 0 || CreditRefunds != 0) {
        NewLine(1);
        line(QStringLiteral("Credit Sales"), Money(CreditSales));
        line(QStringLiteral("Credit Refunds"), Money(CreditRefunds));
        line(QStringLiteral("Net Credit"), Money(CreditSales + CreditRefunds), true);
    }
}
