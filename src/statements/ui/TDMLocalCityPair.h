#pragma once

#include "reporting/data/TDMLocalBaseReport.h"

// The city pair report's trips folded into pairs: per direction with their
// detail rows (summary and detail), or per route in both directions with
// the validating airline's share of its segments (market share).
class TDMLocalCityPair : public TDMLocalBaseReport
{
    VESKO_CLIENT_DM("TDMLocalCityPair", "TdmServerCityPair")
public:
    explicit TDMLocalCityPair(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalCityPair() override;

    // One row per pair with its trips in the nested DetailCDS.
    TClientDataSet SummaryDataset;
    // The current pair's trips.
    TClientDataSet DetailDataset;
    TClientDataSet MarketShareDetailDataset;
    TClientDataSet MarketShareDataset;

    void RunQuery() override;
    void GetFieldText(TDataSet &Dataset, const QString &FieldName, QString &Text, TFieldType ForcedType) override;
    void GetMailmergeFields(QString &Fields) override;
    TDataSet *GetMailmergeDataset() override;
    bool IsMailmergeEOF(TDataSet *Dataset, TDataSet *DetailDataset) override;

    int Format();
    // ALSegCount / CityPairSegCount of the current market-share row; 0 for
    // a pair without segments.
    static double MarketShare(TDataSet &Row);

private:
    void FoldPairs();
    void FoldMarketShare(bool WithAmounts);
};
