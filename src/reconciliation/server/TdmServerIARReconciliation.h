#pragma once

#include "framework/server/TdmBaseDSProvider.h"

// The agency's ticketed ARC bookings of a week for the IAR reconciliation:
// one row per invoice and ticket with the remittance and fare summed, the
// ticket padded to ten digits, resubmitted bookings under their resubmit
// date; ordered by ticket, date and invoice type (descending).
class TdmServerIARReconciliation : public TdmBaseDSProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerIARReconciliation"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void CreateParams(TParams &Params) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
};
