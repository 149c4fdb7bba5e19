#pragma once

#include "framework/server/TdmBaseDSProvider.h"

#include <QVariantMap>

// The trips the agency sold between two cities, one row per trip (city
// pair) or, by segment, per departing segment and each later segment of
// its trip, for the city pair report and the market-share formats.
class TdmServerCityPair : public TdmBaseDSProvider
{
public:
    enum TFormat { fmSummary = 0, fmDetail = 1, fmMarketShare = 2, fmMarketShareBySeg = 3 };

    QString ClassName() const override { return QStringLiteral("TdmServerCityPair"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;

private:
    // The where list of one direction; values go to m_bound.
    QStringList BuildWhere(int Format, const QString &Origin, const QString &Destination, int Direction);
    // The values of a check list's condition ("In (1,2)", "'A','S'" ...),
    // each one checked by Valid; anything else raises.
    QVariantList ListValues(const QString &ParamName, const std::function<bool(const QString &)> &Valid,
                            bool &Negate);
    QVariantMap m_bound;
};
