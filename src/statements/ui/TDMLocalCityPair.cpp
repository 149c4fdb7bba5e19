/*
 * Folds the fetched trips into the datasets the city pair report prints, after the server query
 * has run. The Format parameter picks the fold: values below 2 group trips by direction, with the
 * trips nested under their pair, and values from 2 up join both directions of a route and work out
 * one carrier's share. The constructor builds the local datasets once, and a run only empties and
 * refills them. The mail merge methods use the same Format value, so the field list, the dataset
 * and the end test must stay in step with the folds.
 */
#include "statements/ui/TDMLocalCityPair.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Params.h"
#include "reporting/reports/ReportFormat.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCityPair, "")

namespace
{
QString Text(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name))->AsString(); }
} // namespace

TDMLocalCityPair::TDMLocalCityPair(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalBaseReport(ParamDMAppServerClient)
{
    TFieldDefs &s = SummaryDataset.FieldDefs();
    s.Add(QStringLiteral("DepartCity"), ftString, 3);
    s.Add(QStringLiteral("DepartCityName"), ftString, 40);
    s.Add(QStringLiteral("ArriveCity"), ftString, 3);
    s.Add(QStringLiteral("ArriveCityName"), ftString, 40);
    s.Add(QStringLiteral("Fare"), ftCurrency);
    s.Add(QStringLiteral("SegCount"), ftInteger);
    // The trips live inside their pair's summary row, so the detail dataset holds no rows of its
    // own. These names are the ones FoldPairs writes to and the mail merge list reads;
    // TicketNumber, for instance, is filled from StartingTicketNo.
    TFieldDefs &d = s.Add(QStringLiteral("DetailCDS"), ftDataSet).ChildDefs();
    d.Add(QStringLiteral("InvoiceNumber"), ftLargeint);
    d.Add(QStringLiteral("InvoiceType"), ftString, 1);
    d.Add(QStringLiteral("TicketNumber"), ftString, 10);
    d.Add(QStringLiteral("Airline"), ftString, 3);
    d.Add(QStringLiteral("PassengerName"), ftString, 80);
    d.Add(QStringLiteral("Fare"), ftCurrency);
    d.Add(QStringLiteral("FareBasis"), ftString, 15);
    d.Add(QStringLiteral("BranchNo"), ftInteger);
    d.Add(QStringLiteral("ClientNo"), ftLargeint);
    d.Add(QStringLiteral("TravelTypeNo"), ftInteger);
    d.Add(QStringLiteral("IntlInd"), ftString, 1);
    SummaryDataset.CreateDataSet();
    // The DetailCDS field can be looked up only once the summary dataset has been created, so the
    // link comes after CreateDataSet.
    DetailDataset.SetDataSetField(static_cast<TDataSetField *>(SummaryDataset.FieldByName(QStringLiteral("DetailCDS"))));

    TFieldDefs &m = MarketShareDetailDataset.FieldDefs();
    for (const char *name : {"DepartCity", "DepartCityName", "ArriveCity", "ArriveCityName", "ValidAL"})
        m.Add(QString::fromLatin1(name), ftString, 40);
    m.Add(QStringLiteral("fare"), ftCurrency);
    m.Add(QStringLiteral("SegCount"), ftInteger);
    MarketShareDetailDataset.CreateDataSet();

    TFieldDefs &ms = MarketShareDataset.FieldDefs();
    // Widths follow from the joined text: 3 + 1 + 3 = 7 for two codes and a slash, and 40 + 1 + 40
    // = 81 for two names.
    ms.Add(QStringLiteral("CityPair"), ftString, 7);
    ms.Add(QStringLiteral("CityNames"), ftString, 81);
    ms.Add(QStringLiteral("CityPairSegCount"), ftInteger);
    ms.Add(QStringLiteral("ALSegCount"), ftInteger);
    ms.Add(QStringLiteral("ALAmount"), ftCurrency);
    ms.Add(QStringLiteral("CityPairAmount"), ftCurrency);
    MarketShareDataset.CreateDataSet();
}

TDMLocalCityPair::~TDMLocalCityPair()
{
    // Unhooks the detail view from the summary's field before either dataset is destroyed.
    DetailDataset.SetDataSetField(nullptr);
}

// A missing or null parameter counts as 0, the summary. 1 is the detail, 2 the market share with
// amounts, and higher values the market share without them.
int TDMLocalCityPair::Format()
{
    const TParam *p = GetParams().FindParam(QStringLiteral("Format"));
    return p && !p->IsNull() ? p->AsInteger() : 0;
}

double TDMLocalCityPair::MarketShare(TDataSet &Row)
{
    const int pair = Row.FieldByName(QStringLiteral("CityPairSegCount"))->AsInteger();
    // The cast keeps the division from truncating: 1 of 4 segments gives 0.25, not 0. The test for
    // 0 avoids dividing by zero.
    return pair == 0 ? 0.0 : double(Row.FieldByName(QStringLiteral("ALSegCount"))->AsInteger()) / pair;
}

void TDMLocalCityPair::RunQuery()
{
    // The folds only append, so rows left from an earlier run would be counted again.
    // DetailDataset is missing here because its rows go with the summary rows that hold them.
    for (TClientDataSet *ds : {&SummaryDataset, &MarketShareDetailDataset, &MarketShareDataset}) {
        ds->SetIndexFieldNames(QString());
        ds->EmptyDataSet();
    }
    TDMLocalBaseReport::RunQuery();
    const int format = Format();
    if (format >= 2)
        FoldMarketShare(format == 2);
    else
        FoldPairs();
}

// Groups trips by direction with a single pass over the sorted rows: a new summary row starts when
// the pair changes, and each trip then adds its fare and one segment to that row and is copied
// below it. Trips A to B at 100 and 150 and B to A at 80 give two rows, A/B with 250 and 2
// segments and B/A with 80 and 1.
void TDMLocalCityPair::FoldPairs()
{
    TClientDataSet &rows = *GetMainQueryDataset();
    // The sort brings equal pairs together; without it a pair that came back later would get a
    // second summary row.
    rows.SetIndexFieldNames(QStringLiteral("DepartCity;ArriveCity"));
    QString key;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString depart = Text(rows, "DepartCity"), arrive = Text(rows, "ArriveCity");
        const QString rowKey = depart + QLatin1Char('/') + arrive;
        // The summary is empty only on the first trip, which must open a row whatever its key is.
        if (SummaryDataset.IsEmpty() || rowKey != key) {
            key = rowKey;
            SummaryDataset.Append();
            SummaryDataset.FieldByName(QStringLiteral("DepartCity"))->SetAsString(depart);
            SummaryDataset.FieldByName(QStringLiteral("DepartCityName"))->SetAsString(Text(rows, "DepartCityName"));
            SummaryDataset.FieldByName(QStringLiteral("ArriveCity"))->SetAsString(arrive);
            SummaryDataset.FieldByName(QStringLiteral("ArriveCityName"))->SetAsString(Text(rows, "ArriveCityName"));
            // Both totals start at zero because each trip reads them back and adds to them. The
            // row is posted before any trip is appended beneath it.
            SummaryDataset.FieldByName(QStringLiteral("Fare"))->SetAsCurrency(0);
            SummaryDataset.FieldByName(QStringLiteral("SegCount"))->SetAsInteger(0);
            SummaryDataset.Post();
        }
        const qint64 fare = rows.FieldByName(QStringLiteral("Fare"))->AsCurrency();
        SummaryDataset.Edit();
        TField *total = SummaryDataset.FieldByName(QStringLiteral("Fare"));
        total->SetAsCurrency(total->AsCurrency() + fare);
        TField *count = SummaryDataset.FieldByName(QStringLiteral("SegCount"));
        count->SetAsInteger(count->AsInteger() + 1);
        SummaryDataset.Post();
        // The validating airline counts first; a blank one gives way to the airline of departure.
        QString airline = Text(rows, "ValidAL").trimmed();
        if (airline.isEmpty())
            airline = Text(rows, "DepartAirline");
        DetailDataset.Append();
        // Copies a value under a possibly different name and leaves the target null when the
        // source is null, so a missing number does not turn into 0.
        auto copy = [&](const char *To, const char *From) {
            const TField *f = rows.FieldByName(QString::fromLatin1(From));
            if (!f->IsNull())
                DetailDataset.FieldByName(QString::fromLatin1(To))->SetValue(f->Value());
        };
        copy("InvoiceNumber", "InvoiceNumber");
        copy("InvoiceType", "InvoiceType");
        copy("TicketNumber", "StartingTicketNo");
        DetailDataset.FieldByName(QStringLiteral("Airline"))->SetAsString(airline);
        copy("PassengerName", "PassengerName");
        // Writes the same amount that was added to the pair's total, so the trips add up to it.
        DetailDataset.FieldByName(QStringLiteral("Fare"))->SetAsCurrency(fare);
        copy("FareBasis", "FareBasis");
        copy("BranchNo", "BranchNo");
        copy("ClientNo", "ClientNo");
        copy("TravelTypeNo", "TravelTypeNo");
        copy("IntlInd", "IntlInd");
        DetailDataset.Post();
    }
    // The pair follows the sort column in each index to settle ties: two pairs with 5 segments
    // each print in city order.
    const QString pair = QStringLiteral("DepartCity;ArriveCity");
    const TParam *sort = GetParams().FindParam(QStringLiteral("SortBy"));
    switch (sort && !sort->IsNull() ? sort->AsInteger() : 0) {
    case 1:
        // The count is also named as the descending field, so the busiest pairs come first while
        // the cities still ascend. Case 2 does the same with the fare.
        SummaryDataset.AddIndex(QStringLiteral("CityPairSegCount"), QStringLiteral("SegCount;") + pair, {},
                                QStringLiteral("SegCount"));
        SummaryDataset.SetIndexName(QStringLiteral("CityPairSegCount"));
        break;
    case 2:
        SummaryDataset.AddIndex(QStringLiteral("CityPareFare"), QStringLiteral("Fare;") + pair, {}, QStringLiteral("Fare"));
        SummaryDataset.SetIndexName(QStringLiteral("CityPareFare"));
        break;
    default:
        SummaryDataset.AddIndex(QStringLiteral("CityPairCity"), pair);
        SummaryDataset.SetIndexName(QStringLiteral("CityPairCity"));
        break;
    }
    // The summary is placed first because its current row decides which trips the detail shows.
    SummaryDataset.First();
    DetailDataset.First();
}

// Works in two passes. The first copies the trips with their cities in a fixed order, the second
// walks them sorted and writes one row per route. With carrier XX, a trip JFK to LAX on XX at 300
// and one LAX to JFK on YY at 200 become JFK/LAX with 2 segments and 500, of which XX has 1
// segment and 300.
void TDMLocalCityPair::FoldMarketShare(bool WithAmounts)
{
    TClientDataSet &rows = *GetMainQueryDataset();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QString depart = Text(rows, "DepartCity"), arrive = Text(rows, "ArriveCity");
        QString departName = Text(rows, "DepartCityName"), arriveName = Text(rows, "ArriveCityName");
        // Both directions of a route meet in one pair.
        if (QString::compare(depart, arrive, Qt::CaseSensitive) > 0) {
            // The names must be swapped along with the codes, or CityNames would not match
            // CityPair.
            std::swap(depart, arrive);
            std::swap(departName, arriveName);
        }
        QString airline = Text(rows, "ValidAL");
        if (airline.trimmed().isEmpty())
            airline = Text(rows, "DepartAirline");
        MarketShareDetailDataset.Append();
        MarketShareDetailDataset.FieldByName(QStringLiteral("DepartCity"))->SetAsString(depart);
        MarketShareDetailDataset.FieldByName(QStringLiteral("DepartCityName"))->SetAsString(departName);
        MarketShareDetailDataset.FieldByName(QStringLiteral("ArriveCity"))->SetAsString(arrive);
        MarketShareDetailDataset.FieldByName(QStringLiteral("ArriveCityName"))->SetAsString(arriveName);
        MarketShareDetailDataset.FieldByName(QStringLiteral("ValidAL"))->SetAsString(airline);
        // Without amounts the fare stays null, and the second pass reads it as 0.
        if (WithAmounts)
            MarketShareDetailDataset.FieldByName(QStringLiteral("fare"))
                ->SetAsCurrency(rows.FieldByName(QStringLiteral("Fare"))->AsCurrency());
        MarketShareDetailDataset.FieldByName(QStringLiteral("SegCount"))->SetAsInteger(1);
        MarketShareDetailDataset.Post();
    }
    const TParam *carrierParam = GetParams().FindParam(QStringLiteral("ValidatingCarrier"));
    // Trimmed and upper-cased once here, because the comparison with the airline below is
    // case-sensitive.
    const QString carrier = carrierParam && !carrierParam->IsNull() ? carrierParam->AsString().trimmed().toUpper() : QString();
    // Equal routes must be adjacent, as the second pass closes a route as soon as the pair
    // changes.
    MarketShareDetailDataset.SetIndexFieldNames(QStringLiteral("DepartCity;ArriveCity;ValidAL"));
    struct TSums
    {
        QString Pair, Names;
        int PairSegs = 0, ALSegs = 0;
        qint64 PairAmount = 0, ALAmount = 0;
    } sums;
    auto flush = [&]() {
        // An empty pair means that no route has been started. A real one holds at least the slash,
        // so this skips only the flush before the first route and the last one when there were no
        // trips.
        if (sums.Pair.isEmpty())
            return;
        MarketShareDataset.Append();
        MarketShareDataset.FieldByName(QStringLiteral("CityPair"))->SetAsString(sums.Pair);
        MarketShareDataset.FieldByName(QStringLiteral("CityNames"))->SetAsString(sums.Names);
        MarketShareDataset.FieldByName(QStringLiteral("CityPairSegCount"))->SetAsInteger(sums.PairSegs);
        MarketShareDataset.FieldByName(QStringLiteral("ALSegCount"))->SetAsInteger(sums.ALSegs);
        if (WithAmounts) {
            MarketShareDataset.FieldByName(QStringLiteral("ALAmount"))->SetAsCurrency(sums.ALAmount);
            MarketShareDataset.FieldByName(QStringLiteral("CityPairAmount"))->SetAsCurrency(sums.PairAmount);
        }
        MarketShareDataset.Post();
    };
    TClientDataSet &d = MarketShareDetailDataset;
    for (d.First(); !d.Eof(); d.Next()) {
        const QString pair = Text(d, "DepartCity") + QLatin1Char('/') + Text(d, "ArriveCity");
        if (pair != sums.Pair) {
            flush();
            // The counts and amounts not listed here fall back to their zero defaults, so nothing
            // carries over from the previous route.
            sums = TSums{pair, Text(d, "DepartCityName") + QLatin1Char('/') + Text(d, "ArriveCityName")};
        }
        const qint64 fare = d.FieldByName(QStringLiteral("fare"))->IsNull() ? 0 : d.FieldByName(QStringLiteral("fare"))->AsCurrency();
        const int segs = d.FieldByName(QStringLiteral("SegCount"))->AsInteger();
        sums.PairAmount += fare;
        sums.PairSegs += segs;
        if (Text(d, "ValidAL").trimmed() == carrier) {
            sums.ALAmount += fare;
            sums.ALSegs += segs;
        }
    }
    // The loop writes a route only when the next one begins, so the last route is written here.
    flush();
    MarketShareDataset.SetIndexFieldNames(QStringLiteral("CityPair"));
    MarketShareDataset.First();
}

// The city columns come from the current summary row whichever dataset is asked for, because the
// detail rows do not carry them. ALMKTSHARE is no stored field either: it is worked out from the
// row's two counts, a share of 0.25 being scaled to 25 before the percent sign is added.
void TDMLocalCityPair::GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType)
{
    const QString name = FieldName.toUpper();
    if (name == QLatin1String("DEPARTCITY") || name == QLatin1String("DEPARTCITYNAME") ||
        name == QLatin1String("ARRIVECITY") || name == QLatin1String("ARRIVECITYNAME")) {
        TDMLocalBaseReport::GetFieldText(SummaryDataset, FieldName, Text, ForcedType);
    } else if (name == QLatin1String("ALMKTSHARE")) {
        Text = ReportFormat::FormatFloat(QStringLiteral("0.0"), MarketShare(Dataset) * 100) + QLatin1Char('%');
    } else {
        TDMLocalBaseReport::GetFieldText(Dataset, FieldName, Text, ForcedType);
    }
}

// Each list must suit the dataset GetMailmergeDataset returns for the same format, plus the
// columns GetFieldText supplies. Where a backslash joins two names, the first is the one the local
// dataset uses, such as AIRLINE.
void TDMLocalCityPair::GetMailmergeFields(QString &Fields)
{
    switch (Format()) {
    case 0:
        Fields = QStringLiteral("DEPARTCITY,DEPARTCITYNAME,ARRIVECITY,ARRIVECITYNAME,FARE,SEGCOUNT");
        break;
    case 1:
        Fields = QStringLiteral("DEPARTCITY,DEPARTCITYNAME,ARRIVECITY,ARRIVECITYNAME,FARE,FAREBASIS,AIRLINE\\VALIDAL,"
                                "PASSENGERNAME,TICKETNUMBER\\STARTINGTICKETNO,INVOICENUMBER,INVOICETYPE,BRANCHNO,CLIENTNO,"
                                "TRAVELTYPENO,INTLIND");
        break;
    default:
        Fields = QStringLiteral("CITYPAIR,CITYNAMES,CITYPAIRSEGCOUNT,ALSEGCOUNT,ALMKTSHARE,ALAMOUNT:CURRENCY,"
                                "CITYPAIRAMOUNT:CURRENCY");
        break;
    }
}

TDataSet *TDMLocalCityPair::GetMailmergeDataset()
{
    switch (Format()) {
    case 0:
        return &SummaryDataset;
    case 1:
        return &DetailDataset;
    default:
        return &MarketShareDataset;
    }
}

// Makes the nested trips read as one continuous list. When a pair's trips run out, the summary
// steps on and the detail restarts on the new pair, so the merge ends only when the pairs do. The
// call therefore moves cursors and is not a pure test.
bool TDMLocalCityPair::IsMailmergeEOF(TDataSet *Dataset, TDataSet *Detail)
{
    // Without a dataset given, the one for the current format is tested.
    TDataSet *ds = Dataset ? Dataset : GetMailmergeDataset();
    if (!ds->Eof())
        return false;
    // The detail goes on with the next pair's trips.
    if (ds == &DetailDataset && !Detail) {
        SummaryDataset.Next();
        DetailDataset.First();
        return SummaryDataset.Eof();
    }
    return TDMLocalBaseReport::IsMailmergeEOF(Dataset, Detail);
}
