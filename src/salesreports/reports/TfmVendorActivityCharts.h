#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QBarSeries;
class QChart;
class QPieSeries;
class TClientDataSet;
class TrmBaseReport;

// The six charts of the activity reports. Never shown: a report fills the
// series and draws each chart into its rectangle on the page.
class TfmVendorActivityCharts
{
public:
    TfmVendorActivityCharts();
    ~TfmVendorActivityCharts();
    TfmVendorActivityCharts(const TfmVendorActivityCharts &) = delete;
    TfmVendorActivityCharts &operator=(const TfmVendorActivityCharts &) = delete;

    std::unique_ptr<QChart> ChartTTGross, ChartTTComm, ChartCTGross, ChartCTComm, ChartTTYield, ChartSTYield;
    QPieSeries *Series1 = nullptr, *PieSeries2 = nullptr, *PieSeries1 = nullptr, *PieSeries3 = nullptr;
    QBarSeries *Series2 = nullptr, *Series3 = nullptr;

    // Gross fare and commission slices per travel type, largest first (the
    // dataset's "TotalFare" and "CommAmt" indexes); beyond 12 rows the 12th
    // and later ones make one "Other" slice. WithYield also fills the yield
    // bars, for which the dataset holds TaxAmt. The dataset is left ordered
    // by travel type number.
    void FillTravelTypes(TClientDataSet &TravelTypes, bool WithYield);
    // One slice per kind of the gross fare and commission charts (cents).
    void FillKinds(const QStringList &Labels, const QList<qint64> &Fares, const QList<qint64> &Comms);
    void AddBar(QBarSeries &Series, const QString &Label, double Value);
    // Rows (2 or 3) of two charts each from the report's current position:
    // gross fare, commission, yield; the position moves below them.
    void Print(TrmBaseReport &Report, int Rows);

    static QString OtherText();
};
