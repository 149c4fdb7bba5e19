#pragma once

#include "framework/server/TdmBaseDSUpdateProvider.h"

// The accounts the postings take, as one row with four nested lists: per
// travel type (GLSetupByTTQuery: sales 1, cost of sales 2, commission 3,
// overrides 4, VAT on sales 8, VAT on cost 9), per bank (GLSetupByBankQuery:
// primary 5, conversion 6), the miscellaneous accounts (GLSetupMiscQuery,
// type 7) and the account-number ranges (GLMinMaxQuery: all, balance sheet,
// income statement). Only changed account numbers are written back, each
// to exactly one existing GLSetup row of the agency.
class TdmServerGLSetup : public TdmBaseDSUpdateProvider
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerGLSetup"); }
    void CreateFieldDefs(TFieldDefs &FieldDefs) override;
    void GetData(TClientDataSet &DataSet, TDataSet *SourceQuery) override;
    void BeforeApplyUpdates() override;
    void InternalProcessUpdates(TDataSet *SourceDS, TClientDataSet &DeltaDS, const QString &ProviderName,
                                bool &Applied, TUpdateKind UpdateKind) override;

private:
    void FillNested(TClientDataSet &DataSet, const QString &NestedFieldName, const QString &SQL);
    void UpdateAccount(int SetupType, const QVariant &SetupNumber, const QVariant &GLNo);
};
