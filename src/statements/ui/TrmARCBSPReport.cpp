/*
 * Prints settlement documents in groups by type and payment, with subtotals, class totals and a
 * closing summary page. DefineTables resets the sums and wires the callbacks; RowHook then turns
 * each dataset row into a TSettlementAmounts, opens a new group if its key changed, and passes it
 * to AddRow, which fills the members the columns read. ST members sum the current group, GT
 * members the whole report. Rows must arrive sorted by group, card groups before cash, because
 * groups and classes are closed on a change from the previous row. LocalARCBSPReportDM must be set
 * beforehand and outlive the printing.
 */
#include "statements/ui/TrmARCBSPReport.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"
#include "statements/server/TBalanceAging.h"
#include "statements/server/TSettlementAmounts.h"
#include "statements/ui/TDMLocalARCBSPReport.h"

VESKO_REGISTER_REPORT_CLASS(TrmARCBSPReport)

namespace
{
const QString kTable = QStringLiteral("ARCBSPReport");
const TFontStyles kBold(TFontStyle::fsBold);

// Placeholders are replaced after the lookup, so a name such as %STRGSTVAT% is resolved both in a
// translated text and in the default.
QString Tr(const char *Name, const char *Default)
{
    return Translate::TranslationManager().StrSubstitute(
        Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default)));
}

QString Money(qint64 Cents)
{
    return ReportFormat::FormatFloat(QStringLiteral("#,##0.00"), double(Cents) / 100.0);
}
} // namespace

void TrmARCBSPReport::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalARCBSPReportDM)
        return;
    Orientation = CountryVersionNo == 2 ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    TClientDataSet &rows = *LocalARCBSPReportDM->GetMainQueryDataset();
    // The row callback only adds to these sums. Clearing LastInvoiceType as well makes the first
    // row open a group without printing a subtotal for one that never existed.
    STGross = STBaseFare = STTaxAmt = STCommAmt = STClientGSTAmt = STCommGSTAmt = STCommQSTAmt = 0;
    GTGrossCashSales = GTGrossCashRefunds = GTGrossCreditSales = GTGrossCreditRefunds = GTGrossAdj = 0;
    GTCashComm = GTCreditComm = GTBaseFare = GTClientGSTAmt = GTCommGSTAmt = GTCommQSTAmt = GTTaxAmt = 0;
    LastInvoiceType.clear();

    TReportTable &table = AddTable(kTable, &rows);
    // The table's own subtotals are switched off because the ST members supply a line per group
    // instead.
    table.PrintSubTotal = false;
    table.OnBeforePrintTable = [&rows](TReportTable &) { rows.First(); };
    auto money = [&table](const char *Name, const QString &Heading, qint64 *Value) {
        TReportTableColumn &c = table.AddCurrencyColumn(QString::fromLatin1(Name), Heading, 1);
        // With a null Value the column gets no callback and takes the dataset field of its own
        // name; the others show what AddRow has put in the member.
        if (Value)
            c.OnColumnSetFieldIntValue = [Value](TReportTable &, TReportTableColumn &, qint64 &V) { V = *Value; };
    };
    money("TotalFare", QStringLiteral("Gross Fare"), &Gross);
    table.AddColumn(QStringLiteral("StartingTicketNo"), QStringLiteral("Ticket No"), 1.2, {},
                    TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    if (!SalesTaxColumns())
        table.AddColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice"), 1, {},
                        TTableColumnJustification::tcjLeft, false, 0.1, false, ftString, false);
    table.AddColumn(QStringLiteral("ValidAL"), QStringLiteral("A/L"), 0.5, {}, TTableColumnJustification::tcjLeft,
                    false, 0.1, false, ftString, false);
    money("BaseFare", QStringLiteral("Base Fare"), &BaseFare);
    // PrintAmountsLine repeats these conditions to address the columns by name, so a column added
    // or dropped here must be changed there as well.
    if (!SalesTaxColumns()) {
        money("Tax", QStringLiteral("Tax"), &TaxAmt);
    } else {
        money("ClientGSTAmt", Tr("StrTotalGSTVAT", "Total %STRGSTVAT%"), &ClientGSTAmt);
        money("Tax", QStringLiteral("Other Taxes"), &TaxAmt);
        money("GSTAmt", QStringLiteral("Comm GST"), nullptr);
        if (CountryVersionNo == 2)
            money("QSTAmt", QStringLiteral("Comm QST"), nullptr);
    }
    money("CommAmt", QStringLiteral("Commission"), &CommAmt);
    table.AddPercentageColumn(QStringLiteral("Rate"), QStringLiteral("Rate")).OnColumnSetFieldFloatValue =
        [this](TReportTable &, TReportTableColumn &, double &V) { V = Rate; };
    table.OnBeforePrintRow = [this](TReportTable &) { RowHook(); };
    // Closes what the last row left open: its group, then its class, chosen by the second
    // character of the last key. Without rows the key is still empty, so a zero subtotal is
    // printed but no class total. The summary follows on its own page, and the branch block ends
    // both parts.
    table.OnAfterPrintTable = [this](TReportTable &) {
        PrintSubTotalLine();
        if (LastInvoiceType.size() == 2)
            PrintClassTotals(LastInvoiceType.at(1) == u'Y');
        PrintBranchBlock();
        NewPage(true, true);
        NewLine(1);
        PrintTextCentered(QStringLiteral("Summary"));
        NewLine(1);
        PrintSummary();
        PrintBranchBlock();
    };
}

// Pads to eight digits and splits them 2-5-1: 1234567 becomes 01234567 and then "01 23456-7".
// Digits beyond the eighth stay after the hyphen.
QString TrmARCBSPReport::FormatARCNo(qint64 Number)
{
    const QString digits = QString::number(Number).rightJustified(8, u'0');
    return digits.left(2) + QLatin1Char(' ') + digits.mid(2, 5) + QLatin1Char('-') + digits.mid(7);
}

// Runs before the row is printed, so headings and subtotals it prints land above the row. Null
// amounts are passed on as 0.
void TrmARCBSPReport::RowHook()
{
    TClientDataSet &rows = *LocalARCBSPReportDM->GetMainQueryDataset();
    auto text = [&rows](const char *Name) { return rows.FieldByName(QString::fromLatin1(Name))->AsString(); };
    auto money = [&rows](const char *Name) {
        const TField *f = rows.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? qint64(0) : f->AsLargeInt();
    };
    TSettlementAmounts::TDocument doc;
    doc.InvoiceType = text("InvoiceType_LinkCode");
    doc.PaidByCC = text("ClientPaidByCC");
    doc.PayStatus = text("BookingStatus_LinkCode");
    doc.IsConj = rows.FieldByName(QStringLiteral("IsConj"))->AsBoolean();
    doc.FaceValue = money("FaceValue");
    doc.TotalFare = money("TotalFare");
    doc.CommAmt = money("CommAmt");
    doc.GSTAmt = money("GSTAmt");
    doc.QSTAmt = money("QSTAmt");
    doc.Tax1Amt = money("Tax1Amt");
    doc.Tax2Amt = money("Tax2Amt");
    doc.Tax3Amt = money("Tax3Amt");
    doc.Tax4Amt = money("Tax4Amt");
    doc.ClientGSTAmt = money("ClientGSTAmt");
    const TSettlementAmounts row(doc);

    // Both branches print before AddRow, so their totals cover only the rows already on paper.
    // When one line is left on the page, the subtotal so far takes it without being reset: after
    // rows of 10000 and 20000 it shows 300.00, and the next subtotal of the group goes on from
    // there.
    if (row.GroupKey() != LastInvoiceType)
        NewGroup(row.InvoiceType, row.IsCard);
    else if (RowsLeft() == 1)
        PrintSubTotalLine();
    AddRow(row);
}

// Closes the previous group, prints the caption of the new one and restarts the ST sums. The
// subtotal must come first, as it needs the old sums. A type other than S or R is captioned as an
// adjustment.
void TrmARCBSPReport::NewGroup(const QString &Type, bool Card)
{
    if (!LastInvoiceType.isEmpty())
        PrintSubTotalLine();
    QString caption;
    if (Card) {
        caption = Type == QLatin1String("S")   ? Tr("StrCreditSales", "Credit Sales")
                  : Type == QLatin1String("R") ? Tr("StrCreditReturns", "Credit Returns")
                                               : Tr("StrCreditAdjustments", "Credit Adjustments");
    } else {
        // The first cash group after a card group ends the credit class, so its totals are printed
        // and cash starts on a new page. This has to be tested before LastInvoiceType is
        // overwritten below.
        if (LastInvoiceType.size() == 2 && LastInvoiceType.at(1) == u'Y') {
            PrintClassTotals(true);
            NewPage(true, true);
        }
        caption = Type == QLatin1String("S")   ? Tr("StrCashSales", "Cash Sales")
                  : Type == QLatin1String("R") ? Tr("StrCashReturns", "Cash Returns")
                                               : Tr("StrCashAdjustments", "Cash Adjustments");
    }
    // The key is the type followed by Y for card or N for cash, for example SY for credit sales.
    // It has to equal what GroupKey returns for the same row, or each row would open a group of
    // its own.
    LastInvoiceType = Type + (Card ? QLatin1Char('Y') : QLatin1Char('N'));
    PrintTextLeft(caption, kBold, 0, 4);
    NewLine(1);
    STGross = STBaseFare = STTaxAmt = STCommAmt = STClientGSTAmt = STCommGSTAmt = STCommQSTAmt = 0;
}

// Copies the row into the members that the column callbacks read, then adds it to the group and
// report sums. It must follow NewGroup, which would otherwise wipe the row from its own subtotal.
void TrmARCBSPReport::AddRow(const TSettlementAmounts &Row)
{
    IsAdjustment = Row.IsAdjustment;
    IsConj = Row.IsConj;
    Gross = Row.Gross;
    BaseFare = Row.BaseFare;
    TaxAmt = Row.TaxAmt;
    ClientGSTAmt = Row.ClientGSTAmt;
    CommAmt = Row.Comm;
    Rate = Row.Rate();

    STGross += Row.Gross;
    STBaseFare += Row.BaseFare;
    STTaxAmt += Row.TaxAmt;
    STCommAmt += Row.Comm;
    STClientGSTAmt += Row.ClientGSTAmt;
    STCommGSTAmt += Row.GSTAmt;
    STCommQSTAmt += Row.QSTAmt;

    // A temporary TTotals holding just this row decides which of the cash, credit and adjustment
    // sums it belongs to, so that rule stays in TTotals. The fields are then added one by one to
    // the GT members.
    TSettlementAmounts::TTotals t;
    t.Add(Row);
    GTGrossCashSales += t.GrossCashSales;
    GTGrossCashRefunds += t.GrossCashRefunds;
    GTGrossCreditSales += t.GrossCreditSales;
    GTGrossCreditRefunds += t.GrossCreditRefunds;
    GTGrossAdj += t.GrossAdj;
    GTCashComm += t.CashComm;
    GTCreditComm += t.CreditComm;
    GTBaseFare += t.BaseFare;
    GTClientGSTAmt += t.ClientGSTAmt;
    GTCommGSTAmt += t.CommGSTAmt;
    GTCommQSTAmt += t.CommQSTAmt;
    GTTaxAmt += t.TaxAmt;
}

// Prints one line of totals under the table's columns, with the caption in the ticket column. The
// commission must stay the last amount, because it is the one that ends the line.
void TrmARCBSPReport::PrintAmountsLine(const QString &Caption, qint64 GrossValue, qint64 Base, qint64 Tax,
                                       qint64 ClientGST, qint64 CommGST, qint64 CommQST, qint64 Comm)
{
    PrintColumnValue(QString(), Caption, kTable, QStringLiteral("StartingTicketNo"), false, false, true,
                     TTableColumnJustification::tcjLeft, true);
    auto amount = [this](const char *Column, qint64 Value, bool EndLine = false) {
        PrintColumnValue(QString(), Money(Value), kTable, QString::fromLatin1(Column), true, EndLine, true);
    };
    amount("TotalFare", GrossValue);
    amount("BaseFare", Base);
    if (!SalesTaxColumns()) {
        amount("Tax", Tax);
    } else {
        amount("ClientGSTAmt", ClientGST);
        amount("Tax", Tax);
        amount("GSTAmt", CommGST);
        if (CountryVersionNo == 2)
            amount("QSTAmt", CommQST);
    }
    amount("CommAmt", Comm, true);
    NewLine(1);
}

void TrmARCBSPReport::PrintSubTotalLine()
{
    PrintAmountsLine(QStringLiteral("SubTotal"), STGross, STBaseFare, STTaxAmt, STClientGSTAmt, STCommGSTAmt,
                     STCommQSTAmt, STCommAmt);
}

void TrmARCBSPReport::PrintClassTotals(bool Card)
{
    // Adjustments of both kinds settle on the cash side.
    if (Card)
        PrintAmountsLine(QStringLiteral("Credit Ttls"), GTGrossCreditSales + GTGrossCreditRefunds, GTBaseFare,
                         GTTaxAmt, GTClientGSTAmt, GTCommGSTAmt, GTCommQSTAmt, GTCreditComm);
    else
        PrintAmountsLine(QStringLiteral("Cash Ttls"), GTGrossCashSales + GTGrossCashRefunds + GTGrossAdj,
                         GTBaseFare, GTTaxAmt, GTClientGSTAmt, GTCommGSTAmt, GTCommQSTAmt, GTCashComm);
}

// An empty branch field still takes its line, so the block keeps the same height.
void TrmARCBSPReport::PrintBranchBlock()
{
    NewLine(7);
    const QString today = TBalanceAging::Today().toString(TFormatSettings::Current().ShortDateFormat);
    for (const QString &line : {BranchName, ARCNo, BranchAddr, BranchCityStZip, AuthNo, today}) {
        PrintTextCentered(line);
        NewLine(1);
    }
}

// Prints to the inner amount column of the summary. Emphasis puts a dashed rule above the line and
// sets it in bold, which marks a result of the lines before it.
void TrmARCBSPReport::SummaryTwo(const QString &Caption, qint64 Value, bool Emphasis)
{
    const TFontStyles style = Emphasis ? kBold : TFontStyles();
    if (Emphasis) {
        PrintTextRight(QStringLiteral("----------"), {}, 1.5, 2);
        NewLine(1);
    }
    PrintTextLeft(Caption, style, 0, 2);
    PrintTextRight(Money(Value), style, 1.5, 2);
    NewLine(1);
}

// Prints to the outer amount column, where the net figures are added up. Ruled and Total draw
// their rule on a line of its own first, dashed or double; Arrow sets the caption in bold and
// leads the eye across the inner column, but leaves the amount in normal weight.
void TrmARCBSPReport::SummaryThree(const QString &Caption, qint64 Value, TThreeKind Kind)
{
    if (Kind == TThreeKind::Ruled || Kind == TThreeKind::Total) {
        PrintTextRight(Kind == TThreeKind::Total ? QStringLiteral("==========") : QStringLiteral("----------"),
                       Kind == TThreeKind::Total ? kBold : TFontStyles(), 3, 1.5);
        NewLine(1);
    }
    const TFontStyles style = Kind == TThreeKind::Arrow || Kind == TThreeKind::Total ? kBold : TFontStyles();
    PrintTextLeft(Caption, style, 0, 1.5);
    if (Kind == TThreeKind::Arrow)
        PrintTextLeft(QStringLiteral("----------------->"), kBold, 1.5, 1.5);
    PrintTextRight(Money(Value), Kind == TThreeKind::Total ? kBold : TFontStyles(), 3, 1.5);
    NewLine(1);
}

// Copies the report sums back into a TTotals so that the net, remittance and authorized figures
// come from its methods. A further GT sum needed by one of those methods must be copied here too,
// before the first line is printed.
void TrmARCBSPReport::PrintSummary()
{
    TSettlementAmounts::TTotals t;
    t.GrossCashSales = GTGrossCashSales;
    t.GrossCashRefunds = GTGrossCashRefunds;
    t.GrossCreditSales = GTGrossCreditSales;
    t.GrossCreditRefunds = GTGrossCreditRefunds;
    t.GrossAdj = GTGrossAdj;
    t.CashComm = GTCashComm;
    t.CreditComm = GTCreditComm;
    t.CommGSTAmt = GTCommGSTAmt;
    t.CommQSTAmt = GTCommQSTAmt;

    SummaryTwo(QStringLiteral("Total Credit Sales"), t.GrossCreditSales);
    SummaryTwo(QStringLiteral("Total Credit Returns"), t.GrossCreditRefunds);
    SummaryThree(QStringLiteral("Net Credit Sales"), t.NetCreditSales(), TThreeKind::Arrow);
    NewLine(1);
    SummaryTwo(QStringLiteral("Total Cash Sales"), t.GrossCashSales);
    SummaryTwo(QStringLiteral("Total Cash Returns"), t.GrossCashRefunds);
    SummaryThree(QStringLiteral("Net Cash Sales"), t.NetCashSales(), TThreeKind::Arrow);
    SummaryThree(QStringLiteral("Total Sales"), t.NetCreditSales() + t.NetCashSales(), TThreeKind::Ruled);
    SummaryThree(QStringLiteral("Total Cash Adjustments"), t.GrossAdj, TThreeKind::Plain);
    SummaryThree(QStringLiteral("Total"), t.NetCreditSales() + t.NetCashSales() + t.GrossAdj, TThreeKind::Total);
    NewLine(1);
    SummaryTwo(QStringLiteral("Net Cash Sales"), t.NetCashSales());
    SummaryTwo(QStringLiteral("Total Cash Adjustments"), t.GrossAdj);
    // Deductions are stored as positive sums and negated for print: commission taxes of 300 and
    // 200 show as -5.00. The commission below is treated the same way.
    if (SalesTaxColumns())
        SummaryTwo(Tr("StrTotalGSTVAT", "Total %STRGSTVAT%"), -(t.CommGSTAmt + t.CommQSTAmt));
    SummaryTwo(QStringLiteral("Less Total Commission"), -t.TotalCommission());
    SummaryTwo(QStringLiteral("Net Remittance Amount"), t.NetRemittance(), true);
    // The authorized amount is printed only for this country version, which is also the one with
    // the QST column and the landscape page.
    if (CountryVersionNo == 2) {
        NewLine(1);
        SummaryTwo(QStringLiteral("Authorized Amount"), t.AuthorizedAmount(), true);
        NewLine(1);
    }
}
