/*
 * Lays out a single table of city pairs with their ticketed segments, the airline's part of them
 * and the resulting share. DefineTables declares the columns, and a hook works out the share for
 * the current row while the base report prints. The data module must be set beforehand and stay
 * alive until printing ends, because the hooks refer to its dataset.
 */
#include "statements/ui/TrmMarketShareAnalysis.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"
#include "statements/ui/TDMLocalCityPair.h"

VESKO_REGISTER_REPORT_CLASS(TrmMarketShareAnalysis)

void TrmMarketShareAnalysis::DefineTables()
{
    TrmBaseKDVReport::DefineTables();
    if (!LocalCityPairDM)
        return;
    TClientDataSet &rows = LocalCityPairDM->MarketShareDataset;
    const auto left = TTableColumnJustification::tcjLeft;
    TReportTable &table = AddTable(QStringLiteral("MarketShare"), &rows);
    table.OnBeforePrintTable = [&rows](TReportTable &) { rows.First(); };
    table.AddColumn(QStringLiteral("CityPair"), QStringLiteral("City Pair"), 1, {}, left, false, 0.1, false, ftString, false);
    table.AddWordWrapColumn(QStringLiteral("CityNames"), QStringLiteral("City Names"), 3.5, true);
    table.AddIntegerColumn(QStringLiteral("CityPairSegCount"), QStringLiteral("Tktd Sgmts"), 1, true);
    table.AddIntegerColumn(QStringLiteral("ALSegCount"), QStringLiteral("AL Tktd Sgmts"), 1, true);
    table.AddColumn(QStringLiteral("ALMktShare"), QStringLiteral("Mkt Share"), 1, QStringLiteral("##0.0%"),
                    TTableColumnJustification::tcjRight, false, 0.1, false, ftString, false)
        .OnColumnSetFieldValue = [&rows](TReportTable &, TReportTableColumn &, QString &Value) {
        // MarketShare returns a fraction, so it is scaled by 100 and the sign is added by hand:
        // 0.256 becomes "25.6%".
        Value = ReportFormat::FormatFloat(QStringLiteral("##0.0"), TDMLocalCityPair::MarketShare(rows) * 100) +
                QLatin1Char('%');
    };
    // Format 3 leaves out the two value columns and shows segment counts and share alone.
    if (LocalCityPairDM->Format() != 3) {
        table.AddCurrencyColumn(QStringLiteral("ALAmount"), QStringLiteral("AL Total Value"), 1, true);
        table.AddCurrencyColumn(QStringLiteral("CityPairAmount"), QStringLiteral("Total Value"), 1, true);
    }
}
