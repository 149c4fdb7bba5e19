/*
 * Builds six charts for a report, four pies of fares and commissions and two bar charts of yields,
 * fills them from totals and prints them two to a row. The constructor creates the charts with
 * empty series, the fill methods append slices and bars, and Print adds the bar axes and draws.
 * Filling must come before the first Print, because the axis range is worked out once from the
 * bars present then. The fill methods do not clear earlier data, so a second call adds to what is
 * there.
 */
#include "salesreports/reports/TfmVendorActivityCharts.h"

#include "foundation/translation/TranslateWord.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/TrmBaseReport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QValueAxis>
#include <QPieSeries>
#include <QPieSlice>

namespace
{
using Translate::Word;

// Animation is off so that a chart painted straight after filling shows its final state.
std::unique_ptr<QChart> MakeChart(const QString &Title)
{
    auto chart = std::make_unique<QChart>();
    chart->setTitle(Title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTheme(QChart::ChartThemeLight);
    chart->legend()->setAlignment(Qt::AlignRight);
    // Drawn at 100 dots per inch into a 3.5 by 3 inch rectangle.
    chart->setGeometry(0, 0, 350, 300);
    return chart;
}

// The chart takes ownership of the series; the returned pointer is for filling it and must not be
// deleted or outlive the chart.
QPieSeries *AddPie(QChart &Chart)
{
    auto *series = new QPieSeries;
    series->setLabelsVisible(false);
    Chart.addSeries(series);
    return series;
}

QBarSeries *AddBars(QChart &Chart, bool Marks)
{
    auto *series = new QBarSeries;
    series->setLabelsVisible(Marks);
    series->setLabelsFormat(QStringLiteral("@value %"));
    // Three significant digits, so 12.345 is labelled 12.3 %.
    series->setLabelsPrecision(3);
    Chart.addSeries(series);
    return series;
}

// The legend makes a marker for each slice of a series that is already in the chart. To keep a
// slice out of the legend, its marker is found by comparing slice pointers, which is why the slice
// is appended first.
void AddSlice(QChart &Chart, QPieSeries &Series, const QString &Label, double Value, bool InLegend)
{
    QPieSlice *slice = Series.append(Label, Value);
    if (!InLegend)
        for (QLegendMarker *m : Chart.legend()->markers(&Series))
            if (auto *pie = qobject_cast<QPieLegendMarker *>(m); pie && pie->slice() == slice)
                pie->setVisible(false);
}

// Reads a whole-number amount in hundredths. A field the data set lacks counts as 0, so callers
// need not test for it.
qint64 Amount(TDataSet &D, const char *Name)
{
    const TField *f = D.FindField(QString::fromLatin1(Name));
    return f ? f->AsLargeInt() : 0;
}
} // namespace

TfmVendorActivityCharts::TfmVendorActivityCharts()
    : ChartTTGross(MakeChart(Word("StrGrossByTravelType", "Gross Fare By Travel Type"))),
      ChartTTComm(MakeChart(Word("StrCommByTravelType", "Commission By Travel Type"))),
      ChartCTGross(MakeChart(Word("StrGrossByVendorType", "Gross Fare By Vendor Type"))),
      ChartCTComm(MakeChart(Word("StrCommByVendorType", "Commission By Vendor Type"))),
      ChartTTYield(MakeChart(QStringLiteral("Yield By Travel Type"))),
      ChartSTYield(MakeChart(QStringLiteral("Yield By Submit To")))
{
    // The series names do not follow the chart order: PieSeries1 belongs to the vendor type fares
    // and PieSeries2 to the travel type commissions.
    Series1 = AddPie(*ChartTTGross);
    PieSeries2 = AddPie(*ChartTTComm);
    PieSeries1 = AddPie(*ChartCTGross);
    PieSeries3 = AddPie(*ChartCTComm);
    Series2 = AddBars(*ChartTTYield, false);
    Series3 = AddBars(*ChartSTYield, true);
}

// Defined here, where QChart is a complete type, as deleting the charts requires.
TfmVendorActivityCharts::~TfmVendorActivityCharts() = default;

QString TfmVendorActivityCharts::OtherText()
{
    return Word("StrOther", "Other");
}

void TfmVendorActivityCharts::AddBar(QBarSeries &Series, const QString &Label, double Value)
{
    // One set per bar gives every bar its own colour and legend entry.
    auto *set = new QBarSet(Label);
    set->append(Value);
    Series.append(set);
}

// Walks the records twice, once in the TotalFare index for fares and yields and once in the
// CommAmt index for commissions. Above 12 records, the first 11 of each walk get their own entry
// and the rest are summed as Other: 13 records give 11 entries plus Other, while 12 are all shown
// singly.
void TfmVendorActivityCharts::FillTravelTypes(TClientDataSet &TravelTypes, bool WithYield)
{
    const bool group = TravelTypes.RecordCount() > 12;
    auto name = [&TravelTypes] { return TravelTypes.FieldByName(QStringLiteral("TravelType"))->AsString().trimmed(); };
    TravelTypes.SetIndexName(QStringLiteral("TotalFare"));
    qint64 otherFare = 0, otherNet = 0, otherComm = 0;
    int row = 0;
    for (TravelTypes.First(); !TravelTypes.Eof(); TravelTypes.Next()) {
        const qint64 fare = Amount(TravelTypes, "TotalFare"), comm = Amount(TravelTypes, "CommAmt"),
                     tax = Amount(TravelTypes, "TaxAmt");
        // row counts only when grouping is on, because && skips the increment otherwise.
        if (group && ++row >= 12) {
            otherFare += fare;
            otherNet += fare - tax;
            otherComm += comm;
            continue;
        }
        AddSlice(*ChartTTGross, *Series1, name(), double(fare) / 100.0, true);
        // Yield is commission as a percentage of the fare without tax: fare 11000, tax 1000 and
        // commission 500 give 5.0. Equal fare and tax would divide by zero, so they give 0.
        if (WithYield)
            AddBar(*Series2, name(), fare == tax ? 0.0 : double(comm) / double(fare - tax) * 100.0);
    }
    if (otherFare != 0)
        AddSlice(*ChartTTGross, *Series1, OtherText(), double(otherFare) / 100.0, false);
    // The yield of Other comes from the summed amounts, not from averaging percentages:
    // commissions 1000 and 600 on net fares 10000 and 30000 give 4, not 6.
    if (WithYield && otherNet != 0)
        AddBar(*Series2, OtherText(), otherFare == 0 ? 0.0 : double(otherComm) * 100.0 / double(otherNet));

    TravelTypes.SetIndexName(QStringLiteral("CommAmt"));
    // Both are reused from the first walk and must restart at zero. The order differs now, so
    // other travel types may fall into Other than before.
    otherComm = 0;
    row = 0;
    for (TravelTypes.First(); !TravelTypes.Eof(); TravelTypes.Next()) {
        const qint64 comm = Amount(TravelTypes, "CommAmt");
        if (group && ++row >= 12)
            otherComm += comm;
        else
            AddSlice(*ChartTTComm, *PieSeries2, name(), double(comm) / 100.0, true);
    }
    if (otherComm != 0)
        AddSlice(*ChartTTComm, *PieSeries2, OtherText(), double(otherComm) / 100.0, false);
    // Leaves the data set in travel type number order on its first record, whatever order it had
    // on entry.
    TravelTypes.SetIndexFieldNames(QStringLiteral("TravelTypeNo"));
    TravelTypes.First();
}

// Labels sets the number of slices. value() returns 0 past the end, so a shorter amount list gives
// zero slices instead of a failed access.
void TfmVendorActivityCharts::FillKinds(const QStringList &Labels, const QList<qint64> &Fares, const QList<qint64> &Comms)
{
    for (int k = 0; k < Labels.size(); ++k) {
        AddSlice(*ChartCTGross, *PieSeries1, Labels.at(k), double(Fares.value(k)) / 100.0, true);
        AddSlice(*ChartCTComm, *PieSeries3, Labels.at(k), double(Comms.value(k)) / 100.0, true);
    }
}

// Prints the first Rows rows of charts from the current position, each 3 inches high. Rows is
// limited to 0 to 3, the rows in the table below.
void TfmVendorActivityCharts::Print(TrmBaseReport &Report, int Rows)
{
    const double y = Report.yPos();
    const double line = Report.TextHeight();
    QChart *charts[3][2] = {{ChartTTGross.get(), ChartCTGross.get()},
                            {ChartTTComm.get(), ChartCTComm.get()},
                            {ChartTTYield.get(), ChartSTYield.get()}};
    // With charts 3.5 inches wide, the columns cover 0.5 to 4.0 and 4.25 to 7.75.
    const double left[2] = {0.5, 4.25};
    // Bars need their axes; the values are percentages.
    for (QBarSeries *bars : {Series2, Series3}) {
        QChart *chart = bars->chart();
        // Axes from an earlier Print are kept, so printing again does not add a second pair.
        if (!chart || !chart->axes().isEmpty())
            continue;
        double top = 0;
        for (QBarSet *set : bars->barSets())
            for (int i = 0; i < set->count(); ++i)
                top = qMax(top, set->at(i));
        auto *categories = new QBarCategoryAxis;
        // One category is enough, since AddBar gives each set a single value; the blank text keeps
        // a caption from appearing under the bars.
        categories->append(QStringLiteral(" "));
        auto *values = new QValueAxis;
        // Leaves a tenth of headroom: a highest bar of 20 gives a range of 0 to 22. Without a
        // positive value the range is 0 to 1, so it is not empty.
        values->setRange(0, top > 0 ? top * 1.1 : 1.0);
        values->setLabelFormat(QStringLiteral("%.1f %%"));
        // An axis has to belong to the chart before a series can be attached to it.
        chart->addAxis(categories, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        bars->attachAxis(categories);
        bars->attachAxis(values);
    }
    for (int r = 0; r < qBound(0, Rows, 3); ++r)
        for (int c = 0; c < 2; ++c) {
            QChart &chart = *charts[r][c];
            const double top = y + 3 * r;
            // The title is report text (found in the document, drawn in the
            // report's font); the chart below it is a picture.
            Report.SetyPos(top);
            Report.PrintPosition(chart.title(), left[c] - Report.LeftMargin, 3.5, TTableColumnJustification::tcjCenter,
                                 TFontStyles(TFontStyle::fsBold));
            const QString title = chart.title();
            // The title is already printed as text, so it is blanked while the picture is drawn
            // and then put back for a later Print.
            chart.setTitle(QString());
            Report.PrintTeeChart(chart, left[c], top + line, left[c] + 3.5, top + 3);
            chart.setTitle(title);
        }
    // Moves below the printed rows with the same limit as the loop: starting at 1 with two rows
    // ends at 7.
    Report.SetyPos(y + 3 * qBound(0, Rows, 3));
}
