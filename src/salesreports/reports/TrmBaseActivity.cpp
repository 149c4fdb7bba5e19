/*
 * Supplies the parts from which activity reports are put together: amount columns per date range
 * with a heading band, an invoice detail table, a travel type summary, lines for two profile kinds
 * and a page of charts. They draw on the data module in m_activity, and the percentages need its
 * GrandTotal to be worked out before printing. PrintKindLines borrows the column layout of a
 * summary table, so AddSummary has to come first.
 */
#include "salesreports/reports/TrmBaseActivity.h"

#include "foundation/text/FormatSettings.h"
#include "foundation/translation/TranslationManager.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalBaseActivity.h"
#include "salesreports/reports/TfmVendorActivityCharts.h"

#include <QChart>

namespace
{
// Light grey; the three bytes are equal, so the order of the colour channels makes no difference.
constexpr TColor kBand = 0xDFDFDF;
}

QString TrmBaseActivity::Word(const char *Name, const char *Default)
{
    return Translate::TranslationManager().LookupString(QString::fromLatin1(Name), QString::fromLatin1(Default));
}

// Range 1 is not tested, because on its own it needs no band. Without a module the answer is
// false.
bool TrmBaseActivity::MultiRange() const
{
    return m_activity && (m_activity->RangeSent(2) || m_activity->RangeSent(3));
}

// The range number becomes part of the field names, so range 2 gives SumTotalFare2 and
// SumCommAmt2. PrintColumnHeadings finds the columns by these names, so each range sent needs this
// call when the band is printed.
void TrmBaseActivity::AddRangeColumns(TReportTable &Table, int Range)
{
    Table.AddCurrencyColumn(QStringLiteral("SumTotalFare%1").arg(Range), Word("StrTotalFare", "Total Fare"), 1, true);
    Table.AddCurrencyColumn(QStringLiteral("SumCommAmt%1").arg(Range), Word("StrCommission", "Commission"), 1, true);
}

void TrmBaseActivity::PrintColumnHeadings(TReportTable *ParentTable)
{
    TrmBaseKDVReport::PrintColumnHeadings(ParentTable);
    // No band for nested tables, for a single range or when the main table is absent. Passing
    // these tests also means m_activity is set, which the code below relies on.
    if (ParentTable || !MultiRange() || !FindTable(m_mainTable, true))
        return;
    TReportTable &t = *FindTable(m_mainTable);
    // Drawn before the dates, which are then printed on top of it.
    DrawRectangle(false, true, 0, yPos(), PageWidth() - LeftMargin - RightMargin, TextHeight(), kBand);
    const QString format = TFormatSettings::Current().ShortDateFormat;
    for (int k = 1; k <= 3; ++k) {
        if (!m_activity->RangeSent(k))
            continue;
        // A missing or null date becomes empty text, so a range without a start reads " - " and
        // its end date.
        auto date = [&](const QString &Name) {
            const TParam *p = m_activity->GetParams().FindParam(Name);
            return p && !p->IsNull() ? p->AsDateTime().date().toString(format) : QString();
        };
        const TReportTableColumn &fare = t.FindColumn(QStringLiteral("SumTotalFare%1").arg(k));
        const TReportTableColumn &comm = t.FindColumn(QStringLiteral("SumCommAmt%1").arg(k));
        // Centres the dates over both columns of the range, from the left edge of the fare to the
        // right edge of the commission. With fare at 3.0 and commission at 4.1, 1.0 wide, the
        // width is 2.1.
        PrintPosition(date(QStringLiteral("FromDate%1").arg(k)) + QStringLiteral(" - ") + date(QStringLiteral("ToDate%1").arg(k)),
                      t.Indent + fare.Position, comm.Position + comm.ActualWidth - fare.Position,
                      TTableColumnJustification::tcjCenter, {});
    }
    NewLine(1);
}

// Lists the rows of InvoiceRange1CDS under the parent row. The returned reference lets the caller
// adjust the table further.
TReportTable &TrmBaseActivity::AddDetail(TReportTable &Parent, const QString &Name, bool WithRemit)
{
    TClientDataSet &rows = m_activity->InvoiceRange1CDS;
    TReportTable &d = AddTable(Name, &rows);
    d.ParentTable = &Parent;
    d.Indent = 0.25;
    d.OnBeforePrintTable = [&rows](TReportTable &) { rows.First(); };
    d.AddIntegerColumn(QStringLiteral("InvoiceNumber"), QStringLiteral("Invoice #"), 1);
    d.AddDateColumn(QStringLiteral("IssueDate"), Word("StrIssueDate", "Issue Date"), 1);
    d.AddCurrencyColumn(QStringLiteral("TotalFare"), Word("StrTotalFare", "Total Fare"), 1, true).PrintGrandTotal = true;
    d.AddCurrencyColumn(QStringLiteral("CommAmt"), Word("StrCommission", "Commission"), 1, true).PrintGrandTotal = true;
    if (WithRemit)
        d.AddCurrencyColumn(QStringLiteral("RemitAmt"), QStringLiteral("Net Remit"), 1, true).PrintGrandTotal = true;
    return d;
}

TReportTable &TrmBaseActivity::AddSummary(const QString &Name, bool WithRemit)
{
    TClientDataSet &types = m_activity->TravelTypeCDS;
    TReportTable &s = AddTable(Name, &types);
    s.PrintHeader = 2;
    s.PrintSubTotal = false;
    s.OnBeforePrintTable = [&types](TReportTable &) { types.First(); };
    s.AddColumn(QStringLiteral("TravelType"), QStringLiteral("Travel Type"), 1, {}, TTableColumnJustification::tcjLeft,
                false, 0.1, false, ftString, false);
    s.AddCurrencyColumn(QStringLiteral("TotalFare"), Word("StrTotalFare", "Total Fare"), 1).PrintGrandTotal = true;
    TReportTableColumn &pct = s.AddPercentageColumn(QStringLiteral("PctOfTotal"), QString());
    pct.Shrink = false;
    TDMLocalBaseActivity *dm = m_activity;
    // GrandTotal is read when the cell prints, not when the table is defined. The value passed on
    // is a fraction, 250 of 1000 being 0.25, and a zero total leaves the cell blank.
    pct.OnColumnSetFieldValue = [dm, &types](TReportTable &, TReportTableColumn &C, QString &Text) {
        Text = dm->GrandTotal == 0
                   ? QString()
                   : C.FormatAssignedFloat(double(types.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt()) /
                                           double(dm->GrandTotal));
    };
    s.AddCurrencyColumn(QStringLiteral("CommAmt"), Word("StrCommission", "Commission"), 1).PrintGrandTotal = true;
    if (WithRemit)
        s.AddCurrencyColumn(QStringLiteral("RemitAmt"), QStringLiteral("Net Remit"), 1).PrintGrandTotal = true;
    return s;
}

// Prints two lines aligned with the columns of the table named by Summary. WithRemit must not be
// true unless that table was added with it, since RemitAmt is looked up by name.
void TrmBaseActivity::PrintKindLines(const QString &Summary, const QStringList &Labels, bool WithRemit)
{
    TReportTable &s = *FindTable(Summary);
    auto at = [&](const char *Column, const QString &Text, TTableColumnJustification J) {
        const TReportTableColumn &c = s.FindColumn(QString::fromLatin1(Column));
        PrintPosition(Text, s.Indent + c.Position, c.ActualWidth, J, {});
    };
    // A label may run on under the amount, which is right-justified.
    const TReportTableColumn &label = s.FindColumn(QStringLiteral("TravelType"));
    const TReportTableColumn &fare = s.FindColumn(QStringLiteral("TotalFare"));
    const auto right = TTableColumnJustification::tcjRight;
    // The totals are used from index 1 but the labels from 0, so kind 1 takes the first label. A
    // missing label prints as empty text.
    for (int k = 1; k <= 2; ++k) {
        const TDMLocalBaseActivity::TAmounts &a = m_activity->ProfTypeTotals[size_t(k)];
        PrintPosition(Labels.value(k - 1), s.Indent + label.Position, fare.Position - label.Position,
                      TTableColumnJustification::tcjLeft, {});
        at("TotalFare", s.FindColumn(QStringLiteral("TotalFare")).FormatIntValue(a.TotalFare), right);
        if (m_activity->GrandTotal != 0)
            at("PctOfTotal",
               s.FindColumn(QStringLiteral("PctOfTotal")).FormatAssignedFloat(double(a.TotalFare) / double(m_activity->GrandTotal)),
               right);
        at("CommAmt", s.FindColumn(QStringLiteral("CommAmt")).FormatIntValue(a.CommAmt), right);
        if (WithRemit)
            at("RemitAmt", s.FindColumn(QStringLiteral("RemitAmt")).FormatIntValue(a.RemitAmt), right);
        NewLine(1);
    }
    NewLine(1);
}

void TrmBaseActivity::PrintCharts(const QStringList &Kinds, const QString &GrossTitle, const QString &CommTitle)
{
    NewPage(true, false);
    TfmVendorActivityCharts charts;
    // False leaves the yield bars unfilled, which is why Print below is asked for two rows only,
    // gross fare and commission.
    charts.FillTravelTypes(m_activity->TravelTypeCDS, false);
    QList<qint64> fares, comms;
    for (int k = 1; k <= 2; ++k) {
        fares << m_activity->ProfTypeTotals[size_t(k)].TotalFare;
        comms << m_activity->ProfTypeTotals[size_t(k)].CommAmt;
    }
    charts.FillKinds(Kinds, fares, comms);
    // An empty title keeps the one the chart already has.
    if (!GrossTitle.isEmpty())
        charts.ChartCTGross->setTitle(GrossTitle);
    if (!CommTitle.isEmpty())
        charts.ChartCTComm->setTitle(CommTitle);
    // The charts are local and go away on return, so they have to be drawn here.
    charts.Print(*this, 2);
}
