#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The settlement documents of one number and period in ticket order, as the
// database's settlement procedure returns them: bookings of the same key
// folded into one row with their count, or, by airline, under the
// validating airline's profile.
class TdmServerARCBSPReconciliation : public TdmBaseDSProvider
{
public:
    enum TReportType { rtStandard = 0, rtByAirline = 1 };

    QString ClassName() const override { return QStringLiteral("TdmServerARCBSPReconciliation"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
